# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# Man pages of the native tools, made from one template with each tool's
# texts (targets/tools.cmake), the Linux machines and the release date, and
# compressed (gzip -n: no name or time stamp, so that the result is
# reproducible) for installing.
include(${PROJECT_SOURCE_DIR}/packaging/gzipped.cmake)

# add_man_page(<tool>): the page of the tool <tool> of TOOLS, which names the
# other one under SEE ALSO.
function(add_man_page tool)
  foreach(text SUMMARY DESCRIPTION ADDRESS_ARG LISTED_SPACE SOURCE_SPACE
               EXAMPLE_LIST EXAMPLE_ADDRESS EXAMPLE_RESULT NO_CHECK_NOTE)
    set(${text} "${${tool}_${text}}")
  endforeach()
  set(TOOL_NAME ${${tool}_NAME})
  set(TOOL_LOWER ${tool})
  string(TOUPPER ${tool} TOOL_UPPER)
  set(OTHER_LOWER ${TOOLS})
  list(REMOVE_ITEM OTHER_LOWER ${tool})
  set(page ${CMAKE_BINARY_DIR}/man/${tool}.1)
  configure_file(${PROJECT_SOURCE_DIR}/man/tool.1.in ${page} @ONLY)
  add_gzipped(${tool}-man ${page})
endfunction()

# The Linux machines the tools are built for (targets/linux_architectures.txt),
# as people call them, in the table's order: "A, B and C", a line each, as a
# page's lines are short.
include(${PROJECT_SOURCE_DIR}/targets/linux_architectures.cmake)
set(LINUX_MACHINES)
foreach(architecture ${LINUX_ARCHITECTURES})
  list(APPEND LINUX_MACHINES "${LINUX_${architecture}_NAME}")
endforeach()
list(POP_BACK LINUX_MACHINES last)
list(JOIN LINUX_MACHINES ",\n" LINUX_MACHINES)
set(LINUX_MACHINES "${LINUX_MACHINES}\nand ${last}")

# MAN_PAGES: the pages, in the order of TOOLS.
set(MAN_PAGES)
foreach(tool ${TOOLS})
  add_man_page(${tool})
  list(APPEND MAN_PAGES ${CMAKE_BINARY_DIR}/man/${tool}.1)
endforeach()

# What cmake --install installs of the tools, in every build, the native
# preset's too: the programs and their pages, compressed (the component
# "tools", which the Debian package takes).
include(GNUInstallDirs)
list(TRANSFORM MAN_PAGES APPEND .gz OUTPUT_VARIABLE MAN_PAGES_GZ)
install(TARGETS ${TOOLS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
install(FILES ${MAN_PAGES_GZ}
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)
