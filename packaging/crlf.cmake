# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# Copies a text file with CR LF line ends, for readers on Windows and DOS.
# Run as: cmake -DINPUT=<file> -DOUTPUT=<file> -P crlf.cmake
if(NOT INPUT OR NOT OUTPUT)
  message(FATAL_ERROR "crlf.cmake needs -DINPUT=<file> and -DOUTPUT=<file>")
endif()
file(READ "${INPUT}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUTPUT}" "${text}")
