# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# Read by cpack for each generator of CPACK_GENERATOR (packaging.cmake): the
# components that make its package, and the package's name.
if(CPACK_GENERATOR STREQUAL "DEB")
  # The native tools under /usr, with the Debian files.
  set(CPACK_COMPONENTS_ALL tools debian)
  set(CPACK_PACKAGE_FILE_NAME
      "${CPACK_PACKAGE_NAME}_${CPACK_PACKAGE_VERSION}_${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}")
  set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
elseif(CPACK_GENERATOR STREQUAL "ZIP" AND CPACK_ZIP_BUNDLE STREQUAL "win64")
  # The 64-bit Windows programs in one folder, named as the zip: a run of
  # its own (cpack -G ZIP -D CPACK_ZIP_BUNDLE=win64).
  set(CPACK_COMPONENTS_ALL win64)
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_WIN64_BUNDLE}")
elseif(CPACK_GENERATOR STREQUAL "ZIP")
  # The Windows and DOS programs in one folder, named as the zip.
  set(CPACK_COMPONENTS_ALL release)
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_RELEASE_BUNDLE}")
elseif(CPACK_GENERATOR STREQUAL "TGZ")
  # The native tools in one folder, named as the tar.gz.
  set(CPACK_COMPONENTS_ALL linux)
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_LINUX_BUNDLE}")
else()
  message(FATAL_ERROR "no package is made with ${CPACK_GENERATOR}")
endif()
