# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# Reads the table of Linux machines, linux_architectures.txt, which says what
# each column means: LINUX_ARCHITECTURES lists Debian's names of the machines,
# in the table's order, and for each <architecture> of them
# LINUX_<architecture>_PROCESSOR, _TRIPLET, _LIBRARY, _EMULATOR and _NAME hold
# its row (_LIBRARY without "@trixie", which sets _LIBRARY_FROM_DEBIAN13);
# LINUX_ARCHITECTURE_<processor> names the machine of a processor.
# A change to the table configures the build again.
# The tests and tools outside CMake read the table here too: the host's build
# writes other_linux_machines.tsv into its folder, each Linux machine of the
# table but this one (CMAKE_SYSTEM_PROCESSOR) a line, its processor, triplet
# and what people call it, separated by tabs (tests/build/bare_build.sh,
# tests/packaging/reproducible.sh, bench/commands.py).
set(_linux_table ${CMAKE_CURRENT_LIST_DIR}/linux_architectures.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_linux_table})
file(STRINGS ${_linux_table} _linux_rows REGEX "^[^#]")
set(LINUX_ARCHITECTURES)
foreach(_linux_row ${_linux_rows})
  set(_word "([^ \t]+)[ \t]+")
  if(NOT _linux_row MATCHES "^${_word}${_word}${_word}${_word}${_word}([^ \t].*)$")
    message(FATAL_ERROR "${_linux_table}: a row has six columns, not: ${_linux_row}")
  endif()
  set(_architecture ${CMAKE_MATCH_2})
  list(APPEND LINUX_ARCHITECTURES ${_architecture})
  set(LINUX_${_architecture}_PROCESSOR ${CMAKE_MATCH_1})
  set(LINUX_${_architecture}_TRIPLET ${CMAKE_MATCH_3})
  set(LINUX_${_architecture}_LIBRARY ${CMAKE_MATCH_4})
  set(LINUX_${_architecture}_EMULATOR ${CMAKE_MATCH_5})
  set(LINUX_${_architecture}_NAME "${CMAKE_MATCH_6}")
  set(LINUX_ARCHITECTURE_${CMAKE_MATCH_1} ${_architecture})
  set(LINUX_${_architecture}_LIBRARY_FROM_DEBIAN13 FALSE)
  if(LINUX_${_architecture}_LIBRARY MATCHES "^(.*)@trixie$")
    set(LINUX_${_architecture}_LIBRARY ${CMAKE_MATCH_1})
    set(LINUX_${_architecture}_LIBRARY_FROM_DEBIAN13 TRUE)
  endif()
endforeach()
if(NOT CMAKE_SCRIPT_MODE_FILE AND NOT CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR)
  set(_linux_others "")
  foreach(_architecture ${LINUX_ARCHITECTURES})
    if(NOT LINUX_${_architecture}_PROCESSOR STREQUAL CMAKE_SYSTEM_PROCESSOR)
      string(APPEND _linux_others "${LINUX_${_architecture}_PROCESSOR}\t"
             "${LINUX_${_architecture}_TRIPLET}\t${LINUX_${_architecture}_NAME}\n")
    endif()
  endforeach()
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/other_linux_machines.tsv CONTENT "${_linux_others}")
endif()
