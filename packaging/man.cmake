# Man pages of the native tools, made from one template, and compressed
# (gzip -n: no name or time stamp, so that the result is reproducible) for
# installing.
set(MAN_DATE "2026-12-16")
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

function(add_man_page tool)
  string(TOLOWER "${TOOL_NAME}" TOOL_LOWER)
  string(TOUPPER "${TOOL_NAME}" TOOL_UPPER)
  set(page ${CMAKE_BINARY_DIR}/man/${TOOL_LOWER}.1)
  configure_file(${PROJECT_SOURCE_DIR}/man/tool.1.in ${page} @ONLY)
  add_gzipped(${TOOL_LOWER}-man ${page})
endfunction()

set(TOOL_NAME Ostrel)
set(OTHER_LOWER marrick)
set(ADDRESS_ARG rva)
set(SUMMARY "translate an RVA of a PE image into a file offset")
set(DESCRIPTION "translates a relative virtual address (RVA) of a PE (Portable Executable) image,
such as a Windows program or DLL,
into the offset in the file at which that byte lies.")
set(LISTED_SPACE "the file (its raw data offset and size)")
set(SOURCE_SPACE "memory (its virtual address and virtual size)")
set(EXAMPLE_LIST "400-5FF Size:200 .text\n600-7FF Size:200 .data\n0 .bss")
set(EXAMPLE_ADDRESS 1010)
set(EXAMPLE_RESULT "410 in .text")
set(NO_CHECK_NOTE "an RVA in the part of a section beyond its raw data gives a file offset
beyond that data, possibly beyond the end of the file.")
add_man_page(ostrel)

set(TOOL_NAME Marrick)
set(OTHER_LOWER ostrel)
set(ADDRESS_ARG offset)
set(SUMMARY "translate a file offset of a PE image into an RVA")
set(DESCRIPTION "translates an offset in the file of a PE (Portable Executable) image,
such as a Windows program or DLL,
into the relative virtual address (RVA) at which that byte is loaded.")
set(LISTED_SPACE "memory (its virtual address and virtual size)")
set(SOURCE_SPACE "the file (its raw data offset and size)")
set(EXAMPLE_LIST "1000-11FF Size:200 .text\n2000-207F Size:80 .data\n3000-30FF Size:100 .bss")
set(EXAMPLE_ADDRESS 410)
set(EXAMPLE_RESULT "1010 in .text")
set(NO_CHECK_NOTE "an offset in the part of a section's raw data beyond its virtual size
(the padding up to the file alignment) gives an RVA beyond that size.")
add_man_page(marrick)
