# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# The native tools: platform/posix.cpp, and the platform word is the operating
# system's name, as CMake knows it ("Linux").
set(PLATFORM_WORD ${CMAKE_SYSTEM_NAME})
set(PLATFORM_SOURCES ${PROJECT_SOURCE_DIR}/platform/posix.cpp)

# The POSIX layer is compiled with the interfaces of POSIX.1-2008 alone, so
# that a call one system has and others lack does not compile.
set_source_files_properties(${PROJECT_SOURCE_DIR}/platform/posix.cpp PROPERTIES
  COMPILE_OPTIONS "-U_GNU_SOURCE;-D_POSIX_C_SOURCE=200809L")

# A sub-build for another machine leaves its tools in a folder named after
# that machine's processor (aarch64/); the host's stay in targets/.
if(CMAKE_CROSSCOMPILING)
  set(POSIX_OUTPUT_DIR ${OUTPUT_ROOT}/${CMAKE_SYSTEM_PROCESSOR})
endif()

# Where Debian's musl-dev is, the tools are linked statically against musl
# rather than glibc: glibc's start-up alone costs ten times what a whole
# lookup costs with musl (bench/), and the program is some twenty KiB. Only
# the tools use musl; the unit tests and the fuzzer keep the usual toolchain.
# These are the tools that the packages ship. On a Linux machine of
# linux_architectures.txt, its row names the C library: the triplet of its
# musl, or glibc where Debian has no musl for it.
#
# The compiler builds them with musl's headers in place of the system's (its
# own headers, such as stddef.h, stay), and links with musl's start files and
# C library in place of its own. The tools use nothing from the C++ library.
include(${CMAKE_CURRENT_LIST_DIR}/linux_architectures.cmake)
set(LINUX_LIBRARY)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND LINUX_ARCHITECTURE_${CMAKE_SYSTEM_PROCESSOR})
  set(LINUX_LIBRARY ${LINUX_${LINUX_ARCHITECTURE_${CMAKE_SYSTEM_PROCESSOR}}_LIBRARY})
endif()
if(NOT LINUX_LIBRARY STREQUAL "glibc")
  if(LINUX_LIBRARY)
    set(Musl_TRIPLET ${LINUX_LIBRARY})
  endif()
  find_package(Musl QUIET)
endif()
if(Musl_FOUND)
  set(NATIVE_LIBRARY musl)
  message(STATUS "Native tools: linked statically with musl (${Musl_LIBRARY_DIR})")
elseif(CMAKE_CROSSCOMPILING AND NOT LINUX_LIBRARY STREQUAL "glibc")
  # targets/cross.cmake starts such a sub-build only where it found musl.
  message(FATAL_ERROR "the tools for ${CMAKE_SYSTEM_PROCESSOR} need its musl"
                      " (Debian: musl-dev for that architecture)")
else()
  # Elsewhere, with the system's own C library: statically where it can be,
  # as the program is then the same on every machine of its system.
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_LINK_OPTIONS -static)
  check_cxx_source_compiles("int main() { return 0; }" NATIVE_STATIC_LINK)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  if(NATIVE_STATIC_LINK)
    set(NATIVE_LIBRARY system-static)
    set(how statically)
  elseif(CMAKE_CROSSCOMPILING)
    # targets/cross.cmake starts such a sub-build only where it found libc.a.
    message(FATAL_ERROR "the tools for ${CMAKE_SYSTEM_PROCESSOR} need its static C library")
  else()
    set(NATIVE_LIBRARY system-dynamic)
    set(how dynamically)
  endif()
  if(LINUX_LIBRARY STREQUAL "glibc")
    set(why "Debian has no musl for ${CMAKE_SYSTEM_PROCESSOR}")
  else()
    set(why "no musl here; Debian: musl-dev")
  endif()
  message(STATUS "Native tools: linked ${how} with the system's C library (${why})")
endif()
# What the packaging needs to know (packaging/packaging.cmake): the packages
# ship the tools linked statically with the C library that their machine's
# row of linux_architectures.txt names.
set_property(GLOBAL PROPERTY NATIVE_LIBRARY ${NATIVE_LIBRARY})

# platform_code(<target>): compiles the code of <target> (a program, or the
# translator that they link) as the installed tools are built: with musl's
# headers and not position-independent, so that whatever links it, the unit
# tests too, links a program that is not either.
function(platform_code target)
  if(NOT NATIVE_LIBRARY STREQUAL "musl")
    return()
  endif()
  target_link_libraries(${target} PRIVATE Musl::headers)
  target_compile_options(${target} PRIVATE -fno-pie)
  target_link_options(${target} INTERFACE -no-pie)
endfunction()

# platform_program(<target> <tool>): builds the program <target> as it is
# installed, with 64-bit file offsets: static and stripped, against musl or
# the system's C library; or linked dynamically with the latter where it
# cannot be linked statically.
function(platform_program target tool)
  target_compile_definitions(${target} PRIVATE _FILE_OFFSET_BITS=64)
  if(POSIX_OUTPUT_DIR)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${POSIX_OUTPUT_DIR})
  endif()
  if(NATIVE_LIBRARY STREQUAL "system-dynamic")
    return()
  elseif(NATIVE_LIBRARY STREQUAL "system-static")
    target_link_options(${target} PRIVATE -static -s)
  else()
    # musl alone (cmake/FindMusl.cmake), so that the program is our code and
    # musl's, as the package's copyright file says; libgcc gives only what
    # the processor lacks an instruction for (counting a word's leading or
    # trailing zero bits on RISC-V without its bit manipulation extension),
    # and nothing where it has them.
    target_link_options(${target} PRIVATE -no-pie -s)
    target_link_libraries(${target} PRIVATE Musl::libc)
  endif()
  # Without the compilers' version notes: nothing in the program is unneeded.
  # Only a polish: where the toolchain has no objcopy (LLVM's alone, macOS),
  # the program keeps them.
  if(CMAKE_OBJCOPY)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment $<TARGET_FILE:${target}>
      VERBATIM)
  endif()
endfunction()
