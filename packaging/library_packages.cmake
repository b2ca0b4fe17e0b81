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
#   (component "development"), and its section-3 page;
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
add_compile_options(-O2 -fstack-protector-strong -Wformat -Werror=format-security
                    -D_FORTIFY_SOURCE=2 -fno-ident
                    -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
                    -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)
add_subdirectory(${PROJECT_SOURCE_DIR}/library ${PROJECT_BINARY_DIR}/library)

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
add_custom_command(OUTPUT ${DEBIAN_DIR}/changelog.gz
  COMMAND ${GZIP} -9 -n -k -f ${DEBIAN_DIR}/changelog
  DEPENDS ${DEBIAN_DIR}/changelog
  COMMENT "Compressing the library packages' changelog"
  VERBATIM)
set(gzipped ${DEBIAN_DIR}/changelog.gz)
add_custom_target(library-package-files ALL DEPENDS ${gzipped})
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
