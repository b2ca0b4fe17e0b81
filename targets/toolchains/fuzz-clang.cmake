# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# The fuzz target with clang++-14 (Debian: clang-14, libclang-rt-14-dev): the
# translator and tests/fuzz/translator_fuzzer.cpp, every object with
# AddressSanitizer and UndefinedBehaviorSanitizer, the first fault ending the
# run. The translator alone has the fuzzer's coverage instrumentation
# (translator/CMakeLists.txt).
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_CXX_FLAGS_INIT "-O1 -g -fsanitize=address,undefined -fno-sanitize-recover=all")
set(FUZZ_BUILD TRUE)
