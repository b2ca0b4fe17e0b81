# The programs of the other platforms. Each platform is a sub-build of this
# same source tree through its toolchain file (toolchains/), so that CMake and
# the compiler keep every dependency, headers included. A sub-build's build
# step runs at every build of this one: the sub-build itself then decides what
# is out of date.
#
# Another compiler or machine is a toolchain file that names the compiler and,
# as TOOL_PLATFORM, the rules of targets/ that it builds by (posix, win32 or
# dos), and its add_cross_build() below.
include(ExternalProject)

# add_cross_build(<toolchain> <file>...): the sub-build of
# toolchains/<toolchain>.cmake, in cross/<toolchain>/, which makes <file>...
function(add_cross_build toolchain)
  ExternalProject_Add(${toolchain}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    PREFIX ${CMAKE_BINARY_DIR}/cross
    BINARY_DIR ${CMAKE_BINARY_DIR}/cross/${toolchain}
    CMAKE_ARGS
      -DCMAKE_TOOLCHAIN_FILE=${CMAKE_CURRENT_LIST_DIR}/toolchains/${toolchain}.cmake
      -DOUTPUT_ROOT=${CMAKE_BINARY_DIR}
      -DBUILD_TESTING=${BUILD_TESTING}
    BUILD_ALWAYS TRUE
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${ARGN})
endfunction()

set(WIN32_PROGRAMS ${CMAKE_BINARY_DIR}/win32/ostrel.exe ${CMAKE_BINARY_DIR}/win32/marrick.exe)
set(DOS_PROGRAMS ${CMAKE_BINARY_DIR}/dos/OSTREL.COM ${CMAKE_BINARY_DIR}/dos/MARRICK.COM)
set(WIN32_TEST_TOOLS)
set(DOS_TEST_TOOLS)
if(BUILD_TESTING)
  set(WIN32_TEST_TOOLS ${CMAKE_BINARY_DIR}/tests/win32/pipe_server.exe)
  set(DOS_TEST_TOOLS ${CMAKE_BINARY_DIR}/dos/dos-screen/SCREEN.COM)
endif()
add_cross_build(mingw-i686 ${WIN32_PROGRAMS} ${WIN32_TEST_TOOLS})
add_cross_build(dos-m16 ${DOS_PROGRAMS} ${DOS_TEST_TOOLS})
