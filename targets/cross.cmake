# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# The programs of the other platforms, and the fuzz target. Each is a
# sub-build of this same source tree through its toolchain file
# (toolchains/), built with Ninja, so that CMake and the compiler keep every
# dependency, headers included. A sub-build's step (sub_build.cmake) lists
# what the sub-build read and made; this build runs the step again only when
# one of those changed or went missing, so that a build with nothing to do
# starts no sub-build.
#
# A sub-build is made only where its compiler and Ninja are found; otherwise
# configure names what it leaves out and what it lacks (leave_out()).
#
# Another compiler or machine is a toolchain file that names the compiler and,
# as TOOL_PLATFORM, the rules of targets/ that it builds by (posix, win32, dos
# or browser), and its add_cross_build() below; another Linux machine is one
# line of linux_architectures.txt.
find_program(NINJA NAMES ninja ninja-build)
if(NOT NINJA)
  leave_out("the programs of the other platforms and the fuzz test"
            "no Ninja, which builds them; Debian: ninja-build")
  return()
endif()

# add_cross_build(<name> [TOOLCHAIN <toolchain>] [SETTINGS <variable>=<value>...]
#                 [PROGRAMS <target>=<file>...] [TEST_TOOLS <target>=<file>...]):
# the sub-build <name> of toolchains/<toolchain>.cmake (by default
# toolchains/<name>.cmake), with those variables set, in cross/<name>/, which
# makes the programs, and the test tools when BUILD_TESTING is on: each a
# target of the sub-build and its file, relative to this build's folder. This
# is the one place that names them: the target <name> keeps each file's full
# path as its property named after the sub-build's target, which the tests
# and the packaging read, and the programs' paths, in order, as PROGRAMS. The
# global property CROSS_BUILDS lists the sub-builds.
function(add_cross_build name)
  cmake_parse_arguments(PARSE_ARGV 1 cross "" "TOOLCHAIN" "SETTINGS;PROGRAMS;TEST_TOOLS")
  if(NOT cross_TOOLCHAIN)
    set(cross_TOOLCHAIN ${name})
  endif()
  set(kinds PROGRAMS)
  if(BUILD_TESTING)
    list(APPEND kinds TEST_TOOLS)
  endif()
  set(PROGRAMS)
  set(TEST_TOOLS)
  set(properties)
  foreach(kind ${kinds})
    foreach(pair ${cross_${kind}})
      string(REPLACE "=" ";" pair ${pair})
      list(GET pair 0 target)
      list(GET pair 1 file)
      list(APPEND ${kind} ${CMAKE_BINARY_DIR}/${file})
      list(APPEND properties ${target} ${CMAKE_BINARY_DIR}/${file})
    endforeach()
  endforeach()
  # Its configure arguments, a line each, in a file that changes only when
  # they do: the step depends on it, and reconfigures the sub-build then.
  set(toolchain ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/toolchains/${cross_TOOLCHAIN}.cmake)
  list(TRANSFORM cross_SETTINGS PREPEND -D OUTPUT_VARIABLE settings)
  list(PREPEND settings -DCMAKE_TOOLCHAIN_FILE=${toolchain} -DOUTPUT_ROOT=${CMAKE_BINARY_DIR}
                        -DBUILD_TESTING=${BUILD_TESTING})
  # This build's Python, and the user's compiler launcher (such as ccache),
  # which may be a list.
  if(Python3_EXECUTABLE)
    list(APPEND settings -DPython3_EXECUTABLE=${Python3_EXECUTABLE})
  endif()
  list(JOIN settings "\n" settings)
  if(CMAKE_CXX_COMPILER_LAUNCHER)
    string(APPEND settings "\n-DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER}")
  endif()
  set(folder ${CMAKE_BINARY_DIR}/cross/${name})
  file(CONFIGURE OUTPUT ${folder}-settings.txt CONTENT "${settings}\n")
  set(made ${PROGRAMS} ${TEST_TOOLS})
  add_custom_command(OUTPUT ${folder}-done
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DBINARY_DIR=${folder}
            -DSETTINGS=${folder}-settings.txt -DNINJA=${NINJA} -DSTAMP=${folder}-done
            -DDEPFILE=${folder}.d
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/sub_build.cmake
    BYPRODUCTS ${made}
    DEPENDS ${folder}-settings.txt ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/sub_build.cmake
    DEPFILE ${folder}.d
    COMMENT "Sub-build ${name}"
    VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${folder}-done)
  set_target_properties(${name} PROPERTIES ${properties} PROGRAMS "${PROGRAMS}")
  set_property(GLOBAL APPEND PROPERTY CROSS_BUILDS ${name})
endfunction()

# links_probe(<variable> <file> <source> <compiler> <option>...): sets the
# variable TRUE where the compiler, with those options, compiles and links
# the one-line program source, written to <file> in this build's CMakeFiles/.
function(links_probe variable file source)
  set(probe ${CMAKE_BINARY_DIR}/CMakeFiles/${file})
  file(WRITE ${probe} "${source}\n")
  execute_process(COMMAND ${ARGN} ${probe} -o ${probe}.out
                  RESULT_VARIABLE probe_status OUTPUT_QUIET ERROR_QUIET)
  if(probe_status EQUAL 0)
    set(${variable} TRUE PARENT_SCOPE)
  endif()
endfunction()

# 32-bit Windows: MinGW-w64's g++ and its binutils.
set(CrossCompiler_TRIPLET i686-w64-mingw32)
set(CrossCompiler_TOOLS windres objdump)
set(CrossCompiler_MISSING ${CrossCompiler_TRIPLET}-g++)
find_package(CrossCompiler)
if(CrossCompiler_FOUND)
  add_cross_build(mingw-i686 PROGRAMS ostrel=win32/ostrel.exe marrick=win32/marrick.exe
                  TEST_TOOLS pipe_server=tests/win32/pipe_server.exe)
else()
  leave_out("ostrel.exe and marrick.exe for 32-bit Windows"
            "no ${CrossCompiler_MISSING}; Debian: g++-mingw-w64-i686")
endif()

# 64-bit Windows (x64): MinGW-w64's g++ and its binutils for x86-64, by the
# same rules (win32.cmake) into win64/. (No native ARM64 Windows build:
# Debian has no MinGW-w64 for it; Windows on ARM runs the x64 programs.)
set(CrossCompiler_TRIPLET x86_64-w64-mingw32)
set(CrossCompiler_TOOLS windres objdump)
set(CrossCompiler_MISSING ${CrossCompiler_TRIPLET}-g++)
find_package(CrossCompiler)
if(CrossCompiler_FOUND)
  add_cross_build(mingw-x86_64 PROGRAMS ostrel=win64/ostrel.exe marrick=win64/marrick.exe
                  TEST_TOOLS pipe_server=tests/win64/pipe_server.exe)
else()
  leave_out("ostrel.exe and marrick.exe for 64-bit Windows"
            "no ${CrossCompiler_MISSING}; Debian: g++-mingw-w64-x86-64")
endif()

# DOS: the host's own GNU g++ and binutils, where they make 16-bit x86 code
# (toolchains/dos-m16.cmake): a small program that they must compile and
# link as the DOS programs are.
find_program(DOS_GXX g++)
set(dos_works FALSE)
if(DOS_GXX AND CMAKE_OBJCOPY)
  links_probe(dos_works dos-probe.cpp "extern \"C\" void _start() { for (;;) {} }"
              ${DOS_GXX} -m16 -march=i386 -ffreestanding -nostdlib -static -Wl,-m,elf_i386)
endif()
if(NOT CMAKE_OBJCOPY)
  leave_out("OSTREL.COM and MARRICK.COM for DOS"
            "no objcopy, which writes the flat image of a .COM program; Debian: binutils")
elseif(dos_works)
  add_cross_build(dos-m16 PROGRAMS ostrel=dos/OSTREL.COM marrick=dos/MARRICK.COM
                  TEST_TOOLS dos-screen=dos/dos-screen/SCREEN.COM)
else()
  leave_out("OSTREL.COM and MARRICK.COM for DOS"
            "no g++ that makes 16-bit x86 code with binutils; Debian on x86: g++")
endif()

# The browser: clang++-14 for wasm32 with its wasm-ld and llvm-ar-14
# (toolchains/wasm32-browser.cmake), where they make a module: a small program
# that they must compile and link as the browser programs are.
find_program(WASM_CXX clang++-14)
find_program(WASM_AR llvm-ar-14)
set(wasm_works FALSE)
if(WASM_CXX AND WASM_AR)
  links_probe(wasm_works wasm-probe.cpp
              "extern \"C\" __attribute__((export_name(\"run\"))) int run() { return 0; }"
              ${WASM_CXX} --target=wasm32 -ffreestanding -nostdlib -Wl,--no-entry)
endif()
if(wasm_works)
  add_cross_build(wasm32-browser PROGRAMS ostrel=browser/ostrel.wasm marrick=browser/marrick.wasm)
else()
  leave_out("ostrel.wasm and marrick.wasm for the browser page"
            "no clang++-14 that links wasm32 with llvm-ar-14; Debian: clang-14, lld-14, llvm-14")
endif()

# The native tools for every other Linux machine of linux_architectures.txt:
# the sub-build <processor>-linux of toolchains/linux.cmake, in <processor>/,
# which makes that machine's own packages (packaging/packaging.cmake). The
# row of this machine's processor is the native tools themselves. Configure
# says in one line which C library each machine's tools are linked with, or
# what it lacks for them. POSIX_CROSS_BUILDS lists these sub-builds, and
# LINUX_CROSS_ARCHITECTURES their machines by Debian's names, in the same
# order.
include(${CMAKE_CURRENT_LIST_DIR}/linux_architectures.cmake)
set(POSIX_CROSS_BUILDS)
set(LINUX_CROSS_ARCHITECTURES)
foreach(architecture ${LINUX_ARCHITECTURES})
  set(processor ${LINUX_${architecture}_PROCESSOR})
  set(library ${LINUX_${architecture}_LIBRARY})
  if(processor STREQUAL CMAKE_SYSTEM_PROCESSOR)
    continue()
  endif()
  set(machine "Linux on ${LINUX_${architecture}_NAME}")
  set(CrossCompiler_TRIPLET ${LINUX_${architecture}_TRIPLET})
  # Its objcopy only takes the compilers' notes out of the programs
  # (posix.cmake): not needed.
  set(CrossCompiler_TOOLS)
  set(CrossCompiler_MISSING ${CrossCompiler_TRIPLET}-g++)
  find_package(CrossCompiler)
  string(REPLACE "_" "-" compiler_package g++-${CrossCompiler_TRIPLET})
  if(NOT CrossCompiler_FOUND)
    leave_out("ostrel and marrick for ${machine}"
              "no ${CrossCompiler_MISSING}; Debian: ${compiler_package}")
    continue()
  endif()
  if(library STREQUAL "glibc")
    # The cross compiler's own C library, whose libc.a Debian packs apart.
    execute_process(COMMAND ${CrossCompiler_CXX} -print-file-name=libc.a
                    OUTPUT_VARIABLE static_glibc OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${static_glibc}")
      leave_out("ostrel and marrick for ${machine}"
                "no static glibc for ${processor}; Debian: libc6-dev-${architecture}-cross")
      continue()
    endif()
    file(REAL_PATH ${static_glibc} static_glibc)
    set(linked "glibc (${static_glibc}), as Debian has no musl for ${architecture}")
  else()
    set(Musl_TRIPLET ${library})
    find_package(Musl QUIET)
    if(NOT Musl_FOUND)
      if(LINUX_${architecture}_LIBRARY_FROM_DEBIAN13)
        set(package "Debian 13: musl-dev:${architecture}, which scripts/build fetches")
      else()
        set(package "Debian: musl-dev:${architecture}")
      endif()
      leave_out("ostrel and marrick for ${machine}" "no musl for ${processor}; ${package}")
      continue()
    endif()
    set(linked "musl (${Musl_LIBRARY_DIR})")
  endif()
  message(STATUS "Tools for ${machine} (${architecture}): linked statically with ${linked}")
  set(settings LINUX_ARCHITECTURE=${architecture})
  if(Musl_ROOT)
    list(APPEND settings Musl_ROOT=${Musl_ROOT})
  endif()
  add_cross_build(${processor}-linux TOOLCHAIN linux SETTINGS ${settings}
                  PROGRAMS ostrel=${processor}/ostrel marrick=${processor}/marrick
                  TEST_TOOLS ostrel-pinned=${processor}/ostrel-pinned)
  list(APPEND POSIX_CROSS_BUILDS ${processor}-linux)
  list(APPEND LINUX_CROSS_ARCHITECTURES ${architecture})
endforeach()
unset(Musl_TRIPLET)

# The fuzz target, for the tests: the translator and the target built by
# clang++-14 with its sanitizers (toolchains/fuzz-clang.cmake).
if(BUILD_TESTING)
  find_program(FUZZ_CXX clang++-14)
  if(FUZZ_CXX)
    add_cross_build(fuzz-clang TEST_TOOLS translator_fuzzer=tests/fuzz/translator_fuzzer)
  else()
    leave_out("the fuzz test" "no clang++-14; Debian: clang-14, libclang-rt-14-dev")
  endif()
endif()
