# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# WebAssembly for the browser page with clang++-14 and its wasm-ld (Debian:
# clang-14, lld-14, llvm-14): ostrel.wasm and marrick.wasm, by the rules of
# targets/browser.cmake. Freestanding, as for DOS: nothing of a C or C++
# library, and the few calls the compiler makes for copies and fills become
# the machine's own bulk-memory instructions.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(CMAKE_CXX_COMPILER clang++-14)
# The translator is a static library: its archive needs an index of wasm symbols.
find_program(CMAKE_AR llvm-ar-14 REQUIRED)
find_program(CMAKE_RANLIB llvm-ranlib-14 REQUIRED)
set(CMAKE_CXX_FLAGS_INIT "--target=wasm32 -ffreestanding -mbulk-memory")
set(CMAKE_EXE_LINKER_FLAGS_INIT "--target=wasm32 -nostdlib")
# There is no C library to link a test program against.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(TOOL_PLATFORM browser)
