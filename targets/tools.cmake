# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# The tools, each one's identity given once: its program's name, its name, the
# direction it translates in, the one line that says what it does, and the
# texts of its man page. The banner (targets/), the man page
# (packaging/man.cmake, from man/tool.1.in), the Windows version resource
# (targets/win32.rc.in) and the Debian package's description
# (packaging/packaging.cmake) all take them from here.
#
# For each program <tool> of TOOLS:
#   <tool>_NAME            the name, as the banner shows it
#   <tool>_DIRECTION       VirtualToFile or FileToVirtual (translator/services.h)
#   <tool>_SUMMARY         what it does, in one line (the man page's NAME line,
#                          the version resource's FileDescription after the
#                          name, and its line in the package's description)
#   <tool>_DESCRIPTION     what it does, for the man page's DESCRIPTION
#   <tool>_ADDRESS_ARG     the man page's word for the address argument
#   <tool>_LISTED_SPACE    the range a list shows, and
#   <tool>_SOURCE_SPACE    the range a lookup searches
#   <tool>_EXAMPLE_LIST    the man page's example of a list,
#   <tool>_EXAMPLE_ADDRESS of an address, and
#   <tool>_EXAMPLE_RESULT  of its result
#   <tool>_NO_CHECK_NOTE   what the unchecked result can be
set(TOOLS ostrel marrick)

set(ostrel_NAME Ostrel)
set(ostrel_DIRECTION VirtualToFile)
set(ostrel_SUMMARY "translate an RVA of a PE image into a file offset")
set(ostrel_DESCRIPTION "translates a relative virtual address (RVA) of a PE (Portable Executable) image,
such as a Windows program or DLL,
into the offset in the file at which that byte lies.")
set(ostrel_ADDRESS_ARG rva)
set(ostrel_LISTED_SPACE "the file (its raw data offset and size)")
set(ostrel_SOURCE_SPACE "memory (its virtual address and virtual size)")
set(ostrel_EXAMPLE_LIST "400-5FF Size:200 .text\n600-7FF Size:200 .data\n0 .bss")
set(ostrel_EXAMPLE_ADDRESS 1010)
set(ostrel_EXAMPLE_RESULT "410 in .text")
set(ostrel_NO_CHECK_NOTE "an RVA in the part of a section beyond its raw data gives a file offset
beyond that data, possibly beyond the end of the file.")

set(marrick_NAME Marrick)
set(marrick_DIRECTION FileToVirtual)
set(marrick_SUMMARY "translate a file offset of a PE image into an RVA")
set(marrick_DESCRIPTION "translates an offset in the file of a PE (Portable Executable) image,
such as a Windows program or DLL,
into the relative virtual address (RVA) at which that byte is loaded.")
set(marrick_ADDRESS_ARG offset)
set(marrick_LISTED_SPACE "memory (its virtual address and virtual size)")
set(marrick_SOURCE_SPACE "the file (its raw data offset and size)")
set(marrick_EXAMPLE_LIST "1000-11FF Size:200 .text\n2000-207F Size:80 .data\n3000-30FF Size:100 .bss")
set(marrick_EXAMPLE_ADDRESS 410)
set(marrick_EXAMPLE_RESULT "1010 in .text")
set(marrick_NO_CHECK_NOTE "an offset in the part of a section's raw data beyond its virtual size
(the padding up to the file alignment) gives an RVA beyond that size.")
