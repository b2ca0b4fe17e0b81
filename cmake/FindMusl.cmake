# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# Finds musl as Debian's musl-dev installs it (musl-dev:<architecture> for
# another machine, through dpkg's multi-arch): its headers, start files and
# static C library, in the folders of its triplet Musl_TRIPLET (by default
# <CMAKE_SYSTEM_PROCESSOR>-linux-musl; targets/linux_architectures.txt names
# each machine's). Musl_ROOT (a CMake variable or, failing that, one of the
# environment) names a folder into which a musl-dev package was unpacked, with
# the same folders under it (usr/include/<triplet>, usr/lib/<triplet>),
# searched first: scripts/lib.sh unpacks Debian 13's there for a machine whose
# musl Debian 12 lacks.
#
# Sets Musl_FOUND, Musl_INCLUDE_DIR and Musl_LIBRARY_DIR, and where it is
# found, two IMPORTED targets of the first triplet found in a folder of the
# build:
# - Musl::headers: code compiled with musl's headers in place of the
#   system's (the compiler's own, such as stddef.h, stay);
# - Musl::libc: a program linked statically with musl alone: its start files,
#   then the program's objects, then its libc.a, GCC's own libgcc (only what
#   the processor lacks an instruction for) and crtn.o; nothing else.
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
# The folders found are cached; they are looked for again where Musl_ROOT
# changed since.
if(NOT "${Musl_ROOT}" STREQUAL "${MUSL_SEARCHED_ROOT_${Musl_TRIPLET}}")
  unset(MUSL_INCLUDE_DIR_${Musl_TRIPLET} CACHE)
  unset(MUSL_LIBRARY_DIR_${Musl_TRIPLET} CACHE)
  set(MUSL_SEARCHED_ROOT_${Musl_TRIPLET} "${Musl_ROOT}" CACHE INTERNAL
      "the Musl_ROOT under which musl for ${Musl_TRIPLET} was looked for")
endif()
find_path(MUSL_INCLUDE_DIR_${Musl_TRIPLET} stdlib.h
  PATHS ${_musl_includes} NO_DEFAULT_PATH
  DOC "musl's headers for ${Musl_TRIPLET}")
find_path(MUSL_LIBRARY_DIR_${Musl_TRIPLET} NAMES libc.a crt1.o crti.o crtn.o
  PATHS ${_musl_libraries} NO_DEFAULT_PATH
  DOC "musl's start files and libc.a for ${Musl_TRIPLET}")
set(Musl_INCLUDE_DIR ${MUSL_INCLUDE_DIR_${Musl_TRIPLET}})
set(Musl_LIBRARY_DIR ${MUSL_LIBRARY_DIR_${Musl_TRIPLET}})
set(_musl_start_files)
if(Musl_LIBRARY_DIR)
  foreach(_file crt1.o crti.o crtn.o libc.a)
    if(EXISTS "${Musl_LIBRARY_DIR}/${_file}")
      list(APPEND _musl_start_files "${Musl_LIBRARY_DIR}/${_file}")
    endif()
  endforeach()
  list(LENGTH _musl_start_files _musl_files_found)
  if(NOT _musl_files_found EQUAL 4)
    set(_musl_start_files)
  endif()
endif()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(Musl
  REQUIRED_VARS Musl_LIBRARY_DIR Musl_INCLUDE_DIR _musl_start_files
  REASON_FAILURE_MESSAGE "musl-dev for ${Musl_TRIPLET}")

if(Musl_FOUND AND NOT TARGET Musl::headers)
  # The compiler's own headers, searched after musl's.
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=include
                  OUTPUT_VARIABLE _musl_compiler_include OUTPUT_STRIP_TRAILING_WHITESPACE)
  add_library(Musl::headers INTERFACE IMPORTED)
  # Each folder joined to its option, which CMake quotes whole (a path may
  # hold a space), and never taken for a repeated option.
  set_target_properties(Musl::headers PROPERTIES INTERFACE_COMPILE_OPTIONS
    "-nostdinc;-isystem${Musl_INCLUDE_DIR};-isystem${_musl_compiler_include}")
  add_library(Musl::libc INTERFACE IMPORTED)
  set_target_properties(Musl::libc PROPERTIES
    INTERFACE_LINK_OPTIONS "-static;-nostdlib;${Musl_LIBRARY_DIR}/crt1.o;${Musl_LIBRARY_DIR}/crti.o"
    INTERFACE_LINK_DEPENDS "${Musl_LIBRARY_DIR}/crt1.o;${Musl_LIBRARY_DIR}/crti.o"
    INTERFACE_LINK_LIBRARIES "Musl::headers;${Musl_LIBRARY_DIR}/libc.a;gcc;${Musl_LIBRARY_DIR}/crtn.o")
endif()
