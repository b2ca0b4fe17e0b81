# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# 32-bit Windows with MinGW-w64 (Debian: g++-mingw-w64-i686,
# binutils-mingw-w64-i686): ostrel.exe and marrick.exe, by the rules of
# targets/win32.cmake.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(TOOL_PLATFORM win32)
