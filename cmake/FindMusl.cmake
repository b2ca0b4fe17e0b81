# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# Finds musl as Debian's musl-dev installs it (musl-dev:<architecture> for
# another machine, through dpkg's multi-arch): its headers, start files and
# static C library, in the folders of its triplet Musl_TRIPLET (by default
# <CMAKE_SYSTEM_PROCESSOR>-linux-musl; targets/linux_architectures.txt names
# each machine's). Sets Musl_FOUND, Musl_INCLUDE_DIR and Musl_LIBRARY_DIR.
# Musl_ROOT (a CMake variable or, failing that, one of the environment) names
# a folder into which a musl-dev package was unpacked, with the same folders
# under it (usr/include/<triplet>, usr/lib/<triplet>), searched first:
# scripts/lib.sh unpacks Debian 13's there for a machine whose musl Debian 12
# lacks.
#
# -DCMAKE_DISABLE_FIND_PACKAGE_Musl=ON hides it, as on a system without it.
if(NOT Musl_TRIPLET)
  set(Musl_TRIPLET ${CMAKE_SYSTEM_PROCESSOR}-linux-musl)
endif()
set(_musl_includes /usr/include/${Musl_TRIPLET})
set(_musl_libraries /usr/lib/${Musl_TRIPLET})
if(NOT Musl_ROOT AND DEFINED ENV{Musl_ROOT})
  set(Musl_ROOT $ENV{Musl_ROOT})
endif()
if(Musl_ROOT)
  list(PREPEND _musl_includes ${Musl_ROOT}/usr/include/${Musl_TRIPLET})
  list(PREPEND _musl_libraries ${Musl_ROOT}/usr/lib/${Musl_TRIPLET})
endif()
find_path(MUSL_INCLUDE_DIR_${Musl_TRIPLET} stdlib.h
  PATHS ${_musl_includes} NO_DEFAULT_PATH
  DOC "musl's headers for ${Musl_TRIPLET}")
find_path(MUSL_LIBRARY_DIR_${Musl_TRIPLET} NAMES libc.a
  PATHS ${_musl_libraries} NO_DEFAULT_PATH
  DOC "musl's start files and libc.a for ${Musl_TRIPLET}")
set(Musl_INCLUDE_DIR ${MUSL_INCLUDE_DIR_${Musl_TRIPLET}})
set(Musl_LIBRARY_DIR ${MUSL_LIBRARY_DIR_${Musl_TRIPLET}})
set(Musl_FOUND FALSE)
if(Musl_INCLUDE_DIR AND Musl_LIBRARY_DIR AND EXISTS ${Musl_LIBRARY_DIR}/crt1.o
   AND EXISTS ${Musl_LIBRARY_DIR}/crti.o AND EXISTS ${Musl_LIBRARY_DIR}/crtn.o)
  set(Musl_FOUND TRUE)
endif()
