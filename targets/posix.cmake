# The native tools: platform/posix.cpp, and the platform word is the operating
# system's name, as CMake knows it ("Linux").
set(PLATFORM_WORD ${CMAKE_SYSTEM_NAME})
set(PLATFORM_SOURCES ${PROJECT_SOURCE_DIR}/platform/posix.cpp)

# The native tools are linked statically against musl (Debian's musl-dev)
# rather than glibc: glibc's start-up alone costs ten times what a whole
# lookup costs with musl (bench/), and the program is some twenty KiB. Only
# the tools use musl; the unit tests and the fuzzer keep the usual toolchain.
#
# The host compiler builds them with musl's headers in place of the system's
# (its own headers, such as stddef.h, stay), and links with musl's start
# files and C library in place of its own. The tools use nothing from the C++
# library.

set(MUSL_TRIPLET ${CMAKE_SYSTEM_PROCESSOR}-linux-musl)
set(MUSL_INCLUDE_DIR /usr/include/${MUSL_TRIPLET} CACHE PATH "musl's headers")
set(MUSL_LIBRARY_DIR /usr/lib/${MUSL_TRIPLET} CACHE PATH "musl's start files and libc.a")
foreach(part ${MUSL_INCLUDE_DIR}/stdlib.h ${MUSL_LIBRARY_DIR}/crt1.o ${MUSL_LIBRARY_DIR}/crti.o
             ${MUSL_LIBRARY_DIR}/crtn.o ${MUSL_LIBRARY_DIR}/libc.a)
  if(NOT EXISTS ${part})
    message(FATAL_ERROR "the native tools need musl (Debian: musl-dev); ${part} is missing")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=include
                OUTPUT_VARIABLE COMPILER_INCLUDE_DIR OUTPUT_STRIP_TRAILING_WHITESPACE)

# platform_program(<target> <tool name> <description>): builds the program <target>
# against musl, static and stripped, as it is installed, with 64-bit file
# offsets.
function(platform_program target tool_name description)
  target_compile_definitions(${target} PRIVATE _FILE_OFFSET_BITS=64)
  target_compile_options(${target} PRIVATE
    -nostdinc "SHELL:-isystem ${MUSL_INCLUDE_DIR}" "SHELL:-isystem ${COMPILER_INCLUDE_DIR}" -fno-pie)
  # Start files first, then the objects, then musl's C library, then crtn.o.
  # Nothing else is linked in (not even libgcc, which the tools do not need),
  # so the program is our code and musl's, as the package's copyright file says.
  target_link_options(${target} PRIVATE -static -no-pie -nostdlib -s
    ${MUSL_LIBRARY_DIR}/crt1.o ${MUSL_LIBRARY_DIR}/crti.o)
  target_link_libraries(${target} PRIVATE
    ${MUSL_LIBRARY_DIR}/libc.a ${MUSL_LIBRARY_DIR}/crtn.o)
  # Without the compilers' version notes: nothing in the program is unneeded.
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment $<TARGET_FILE:${target}>
    VERBATIM)
endfunction()
