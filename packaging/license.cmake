# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# The licence: LICENSE at the top of the tree is its one text. Everything that
# says it (the man pages, the Windows version information, the browser page,
# the packages' copies) is made from it by the build:
# - LICENSE_FILE: that file;
# - LICENSE_NAME: its title ("MIT License");
# - COPYRIGHT_LINE: its copyright line ("Copyright (c) <year> <holder>");
# - AUTHOR: that holder, who wrote the tools: the banner's line "By <author>."
#   (the translator's TOOL_AUTHOR_LINE), the man pages' AUTHORS, the packages'
#   vendor and maintainer, and
#   the Windows programs' CompanyName;
# - dep5_text(): a text as a field of the Debian packages' copyright files.
set(LICENSE_FILE ${CMAKE_CURRENT_LIST_DIR}/../LICENSE)
if(NOT CMAKE_SCRIPT_MODE_FILE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${LICENSE_FILE})
endif()
file(READ ${LICENSE_FILE} _license)
if(NOT _license MATCHES "^([^\n]+)\n\n(Copyright \\(c\\) [0-9]+ [^\n]+)\n")
  message(FATAL_ERROR "${LICENSE_FILE}: a title, an empty line, then \"Copyright (c) <year> <holder>\"")
endif()
set(LICENSE_NAME "${CMAKE_MATCH_1}")
set(COPYRIGHT_LINE "${CMAKE_MATCH_2}")
string(REGEX REPLACE "^Copyright \\(c\\) [0-9]+ " "" AUTHOR "${COPYRIGHT_LINE}")

# dep5_text(<variable> <text>): the text as the body of a field of a Debian
# copyright file: each line after a space, an empty line as " .".
function(dep5_text variable text)
  string(REGEX REPLACE "\n$" "" text "${text}")
  string(REPLACE "\n" "\n " text " ${text}")
  string(REGEX REPLACE "\n \n" "\n .\n" text "${text}")
  string(REGEX REPLACE "\n \n" "\n .\n" text "${text}")
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()
