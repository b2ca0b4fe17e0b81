# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# The browser programs: ostrel.wasm and marrick.wasm, WebAssembly modules
# (toolchains/wasm32-browser.cmake) that the page runs (platform/browser.html,
# made by packaging/browser_page.py), in browser/.
#
# Each module has one export, run, and the memory; it imports the page's
# three functions (platform/browser.cpp). It is linked small, with link-time
# optimisation, and stripped: no names, no debug data, nothing that changes
# between builds but the banner's date and time.
set(PLATFORM_WORD Browser)
set(PLATFORM_SOURCES ${PROJECT_SOURCE_DIR}/platform/browser.cpp)

set(BROWSER_FLAGS -Oz -flto)

# platform_code(<target>): compiles the code of <target> (a program, or the
# translator that they link) small, for link-time optimisation.
function(platform_code target)
  target_compile_options(${target} PRIVATE ${BROWSER_FLAGS})
endfunction()

# platform_program(<target> <tool>): links the program <target> as a module
# with no entry but its export, and a stack of 16 KiB at the start of its
# memory, so that a stack that overflows stops the run instead of writing
# over the data, in browser/.
function(platform_program target tool)
  target_link_options(${target} PRIVATE ${BROWSER_FLAGS}
    -Wl,--no-entry -Wl,--strip-all -Wl,-z,stack-size=16384 -Wl,--stack-first)
  set_target_properties(${target} PROPERTIES
    SUFFIX .wasm RUNTIME_OUTPUT_DIRECTORY ${OUTPUT_ROOT}/browser)
endfunction()
