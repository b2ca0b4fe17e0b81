# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# Fills in the notices of musl that a Linux machine's downloads give (the
# tar.gz's NOTICES, the Debian package's copyright file) from the programs'
# link maps, so that they name what the linker took and nothing else:
# - @MUSL_STRING_FUNCTIONS@ becomes the string functions of musl that the
#   programs hold ("memcpy", "memcpy and memset"), the members of musl's
#   libc.a that the maps show included;
# - each string function and each routine of GCC's runtime (a name that
#   begins with "__") that the machine's own notice (MACHINE_NOTICE, may be
#   empty) names must be one the maps show, or the build stops and says
#   which.
# Run as: cmake "-DMAPS=<map>;..." "-DFILES=<input>;<output>;..."
#               -DMACHINE_NOTICE=<file> -P notices.cmake
cmake_policy(SET CMP0057 NEW)  # IN_LIST
if(NOT MAPS OR NOT FILES)
  message(FATAL_ERROR "notices.cmake needs -DMAPS=<link maps> and -DFILES=<input;output;...>")
endif()

# The string functions of musl, as its libc.a names their members.
set(STRING_FUNCTION "^(mem|str|stp|wmem|wcs)[a-z0-9_]*$")

set(held)
set(maps_text "")
foreach(map IN LISTS MAPS)
  file(READ "${map}" text)
  # The members included come before the memory map.
  string(FIND "${text}" "\nMemory Configuration" end)
  if(end LESS 0)
    message(FATAL_ERROR "${map} is no link map of GNU ld (no \"Memory Configuration\")")
  endif()
  string(SUBSTRING "${text}" 0 ${end} included)
  string(APPEND maps_text "${included}")
  string(REGEX MATCHALL "libc\\.a\\([A-Za-z0-9_]+\\.l?o\\)" members "${included}")
  foreach(member IN LISTS members)
    string(REGEX REPLACE "^libc\\.a\\(([A-Za-z0-9_]+)\\.l?o\\)$" "\\1" name "${member}")
    if(name MATCHES "${STRING_FUNCTION}")
      list(APPEND held ${name})
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES held)
list(SORT held)
list(LENGTH held count)
if(count EQUAL 0)
  message(FATAL_ERROR "the link maps (${MAPS}) show no string function of musl: "
                      "say what the programs hold in packaging/notices/musl.txt")
endif()
# "a", "a and b", "a, b and c"
list(POP_BACK held last)
list(JOIN held ", " functions)
if(functions)
  set(functions "${functions} and ${last}")
else()
  set(functions "${last}")
endif()
list(APPEND held ${last})

if(MACHINE_NOTICE)
  file(READ "${MACHINE_NOTICE}" notice)
  string(REGEX MATCHALL "[A-Za-z0-9_]+" words "${notice}")
  list(REMOVE_DUPLICATES words)
  foreach(word IN LISTS words)
    if(word MATCHES "${STRING_FUNCTION}" AND word MATCHES "^(mem|str)(cpy|set|move|cmp|chr|len)$"
       AND NOT word IN_LIST held)
      message(FATAL_ERROR "${MACHINE_NOTICE} names ${word}, which the programs do not hold "
                          "(their link maps show ${functions})")
    elseif(word MATCHES "^__[a-z0-9_]+$" AND NOT maps_text MATCHES "[(]${word}[)]")
      message(FATAL_ERROR "${MACHINE_NOTICE} names ${word}, which the link maps "
                          "(${MAPS}) do not show included")
    endif()
  endforeach()
endif()

while(FILES)
  list(POP_FRONT FILES input output)
  file(READ "${input}" text)
  string(REPLACE "@MUSL_STRING_FUNCTIONS@" "${functions}" text "${text}")
  file(WRITE "${output}" "${text}")
endwhile()
