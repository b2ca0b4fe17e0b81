# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# The Windows programs: ostrel.exe and marrick.exe, console programs of one
# of the two Windows builds that a toolchain file names as WINDOWS_BUILD:
# win32, 32-bit x86 (toolchains/mingw-i686.cmake, the default), or win64,
# x64 (toolchains/mingw-x86_64.cmake), each in the folder of its name.
#
# Each program is linked statically, so it imports from Windows' own DLLs
# only, and it is reproducible: no link time stamp, no debug data, no build
# paths, and the banner's date from SOURCE_DATE_EPOCH when that is set. Its
# resources (version information and manifest) come from win32.rc.in.
enable_language(RC)
if(NOT DEFINED WINDOWS_BUILD)
  set(WINDOWS_BUILD win32)
endif()
# Each build's banner word, so that a user can tell which of the two runs,
# and the oldest Windows that it starts on, as its subsystem version: XP
# (5.1) for 32-bit x86; XP x64 and Server 2003 (5.2) for x64, the first
# Windows for it. (The x64 linker's own default subsystem version is 5.2; it
# writes an older one without a word, but would set the OS version to 4.0.)
if(WINDOWS_BUILD STREQUAL "win32")
  set(PLATFORM_WORD Win32)
  set(WINDOWS_OLDEST 5 1)
elseif(WINDOWS_BUILD STREQUAL "win64")
  set(PLATFORM_WORD Win64)
  set(WINDOWS_OLDEST 5 2)
else()
  message(FATAL_ERROR "WINDOWS_BUILD is win32 or win64, not ${WINDOWS_BUILD}")
endif()
list(GET WINDOWS_OLDEST 0 WINDOWS_MAJOR)
list(GET WINDOWS_OLDEST 1 WINDOWS_MINOR)
set(PLATFORM_SOURCES ${PROJECT_SOURCE_DIR}/platform/win32.cpp)
set(WIN32_MANIFEST ${CMAKE_CURRENT_SOURCE_DIR}/win32.manifest)

set(WIN32_COMPILE_FLAGS -Os -fno-asynchronous-unwind-tables -municode)
set(WIN32_LINK_FLAGS
  -mconsole -municode -static -s -Wl,--no-insert-timestamp
  # That Windows and later: older systems refuse to start the programs
  # instead of failing at the first call they lack.
  -Wl,--major-subsystem-version,${WINDOWS_MAJOR},--minor-subsystem-version,${WINDOWS_MINOR}
  -Wl,--major-os-version,${WINDOWS_MAJOR},--minor-os-version,${WINDOWS_MINOR})

# The version resource's four numbers, from project()'s version.
set(WIN32_VERSION_NUMBERS)
foreach(part MAJOR MINOR PATCH TWEAK)
  if("${PROJECT_VERSION_${part}}" STREQUAL "")
    list(APPEND WIN32_VERSION_NUMBERS 0)
  else()
    list(APPEND WIN32_VERSION_NUMBERS ${PROJECT_VERSION_${part}})
  endif()
endforeach()
string(JOIN "," WIN32_VERSION_NUMBERS ${WIN32_VERSION_NUMBERS})

# platform_code(<target>): compiles the C++ code of <target> (a program, or
# the translator that they link) small and without unwind tables.
function(platform_code target)
  target_compile_options(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${WIN32_COMPILE_FLAGS}>")
endfunction()

# platform_program(<target> <tool>): links the program <target> of the tool
# <tool> (tools.cmake), with its resources, in win32/ or win64/.
function(platform_program target tool)
  # The program's resource script, from win32.rc.in. It names the manifest,
  # which CMake does not see there.
  set(TOOL_FILE ${target}.exe)
  set(TOOL_INTERNAL ${target})
  set(TOOL_NAME ${${tool}_NAME})
  set(TOOL_DESCRIPTION "${${tool}_NAME}: ${${tool}_SUMMARY}")
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/win32.rc.in ${script} @ONLY)
  set_source_files_properties(${script} PROPERTIES OBJECT_DEPENDS ${WIN32_MANIFEST})
  target_sources(${target} PRIVATE ${script})
  target_link_options(${target} PRIVATE ${WIN32_LINK_FLAGS})
  # Its link map, <target>.map in the sub-build's folder, which says what of
  # MinGW-w64's runtime and of libgcc it holds (tests/packaging/licence.py
  # holds the notices to it); the program is the same without it.
  target_link_options(${target} PRIVATE LINKER:-Map=${CMAKE_BINARY_DIR}/${target}.map)
  # The image version: CMake's link rule gives the one of the target's
  # VERSION, 0.0 without one (and VERSION would name the program
  # ostrel.exe-1.0, beside a link to it); the programs keep the linker's own,
  # 1.0, given again after the rule's, where the linker takes the last. (The
  # import library that the rule also asks of the linker is not made, as a
  # program exports nothing.)
  target_link_libraries(${target} PRIVATE -Wl,--major-image-version,1,--minor-image-version,0)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${OUTPUT_ROOT}/${WINDOWS_BUILD})
endfunction()

# A test tool that serves an image through a named pipe (tests/win32/), of
# the build's own processor, in tests/win32/ or tests/win64/.
if(BUILD_TESTING)
  add_executable(pipe_server ${PROJECT_SOURCE_DIR}/tests/win32/pipe_server.cpp)
  target_compile_options(pipe_server PRIVATE -Os -Wall -Wextra)
  target_link_options(pipe_server PRIVATE -static -s)
  set_target_properties(pipe_server PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${OUTPUT_ROOT}/tests/${WINDOWS_BUILD})
endif()
