# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# Writes a SHA256SUMS file of the given files, by their names, as
# `sha256sum -c` reads it.
# Run as: cmake -DOUTPUT=<SHA256SUMS> "-DFILES=<file>;<file>;..." -P sums.cmake
if(NOT OUTPUT OR NOT FILES)
  message(FATAL_ERROR "sums.cmake needs -DOUTPUT=<file> and -DFILES=<files>")
endif()
set(sums "")
foreach(file IN LISTS FILES)
  get_filename_component(name "${file}" NAME)
  file(SHA256 "${file}" hash)
  string(APPEND sums "${hash}  ${name}\n")
endforeach()
file(WRITE "${OUTPUT}" "${sums}")
