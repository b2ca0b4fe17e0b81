# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# Pages and changelogs compressed as Debian has them (gzip -n: no name or
# time stamp, so that the result is reproducible), for the tools' pages
# (man.cmake) and the library's (library/).
include_guard(GLOBAL)
find_program(GZIP gzip REQUIRED)

# add_gzipped(<target> <file>): makes <file>.gz, reproducibly, in every build.
function(add_gzipped target file)
  get_filename_component(name ${file} NAME)
  add_custom_command(OUTPUT ${file}.gz
    COMMAND ${GZIP} -9 -n -k -f ${file}
    DEPENDS ${file}
    COMMENT "Compressing ${name}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${file}.gz)
endfunction()

