# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# The sub-build of the library's Debian packages for one machine, which
# library_builds.cmake starts with LIBRARY_PACKAGES and the machine's row
# (LINUX_ARCHITECTURE): the library alone (library/), linked dynamically with
# that machine's glibc by its compiler, with Debian's hardening flags,
# installed under /usr with Debian's multiarch folder, and the file
# library_debs.json, from which library_deb.py (run by the target dist of the
# build that started this one) makes the two packages in its dist/:
# - libostrelmarrick0: the shared library (component "library");
# - libostrelmarrick-dev: the headers, the static library, the link
#   libostrelmarrick.so, the pkg-config file and the CMake package
#   (component "development"), and the section-3 pages of man/ where there
#   are any;
# each with the copyright file (LICENSE, and why no notice of others is
# owed) and the changelog in /usr/share/doc/<package>/; libostrelmarrick0
# with lintian's override too.
include(${PROJECT_SOURCE_DIR}/targets/linux_architectures.cmake)
set(DEBIAN_ARCHITECTURE ${LINUX_ARCHITECTURE})
if(NOT Python3_Interpreter_FOUND)
  message(FATAL_ERROR "the library's packages need Python 3")
endif()

# Debian's folder for the machine's libraries, lib/<multiarch triplet>, as its
# compiler names it (i386-linux-gnu for i686-linux-gnu-g++).
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-multiarch
                OUTPUT_VARIABLE MULTIARCH RESULT_VARIABLE status
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT status EQUAL 0 OR NOT MULTIARCH MATCHES "^[a-z0-9_]+-linux-gnu[a-z]*$")
  message(FATAL_ERROR "${CMAKE_CXX_COMPILER} names no multiarch folder: '${MULTIARCH}'")
endif()
set(CMAKE_INSTALL_PREFIX /usr CACHE PATH "where the packages install" FORCE)
set(CMAKE_INSTALL_LIBDIR lib/${MULTIARCH} CACHE PATH "Debian's multiarch folder" FORCE)
include(GNUInstallDirs)

# Debian's flags (those dpkg-buildflags gives, without debugging
# information), no compiler's name in the objects, and no path of this build
# in them either, so that every builder makes the same packages.
# A 32-bit machine's library reads images of 2 GiB and more, as the tools do
# (64-bit file offsets); no off_t is part of its interface.
add_compile_options(-O2 -fstack-protector-strong -Wformat -Werror=format-security
                    -D_FORTIFY_SOURCE=2 -D_FILE_OFFSET_BITS=64 -fno-ident
                    -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
                    -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)
add_subdirectory(${PROJECT_SOURCE_DIR}/library ${PROJECT_BINARY_DIR}/library)
# Where the processor lacks an instruction for what the code asks (counting a
# word's zero bits on 64-bit RISC-V: __clzdi2), GCC calls a routine of its
# runtime library, which the library takes from libgcc.a, after the C
# library, as GCC links any program: no more shared library is needed.
target_link_libraries(ostrelmarrick PRIVATE gcc)

# The packages' own files.
set(PACKAGE_MAINTAINER "${AUTHOR} <pellam@example.org>" CACHE STRING
    "the Maintainer of the Debian packages, with an address")
set(RUNTIME_PACKAGE libostrelmarrick0)
set(DEVELOPMENT_PACKAGE libostrelmarrick-dev)
find_program(GZIP gzip REQUIRED)
set(DEBIAN_DIR ${CMAKE_BINARY_DIR}/debian)
file(READ ${LICENSE_FILE} text)
dep5_text(LICENSE_TEXT "${text}")
string(REGEX REPLACE "^Copyright \\(c\\) " "" COPYRIGHT_HOLDER "${COPYRIGHT_LINE}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/library-copyright ${DEBIAN_DIR}/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog ${DEBIAN_DIR}/changelog @ONLY)
# The man pages of the library's functions, section 3, gzipped as Debian has
# them.
file(GLOB section3_pages ${PROJECT_SOURCE_DIR}/man/*.3)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/man)
add_custom_command(OUTPUT ${DEBIAN_DIR}/changelog.gz
  COMMAND ${GZIP} -9 -n -k -f ${DEBIAN_DIR}/changelog
  DEPENDS ${DEBIAN_DIR}/changelog
  COMMENT "Compressing the library packages' changelog"
  VERBATIM)
set(gzipped ${DEBIAN_DIR}/changelog.gz)
set(man3_gzipped)
foreach(page ${section3_pages})
  get_filename_component(name ${page} NAME)
  set(copy ${DEBIAN_DIR}/man3/${name})
  add_custom_command(OUTPUT ${copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${page} ${copy}
    COMMAND ${GZIP} -9 -n -f ${copy}
    DEPENDS ${page}
    COMMENT "Compressing ${name}"
    VERBATIM)
  list(APPEND man3_gzipped ${copy}.gz)
endforeach()
add_custom_target(library-package-files ALL DEPENDS ${gzipped} ${man3_gzipped})
set(packages ${RUNTIME_PACKAGE} ${DEVELOPMENT_PACKAGE})
set(components library development)
foreach(package component IN ZIP_LISTS packages components)
  install(FILES ${DEBIAN_DIR}/copyright ${DEBIAN_DIR}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
endforeach()
# lintian's one override, with its reason.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/${RUNTIME_PACKAGE}.lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME ${RUNTIME_PACKAGE}
        COMPONENT library)
if(man3_gzipped)
  install(FILES ${man3_gzipped} DESTINATION ${CMAKE_INSTALL_MANDIR}/man3 COMPONENT development)
endif()

# What library_deb.py takes: this build, its tools, the machine, and the
# symbols file that the runtime package declares.
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/library_debs.json CONTENT "{
  \"build\": \"${CMAKE_BINARY_DIR}\",
  \"cmake\": \"${CMAKE_COMMAND}\",
  \"strip\": \"${CMAKE_STRIP}\",
  \"readelf\": \"${CMAKE_READELF}\",
  \"library\": \"$<TARGET_FILE_NAME:ostrelmarrick>\",
  \"soname\": \"$<TARGET_SONAME_FILE_NAME:ostrelmarrick>\",
  \"libdir\": \"${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}\",
  \"architecture\": \"${DEBIAN_ARCHITECTURE}\",
  \"version\": \"${PROJECT_VERSION}\",
  \"maintainer\": \"${PACKAGE_MAINTAINER}\",
  \"source\": \"ostrel-marrick\",
  \"runtime\": \"${RUNTIME_PACKAGE}\",
  \"development\": \"${DEVELOPMENT_PACKAGE}\",
  \"symbols\": \"${PROJECT_SOURCE_DIR}/packaging/debian/${RUNTIME_PACKAGE}.symbols\"
}
")
