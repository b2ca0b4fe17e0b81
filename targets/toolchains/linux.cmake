# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# Linux on another machine with Debian's cross g++ for it: ostrel and marrick,
# linked statically with the C library of that machine's row of
# targets/linux_architectures.txt, by the rules of targets/posix.cmake, in a
# folder named after the processor; or, with LIBRARY_PACKAGES, the library
# linked with that machine's glibc, and its Debian packages
# (packaging/library_builds.cmake). LINUX_ARCHITECTURE names the row by
# Debian's name for the machine (targets/cross.cmake sets it).
include(${CMAKE_CURRENT_LIST_DIR}/../linux_architectures.cmake)
if(NOT LINUX_${LINUX_ARCHITECTURE}_PROCESSOR)
  message(FATAL_ERROR "LINUX_ARCHITECTURE is '${LINUX_ARCHITECTURE}', not one of: ${LINUX_ARCHITECTURES}")
endif()
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${LINUX_${LINUX_ARCHITECTURE}_PROCESSOR})
# The library's packages of the machine that builds take the host's compiler
# (packaging/library_builds.cmake), which names it.
if(NOT CMAKE_CXX_COMPILER)
  set(CMAKE_CXX_COMPILER ${LINUX_${LINUX_ARCHITECTURE}_TRIPLET}-g++)
endif()
set(TOOL_PLATFORM posix)
# The compiler's checks read this file again, in a project of their own.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES LINUX_ARCHITECTURE)
