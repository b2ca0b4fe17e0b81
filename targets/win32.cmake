# The Windows programs: ostrel.exe and marrick.exe, 32-bit console programs
# built with MinGW-w64 straight from the sources (no CMake toolchain switch).
#
# Each program is one compiler call over all its sources. It is linked
# statically, so it imports from Windows' own DLLs only, and it is
# reproducible: no link time stamp, no debug data, no build paths, and the
# banner's date from SOURCE_DATE_EPOCH when that is set (through
# banner_clock, at UTC+01:00).

find_program(MINGW_I686_CXX i686-w64-mingw32-g++ REQUIRED)

set(WINDOWS_SOURCES
  targets/tool_main.cpp
  platform/win32.cpp
  translator/translator.cpp
  translator/lookup.cpp
  translator/output.cpp)
set(WINDOWS_DEPENDS ${WINDOWS_SOURCES} platform/platform.h platform/buffers.h
  translator/translator.h translator/line.h)
list(TRANSFORM WINDOWS_DEPENDS PREPEND ${PROJECT_SOURCE_DIR}/)

set(WINDOWS_FLAGS
  -std=c++17 -Os -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables
  -Wall -Wextra -Wconversion -Wshadow
  -mconsole -static -s -Wl,--no-insert-timestamp)

# add_windows_program(<target> <compiler> <folder> <file> <direction> <tool name>)
function(add_windows_program target compiler folder file direction tool_name)
  set(program ${CMAKE_BINARY_DIR}/${folder}/${file})
  add_custom_command(OUTPUT ${program}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/${folder}
    COMMAND ${BANNER_CLOCK} ${compiler} ${WINDOWS_FLAGS}
            -DTOOL_DIRECTION=${direction} "-DTOOL_NAME=\"${tool_name}\""
            "-DPLATFORM_WORD=\"Win32\""
            ${WINDOWS_SOURCES} -o ${program}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    DEPENDS ${WINDOWS_DEPENDS} ${BANNER_CLOCK}
    COMMENT "Building ${folder}/${file}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${program})
endfunction()

add_windows_program(ostrel-win32 ${MINGW_I686_CXX} win32 ostrel.exe VirtualToFile Ostrel)
add_windows_program(marrick-win32 ${MINGW_I686_CXX} win32 marrick.exe FileToVirtual Marrick)
