# Installing and packaging.
#
# `cmake --install` puts the native tools in bin/ and their compressed man
# pages in share/man/man1/ (component "tools"). CPack turns that component and
# the Debian files (component "debian": copyright, changelog, lintian
# override) into a Debian package; the release zip of the four deliverables is
# made from the "release" component by a second CPack configuration. The
# Linux bundle, a tar.gz of the native tools, is made by tarball.cmake.
include(GNUInstallDirs)

install(TARGETS ostrel marrick RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
install(FILES ${CMAKE_BINARY_DIR}/man/ostrel.1.gz ${CMAKE_BINARY_DIR}/man/marrick.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)

# The Debian package's own files.
set(PACKAGE_MAINTAINER "Pellam <pellam@example.org>" CACHE STRING
    "the Maintainer of the Debian package, with an address")
set(DEBIAN_DIR ${CMAKE_BINARY_DIR}/debian)
configure_file(packaging/debian/copyright ${DEBIAN_DIR}/copyright @ONLY)
configure_file(packaging/debian/changelog ${DEBIAN_DIR}/changelog @ONLY)
add_gzipped(debian-changelog ${DEBIAN_DIR}/changelog)
# A package whose version has no Debian revision is native: its changelog is
# changelog.gz, not changelog.Debian.gz.
install(FILES ${DEBIAN_DIR}/copyright ${DEBIAN_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/ostrel-marrick
        COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES packaging/debian/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME ostrel-marrick
        COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_PACKAGE_NAME "ostrel-marrick")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Pellam")
set(CPACK_PACKAGE_CONTACT "${PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "translate addresses between the RVA and file offset of PE images")
set(CPACK_PACKAGE_DESCRIPTION "Two small command-line tools for PE (Portable Executable) images:
ostrel turns an RVA into a file offset, marrick turns a file offset into an
RVA. Given only an image, each lists every section's range. They read nothing
but the DOS header, the PE file header and the section table, never write to
the file, and report every fault in a broken or hostile file with one message
and an exit status.")
set(CPACK_PACKAGE_FILE_NAME "ostrel-marrick_${PROJECT_VERSION}_amd64")
set(CPACK_OUTPUT_FILE_PREFIX "${CMAKE_BINARY_DIR}/packages")
set(CPACK_GENERATOR "DEB")
set(CPACK_INSTALL_CMAKE_PROJECTS
  "${CMAKE_BINARY_DIR};${PROJECT_NAME};tools;/;${CMAKE_BINARY_DIR};${PROJECT_NAME};debian;/")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_PACKAGE_SECTION "devel")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "amd64")
# The tools are linked statically: they depend on nothing.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
# The tools are linked stripped (targets/musl.cmake): the package holds the
# very programs that the tests run.
set(CPACK_STRIP_FILES OFF)
include(CPack)

# The release: the four deliverables gathered with their SHA256SUMS, for dist/
# and for the release zip.
set(RELEASE_DIR ${CMAKE_BINARY_DIR}/release)
set(RELEASE_PROGRAMS ${WIN32_PROGRAMS} ${DOS_PROGRAMS})
add_custom_command(OUTPUT ${RELEASE_DIR}/SHA256SUMS
  COMMAND ${CMAKE_COMMAND} -DOUT=${RELEASE_DIR} "-DPROGRAMS=${RELEASE_PROGRAMS}"
          -P ${PROJECT_SOURCE_DIR}/packaging/gather.cmake
  DEPENDS ${RELEASE_PROGRAMS} ${PROJECT_SOURCE_DIR}/packaging/gather.cmake
  COMMENT "Gathering the deliverables"
  VERBATIM)
add_custom_target(release ALL DEPENDS ${RELEASE_DIR}/SHA256SUMS)
add_dependencies(release mingw-i686 dos-m16)

# Each bundle's README: the parts of README.md that speak of what it holds.
# add_bundle_readme(<output> <bundle> <title> <platform word>)
function(add_bundle_readme output bundle title platform_word)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/README.md -DOUTPUT=${output}
            -DBUNDLE=${bundle} "-DTITLE=${title}" -DPLATFORM_WORD=${platform_word}
            -P ${PROJECT_SOURCE_DIR}/packaging/readme.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/packaging/readme.cmake
    COMMENT "Writing ${output}"
    VERBATIM)
endfunction()

set(RELEASE_README ${CMAKE_BINARY_DIR}/release-readme/README.md)
add_bundle_readme(${RELEASE_README} win32-dos
  "Ostrel and Marrick ${PROJECT_VERSION} for Windows and DOS" Win32)
add_custom_target(release-readme ALL DEPENDS ${RELEASE_README})

install(DIRECTORY ${RELEASE_DIR}/ DESTINATION . COMPONENT release EXCLUDE_FROM_ALL)
install(FILES ${RELEASE_README} DESTINATION . COMPONENT release EXCLUDE_FROM_ALL)

# A second CPack configuration makes the zip from the release component.
file(WRITE ${CMAKE_BINARY_DIR}/CPackReleaseConfig.cmake "
include(\"${CMAKE_BINARY_DIR}/CPackConfig.cmake\")
set(CPACK_GENERATOR \"ZIP\")
set(CPACK_INSTALL_CMAKE_PROJECTS \"${CMAKE_BINARY_DIR};${PROJECT_NAME};release;/\")
set(CPACK_PACKAGE_FILE_NAME \"ostrel-marrick-${PROJECT_VERSION}-win32-dos\")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_PACKAGING_INSTALL_PREFIX \"/\")
set(CPACK_STRIP_FILES OFF)
")

# The Linux bundle: the native tools, their man pages, a README and
# SHA256SUMS in one folder, as a reproducible tar.gz in linux/. Its time stamp
# is SOURCE_DATE_EPOCH, or else the release date (2026-12-16, 1797379200).
set(LINUX_BUNDLE_NAME ostrel-marrick-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
set(LINUX_DIR ${CMAKE_BINARY_DIR}/linux)
set(LINUX_BUNDLE ${LINUX_DIR}/${LINUX_BUNDLE_NAME}.tar.gz)
set(LINUX_README ${LINUX_DIR}/README.md)
add_bundle_readme(${LINUX_README} linux
  "Ostrel and Marrick ${PROJECT_VERSION} for Linux on ${CMAKE_SYSTEM_PROCESSOR}" Linux)
set(LINUX_FILES $<TARGET_FILE:ostrel> $<TARGET_FILE:marrick>
  ${CMAKE_BINARY_DIR}/man/ostrel.1 ${CMAKE_BINARY_DIR}/man/marrick.1)
add_custom_command(OUTPUT ${LINUX_BUNDLE}
  COMMAND ${CMAKE_COMMAND} -DOUT=${LINUX_DIR}/${LINUX_BUNDLE_NAME} "-DPROGRAMS=${LINUX_FILES}"
          -P ${PROJECT_SOURCE_DIR}/packaging/gather.cmake
  COMMAND ${CMAKE_COMMAND} -E copy ${LINUX_README} ${LINUX_DIR}/${LINUX_BUNDLE_NAME}/README.md
  COMMAND ${CMAKE_COMMAND} -DFOLDER=${LINUX_DIR}/${LINUX_BUNDLE_NAME} -DOUTPUT=${LINUX_BUNDLE}
          -DDEFAULT_MTIME=1797379200 -P ${PROJECT_SOURCE_DIR}/packaging/tarball.cmake
  DEPENDS ostrel marrick ${LINUX_FILES} ${LINUX_README}
          ${PROJECT_SOURCE_DIR}/packaging/gather.cmake ${PROJECT_SOURCE_DIR}/packaging/tarball.cmake
  COMMENT "Making ${LINUX_BUNDLE_NAME}.tar.gz"
  VERBATIM)
add_custom_target(linux-bundle ALL DEPENDS ${LINUX_BUNDLE})
