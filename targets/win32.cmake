# The Windows programs: ostrel.exe and marrick.exe, 32-bit console programs
# built with MinGW-w64 straight from the sources (no CMake toolchain switch).
#
# Each program is one compiler call over all its sources and its resources
# (version information and manifest, from win32.rc by windres). It is linked
# statically, so it imports from Windows' own DLLs only, and it is
# reproducible: no link time stamp, no debug data, no build paths, and the
# banner's date from SOURCE_DATE_EPOCH when that is set (through
# banner_clock, at UTC+01:00).

find_program(MINGW_I686_CXX i686-w64-mingw32-g++ REQUIRED)
find_program(MINGW_I686_WINDRES i686-w64-mingw32-windres REQUIRED)

set(WINDOWS_SOURCES
  targets/tool_main.cpp
  platform/win32.cpp
  translator/translator.cpp
  translator/lookup.cpp
  translator/output.cpp)
set(WINDOWS_DEPENDS ${WINDOWS_SOURCES} platform/platform.h platform/read_ahead.h platform/wide.h translator/services.h translator/config.h
  translator/translator.h translator/line.h targets/win32.rc targets/win32.manifest)
list(TRANSFORM WINDOWS_DEPENDS PREPEND ${PROJECT_SOURCE_DIR}/)

set(WINDOWS_FLAGS
  -std=c++17 -Os -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables
  -Wall -Wextra -Wconversion -Wshadow
  -mconsole -municode -static -s -Wl,--no-insert-timestamp
  # Windows XP and later: older systems refuse to start the programs instead
  # of failing at the first call they lack.
  -Wl,--major-subsystem-version,5,--minor-subsystem-version,1
  -Wl,--major-os-version,5,--minor-os-version,1)

# add_windows_program(<target> <file> <direction> <tool name> <description>)
function(add_windows_program target file direction tool_name description)
  set(folder ${CMAKE_BINARY_DIR}/win32)
  set(program ${folder}/${file})
  set(resources ${folder}/${target}-resources.o)
  get_filename_component(internal ${file} NAME_WE)
  add_custom_command(OUTPUT ${program}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${MINGW_I686_WINDRES} --include-dir targets
            "-DTOOL_NAME=\\\"${tool_name}\\\"" "-DTOOL_FILE=\\\"${file}\\\""
            "-DTOOL_INTERNAL=\\\"${internal}\\\"" "-DTOOL_DESCRIPTION=\\\"${description}\\\""
            -i targets/win32.rc -o ${resources}
    COMMAND ${BANNER_CLOCK} ${MINGW_I686_CXX} ${WINDOWS_FLAGS}
            -DTOOL_DIRECTION=${direction} "-DTOOL_NAME=\"${tool_name}\""
            "-DPLATFORM_WORD=\"Win32\"" "-DTOOL_VERSION=\"${PROJECT_VERSION}\""
            ${WINDOWS_SOURCES} ${resources} -o ${program}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    BYPRODUCTS ${resources}
    DEPENDS ${WINDOWS_DEPENDS} ${BANNER_CLOCK}
    COMMENT "Building win32/${file}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${program})
endfunction()

add_windows_program(ostrel-win32 ostrel.exe VirtualToFile Ostrel
                    "Ostrel: RVA to file offset in PE images")
add_windows_program(marrick-win32 marrick.exe FileToVirtual Marrick
                    "Marrick: file offset to RVA in PE images")
