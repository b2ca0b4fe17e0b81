# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# Writes the README of a release bundle from the project's README.md: the
# parts marked "<!-- bundle: all -->" and "<!-- bundle: <BUNDLE> -->", each up
# to "<!-- end bundle -->", in order, under a title. So a bundle's README
# speaks of what the bundle holds and of nothing else. A passage of a part
# marked "all" that holds for one platform only lies in a part of its own.
# Run as: cmake -DINPUT=<README.md> -DOUTPUT=<file> -DBUNDLE=<name>
#   -DTITLE=<title> -DPLATFORM_WORD=<word of the banner>
#   -DPROMPT=<the prompt of the examples' commands> -DLINE_END=<LF or CRLF>
#   -P readme.cmake
cmake_minimum_required(VERSION 3.20)
foreach(variable INPUT OUTPUT BUNDLE TITLE PLATFORM_WORD PROMPT LINE_END)
  if(NOT ${variable})
    message(FATAL_ERROR "readme.cmake needs -D${variable}=...")
  endif()
endforeach()
# The text is searched whole, never split into a CMake list: a README has
# brackets and semicolons.
file(READ "${INPUT}" rest)
set(text "# ${TITLE}\n")
set(start_mark "<!-- bundle: ")
set(end_mark "<!-- end bundle -->\n")
while(TRUE)
  string(FIND "${rest}" "${start_mark}" start)
  if(start EQUAL -1)
    break()
  endif()
  math(EXPR start "${start} + 13")  # past the start mark
  string(SUBSTRING "${rest}" ${start} -1 rest)
  string(FIND "${rest}" " -->\n" tag_end)
  string(SUBSTRING "${rest}" 0 ${tag_end} tag)
  math(EXPR tag_end "${tag_end} + 4")  # the part begins with the mark's line end
  string(SUBSTRING "${rest}" ${tag_end} -1 rest)
  string(FIND "${rest}" "${end_mark}" block_end)
  if(block_end EQUAL -1)
    message(FATAL_ERROR "${INPUT}: a bundle part '${tag}' has no end mark")
  endif()
  string(SUBSTRING "${rest}" 0 ${block_end} block)
  string(SUBSTRING "${rest}" ${block_end} -1 rest)
  if(tag STREQUAL "all" OR tag STREQUAL BUNDLE)
    # A subsection of the project's README is a section of the bundle's, and
    # the examples show the prompt and the banner of this bundle's programs.
    string(REPLACE "\n### " "\n## " block "${block}")
    string(REPLACE "\n$ " "\n${PROMPT} " block "${block}")
    string(REPLACE "Linux Build Date:" "${PLATFORM_WORD} Build Date:" block "${block}")
    string(APPEND text "${block}")
  endif()
endwhile()
if(LINE_END STREQUAL "CRLF")
  string(REPLACE "\n" "\r\n" text "${text}")
elseif(NOT LINE_END STREQUAL "LF")
  message(FATAL_ERROR "readme.cmake: LINE_END is LF or CRLF, not ${LINE_END}")
endif()
file(WRITE "${OUTPUT}" "${text}")
