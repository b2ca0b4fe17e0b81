# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# The DOS programs: OSTREL.COM and MARRICK.COM, 16-bit real-mode .COM programs
# (toolchains/dos-m16.cmake), in dos/.
#
# g++ links each program with link-time optimisation (the program is a few
# KiB: inlining across the sources saves a sixth of it) and dos.ld at offset
# 100h, and objcopy writes the flat image. The banner's build date comes from
# the compiler's __DATE__ and __TIME__, which follow SOURCE_DATE_EPOCH (at
# UTC+01:00, through banner_clock); the image holds nothing else that changes
# between builds, so two builds with the same SOURCE_DATE_EPOCH are
# byte-identical.
enable_language(ASM)
set(PLATFORM_WORD DOS)
# The start-up holds _start in section .text.start, which dos.ld puts first.
set(PLATFORM_SOURCES ${PROJECT_SOURCE_DIR}/platform/dos_start.S ${PROJECT_SOURCE_DIR}/platform/dos.cpp)

# Small code: compiled and linked (where the optimisation happens) alike.
set(DOS_FLAGS
  -fno-asynchronous-unwind-tables -fno-stack-protector
  -Os -ffunction-sections -fdata-sections -flto)
set(DOS_LINKER_SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/dos.ld)
if(NOT CMAKE_OBJCOPY)
  message(FATAL_ERROR "the DOS programs need binutils' objcopy")
endif()

# add_dos_image(<target> <file>): links the executable <target> by dos.ld and
# writes its flat image, the .COM program <file>.
function(add_dos_image target file)
  target_link_options(${target} PRIVATE ${DOS_FLAGS}
    -nostdlib -static -Wl,-m,elf_i386 -Wl,-T,${DOS_LINKER_SCRIPT} -Wl,--gc-sections
    -Wl,--build-id=none -Wl,--no-warn-rwx-segments)
  set_target_properties(${target} PROPERTIES SUFFIX .elf LINK_DEPENDS ${DOS_LINKER_SCRIPT})
  get_filename_component(folder ${file} DIRECTORY)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:${target}> ${file}
    BYPRODUCTS ${file}
    VERBATIM)
endfunction()

# platform_code(<target>): compiles the code of <target> (a program, or the
# translator that they link) small, for link-time optimisation. A library's
# objects hold the compiler's intermediate code (-flto): CMake archives them,
# as for any library with link-time optimisation, with g++'s own archiver,
# which indexes their symbols.
function(platform_code target)
  target_compile_options(${target} PRIVATE ${DOS_FLAGS})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "STATIC_LIBRARY")
    set_target_properties(${target} PROPERTIES INTERPROCEDURAL_OPTIMIZATION ON)
  endif()
endfunction()

# platform_program(<target> <tool>): the program <target> as a .COM program,
# named in capitals, in dos/.
function(platform_program target tool)
  string(TOUPPER ${target} name)
  add_dos_image(${target} ${OUTPUT_ROOT}/dos/${name}.COM)
endfunction()

# A test tool that copies the text screen into a file (tests/e2e/run_dosbox.py).
if(BUILD_TESTING)
  add_executable(dos-screen ${PROJECT_SOURCE_DIR}/tests/e2e/screen.S)
  platform_code(dos-screen)
  add_dos_image(dos-screen ${OUTPUT_ROOT}/dos/dos-screen/SCREEN.COM)
endif()
