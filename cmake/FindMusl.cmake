# Finds musl as Debian's musl-dev installs it (musl-dev:<architecture> for
# another machine, through dpkg's multi-arch): its headers, start files and
# static C library, for the processor Musl_PROCESSOR (by default
# CMAKE_SYSTEM_PROCESSOR). Sets Musl_FOUND, Musl_INCLUDE_DIR and
# Musl_LIBRARY_DIR.
#
# -DCMAKE_DISABLE_FIND_PACKAGE_Musl=ON hides it, as on a system without it.
if(NOT Musl_PROCESSOR)
  set(Musl_PROCESSOR ${CMAKE_SYSTEM_PROCESSOR})
endif()
set(_musl_triplet ${Musl_PROCESSOR}-linux-musl)
find_path(MUSL_INCLUDE_DIR_${Musl_PROCESSOR} stdlib.h
  PATHS /usr/include/${_musl_triplet} NO_DEFAULT_PATH
  DOC "musl's headers for ${Musl_PROCESSOR}")
find_path(MUSL_LIBRARY_DIR_${Musl_PROCESSOR} NAMES libc.a
  PATHS /usr/lib/${_musl_triplet} NO_DEFAULT_PATH
  DOC "musl's start files and libc.a for ${Musl_PROCESSOR}")
set(Musl_INCLUDE_DIR ${MUSL_INCLUDE_DIR_${Musl_PROCESSOR}})
set(Musl_LIBRARY_DIR ${MUSL_LIBRARY_DIR_${Musl_PROCESSOR}})
set(Musl_FOUND FALSE)
if(Musl_INCLUDE_DIR AND Musl_LIBRARY_DIR AND EXISTS ${Musl_LIBRARY_DIR}/crt1.o
   AND EXISTS ${Musl_LIBRARY_DIR}/crti.o AND EXISTS ${Musl_LIBRARY_DIR}/crtn.o)
  set(Musl_FOUND TRUE)
endif()
