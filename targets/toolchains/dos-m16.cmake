# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# 16-bit real-mode DOS with the host's g++: OSTREL.COM and MARRICK.COM, by the
# rules of targets/dos.cmake. -m16 makes 32-bit code with operand and address
# prefixes, so the programs need a 386 or later; the first arguments travel in
# registers (-mregparm=3, which platform/dos_start.S follows), the stack keeps
# 4-byte alignment, and nothing of a hosted C or C++ library is assumed.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_ASM_COMPILER g++)
set(DOS_MACHINE_FLAGS
  "-m16 -march=i386 -mregparm=3 -mpreferred-stack-boundary=2 -ffreestanding -fno-pic")
set(CMAKE_CXX_FLAGS_INIT "${DOS_MACHINE_FLAGS}")
set(CMAKE_ASM_FLAGS_INIT "${DOS_MACHINE_FLAGS}")
# There is no C library to link a test program against.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(TOOL_PLATFORM dos)
# The logic's compact build (translator/config.h): numbers a digit at a time
# and a small output block.
set(TRANSLATOR_COMPACT ON)
