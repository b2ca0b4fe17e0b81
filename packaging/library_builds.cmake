# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# The library's Debian packages, libostrelmarrick0 and libostrelmarrick-dev,
# for every Linux machine of targets/linux_architectures.txt whose compiler
# links its glibc: each the sub-build library-<architecture> of this source
# tree with LIBRARY_PACKAGES on (library_packages.cmake), in cross/. The
# library on Debian is linked dynamically with Debian's glibc, never with
# musl: this machine's with the host's compiler, every other one's with
# Debian's cross g++ for it and the glibc that comes with it
# (libc6-dev-<architecture>-cross). LIBRARY_PACKAGE_BUILDS lists these
# sub-builds and LIBRARY_PACKAGE_ARCHITECTURES their machines by Debian's
# names, in the same order; the target dist packs them (packaging.cmake).
set(LIBRARY_PACKAGE_BUILDS)
set(LIBRARY_PACKAGE_ARCHITECTURES)
if(NOT COMMAND add_cross_build OR NOT Python3_Interpreter_FOUND)
  return()  # cross.cmake and packaging.cmake say what is missing
endif()
foreach(architecture ${LINUX_ARCHITECTURES})
  set(processor ${LINUX_${architecture}_PROCESSOR})
  set(what "the library's Debian packages for Linux on ${LINUX_${architecture}_NAME}")
  set(settings LINUX_ARCHITECTURE=${architecture} LIBRARY_PACKAGES=ON)
  if(processor STREQUAL CMAKE_SYSTEM_PROCESSOR)
    # This machine's: the host's compiler and C library.
    list(APPEND settings CMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER})
  else()
    set(CrossCompiler_TRIPLET ${LINUX_${architecture}_TRIPLET})
    set(CrossCompiler_TOOLS)
    set(CrossCompiler_MISSING ${CrossCompiler_TRIPLET}-g++)
    find_package(CrossCompiler)
    if(NOT CrossCompiler_FOUND)
      string(REPLACE "_" "-" compiler_package g++-${CrossCompiler_TRIPLET})
      leave_out("${what}" "no ${CrossCompiler_MISSING}; Debian: ${compiler_package}")
      continue()
    endif()
    execute_process(COMMAND ${CrossCompiler_CXX} -print-file-name=libc.so
                    OUTPUT_VARIABLE shared_glibc OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${shared_glibc}")
      leave_out("${what}" "no glibc for ${processor}; Debian: libc6-dev-${architecture}-cross")
      continue()
    endif()
  endif()
  add_cross_build(library-${architecture} TOOLCHAIN linux SETTINGS ${settings})
  list(APPEND LIBRARY_PACKAGE_BUILDS library-${architecture})
  list(APPEND LIBRARY_PACKAGE_ARCHITECTURES ${architecture})
endforeach()
