# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# One sub-build's step (cross.cmake), run with cmake -P: configures the
# sub-build with Ninja the first time and whenever its settings changed,
# builds it, and writes the depfile of the step: every file that the
# sub-build's Ninja knows it reads (sources, the headers the compiler named,
# the CMake files, linker scripts, libraries...). The build that started it
# then runs the step again only when one of those changed, or one of the
# files the step makes is missing: CMake and the compiler keep the list.
#
# Variables: SOURCE_DIR, BINARY_DIR, SETTINGS (a file of configure arguments,
# one a line), NINJA, STAMP (written last), DEPFILE.
cmake_minimum_required(VERSION 3.20)
set(applied "${BINARY_DIR}/settings-applied.txt")
# An argument a line, whatever letters a path holds, a list's semicolons kept.
file(READ "${SETTINGS}" settings)
string(REPLACE ";" "\\;" settings "${settings}")
string(REGEX REPLACE "\n$" "" settings "${settings}")
string(REPLACE "\n" ";" settings "${settings}")
set(configured FALSE)
if(EXISTS "${BINARY_DIR}/build.ninja" AND EXISTS "${applied}")
  file(READ "${SETTINGS}" wanted)
  file(READ "${applied}" had)
  if(wanted STREQUAL had)
    set(configured TRUE)
  endif()
endif()
if(NOT configured)
  execute_process(COMMAND ${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${BINARY_DIR}" -G Ninja
                          "-DCMAKE_MAKE_PROGRAM=${NINJA}" ${settings}
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "configuring the sub-build in ${BINARY_DIR} failed")
  endif()
  file(COPY_FILE "${SETTINGS}" "${applied}")
endif()
execute_process(COMMAND "${NINJA}" -C "${BINARY_DIR}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the sub-build in ${BINARY_DIR} failed")
endif()

# ninja_lines(<variable> <tool>...): the lines that ninja -t <tool>... prints
# about the sub-build.
function(ninja_lines variable)
  execute_process(COMMAND "${NINJA}" -C "${BINARY_DIR}" -t ${ARGN}
                  OUTPUT_VARIABLE listed RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "ninja -t ${ARGN} failed in ${BINARY_DIR}")
  endif()
  string(REPLACE "\n" ";" listed "${listed}")
  set(${variable} "${listed}" PARENT_SCOPE)
endfunction()

# What it makes, wherever it puts it: no input of this step. Ninja's phony
# targets make nothing (CMake gives each file it read one, so that a file
# gone does not stop the build): those files stay inputs.
ninja_lines(outputs targets all)
list(FILTER outputs EXCLUDE REGEX ": phony$")
set(made)
foreach(file ${outputs})
  string(REGEX REPLACE ": .*" "" file "${file}")
  cmake_path(ABSOLUTE_PATH file BASE_DIRECTORY "${BINARY_DIR}" NORMALIZE)
  list(APPEND made "${file}")
endforeach()

# What it reads: the inputs of its default targets and of its own build file
# (the CMake files), and the headers in its log of the compiler's depfiles
# (indented lines, each a file, under a line for each object).
set(read)
foreach(tool "inputs" "inputs;build.ninja" "deps")
  ninja_lines(listed ${tool})
  list(FILTER listed EXCLUDE REGEX ": #deps")
  foreach(file ${listed})
    string(STRIP "${file}" file)
    if(file STREQUAL "")
      continue()
    endif()
    # ninja -t inputs quotes a name as a shell would where it must (a space).
    if(file MATCHES "^'(.*)'$")
      string(REPLACE "'\\''" "'" file "${CMAKE_MATCH_1}")
    endif()
    cmake_path(ABSOLUTE_PATH file BASE_DIRECTORY "${BINARY_DIR}" NORMALIZE)
    # Its own intermediate files are its own business, and Ninja's phony
    # targets are no files.
    cmake_path(IS_PREFIX BINARY_DIR "${file}" inside)
    if(NOT inside AND NOT "${file}" IN_LIST made AND EXISTS "${file}"
       AND NOT IS_DIRECTORY "${file}")
      list(APPEND read "${file}")
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES read)

# A depfile as compilers write one: the stamp, then every file, a space in a
# name escaped, the stamp's too.
string(REPLACE " " "\\ " lines "${STAMP}:")
foreach(file ${read})
  string(REPLACE " " "\\ " file "${file}")
  string(APPEND lines " \\\n  ${file}")
endforeach()
file(WRITE "${DEPFILE}" "${lines}\n")
file(TOUCH "${STAMP}")
