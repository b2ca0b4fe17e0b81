# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# 64-bit Windows (x64) with MinGW-w64 (Debian: g++-mingw-w64-x86-64,
# binutils-mingw-w64-x86-64): ostrel.exe and marrick.exe, by the rules of
# targets/win32.cmake, in win64/. They start where a 32-bit program cannot:
# on a 64-bit Windows without its 32-bit layer (WoW64).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(TOOL_PLATFORM win32)
set(WINDOWS_BUILD win64)
