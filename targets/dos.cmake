# The DOS deliverables: OSTREL.COM and MARRICK.COM, 16-bit real-mode .COM
# programs. The host g++ builds them freestanding with -m16: 32-bit code with
# operand and address prefixes, so they need a 386 or later. g++ links them
# with link-time optimisation (the program is a few KiB: inlining across the
# sources saves a sixth of it) and dos.ld at offset 100h, and objcopy writes
# the flat image into build/dos/.
# Each program compiles all its sources itself, with its own settings.
#
# The banner's build date comes from the compiler's __DATE__ and __TIME__, which
# follow SOURCE_DATE_EPOCH (at UTC+01:00, through banner_clock); the image holds
# nothing else that changes between builds, so two builds with the same
# SOURCE_DATE_EPOCH are byte-identical.

if(NOT CMAKE_OBJCOPY)
  message(FATAL_ERROR "the DOS programs need binutils' objcopy")
endif()

set(DOS_DIR ${CMAKE_BINARY_DIR}/dos)
set(DOS_FLAGS
  -m16 -march=i386 -mregparm=3 -mpreferred-stack-boundary=2
  -ffreestanding -fno-pic -fno-asynchronous-unwind-tables -fno-stack-protector
  -Os -ffunction-sections -fdata-sections -flto -std=c++17 ${TRANSLATOR_FLAGS}
  # Numbers a digit at a time: smaller than the table of digit pairs.
  -DTRANSLATOR_COMPACT)
set(DOS_HEADERS
  ${PROJECT_SOURCE_DIR}/translator/translator.h
  ${PROJECT_SOURCE_DIR}/translator/line.h
  ${PROJECT_SOURCE_DIR}/translator/services.h
  ${PROJECT_SOURCE_DIR}/translator/config.h
  ${PROJECT_SOURCE_DIR}/platform/platform.h)
set(DOS_LINKER_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/dos.ld)

# add_dos_program(<target> <program> SOURCES <files...> [DEFINITIONS <-D...>])
# builds the .COM file <program> from C++ and assembler sources. One source
# holds _start in section .text.start.
function(add_dos_program target program)
  cmake_parse_arguments(DOS "" "" "SOURCES;DEFINITIONS" ${ARGN})
  set(work ${DOS_DIR}/${target})
  file(MAKE_DIRECTORY ${work})
  set(objects)
  foreach(source IN LISTS DOS_SOURCES)
    get_filename_component(name ${source} NAME_WE)
    set(object ${work}/${name}.o)
    add_custom_command(OUTPUT ${object}
      COMMAND ${BANNER_CLOCK} ${CMAKE_CXX_COMPILER} ${DOS_FLAGS} ${DOS_DEFINITIONS}
              -c ${source} -o ${object}
      DEPENDS ${source} ${DOS_HEADERS} ${BANNER_CLOCK}
      COMMENT "Compiling ${name} for ${target}"
      VERBATIM)
    list(APPEND objects ${object})
  endforeach()
  add_custom_command(OUTPUT ${program}
    COMMAND ${CMAKE_CXX_COMPILER} ${DOS_FLAGS} -nostdlib -static -Wl,-m,elf_i386
            -Wl,-T,${DOS_LINKER_SCRIPT} -Wl,--gc-sections -Wl,--build-id=none
            -Wl,--no-warn-rwx-segments -o ${work}/${target}.elf ${objects}
    COMMAND ${CMAKE_OBJCOPY} -O binary ${work}/${target}.elf ${program}
    DEPENDS ${objects} ${DOS_LINKER_SCRIPT}
    BYPRODUCTS ${work}/${target}.elf
    COMMENT "Linking ${program}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${program})
endfunction()

set(DOS_TOOL_SOURCES
  ${PROJECT_SOURCE_DIR}/platform/dos_start.S
  ${CMAKE_CURRENT_LIST_DIR}/tool_main.cpp
  ${PROJECT_SOURCE_DIR}/platform/dos.cpp
  ${PROJECT_SOURCE_DIR}/translator/translator.cpp
  ${PROJECT_SOURCE_DIR}/translator/lookup.cpp
  ${PROJECT_SOURCE_DIR}/translator/output.cpp)

add_dos_program(ostrel-dos ${DOS_DIR}/OSTREL.COM SOURCES ${DOS_TOOL_SOURCES} DEFINITIONS
  -DTOOL_DIRECTION=VirtualToFile "-DTOOL_NAME=\"Ostrel\"" "-DPLATFORM_WORD=\"DOS\"" "-DTOOL_VERSION=\"${PROJECT_VERSION}\"")
add_dos_program(marrick-dos ${DOS_DIR}/MARRICK.COM SOURCES ${DOS_TOOL_SOURCES} DEFINITIONS
  -DTOOL_DIRECTION=FileToVirtual "-DTOOL_NAME=\"Marrick\"" "-DPLATFORM_WORD=\"DOS\"" "-DTOOL_VERSION=\"${PROJECT_VERSION}\"")

# A test tool that copies the text screen into a file (tests/e2e/run_dosbox.py).
if(BUILD_TESTING)
  add_dos_program(dos-screen ${DOS_DIR}/dos-screen/SCREEN.COM
    SOURCES ${PROJECT_SOURCE_DIR}/tests/e2e/screen.S)
endif()
