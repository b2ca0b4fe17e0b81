# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# Installing and packaging.
#
# `cmake --install` puts the native tools in bin/ and their compressed man
# pages in share/man/man1/ (component "tools"). One CPack configuration makes
# the packages from components (cpack_generators.cmake picks them):
# - the Debian package: "tools" and the Debian files ("debian": copyright,
#   changelog, lintian override), under /usr;
# - the release zip: the four Windows and DOS programs with their SHA256SUMS,
#   a README.txt, the man pages as plain text, LICENSE.TXT and NOTICES.TXT,
#   with CR LF line ends, in one folder ("release");
# - the Linux tar.gz: the native tools, their man pages, a README, LICENSE,
#   NOTICES and SHA256SUMS in one folder ("linux").
# - the 64-bit Windows zip: the two x64 programs, with the same texts as the
#   release zip, in one folder ("win64"), by a cpack run of its own.
# Each carries the licence (LICENSE, license.cmake) and the notices of the
# code of others that its programs hold (notices/), as the licences of that
# code ask: the Debian package in its copyright file.
# The Debian package and the tar.gz ship the tools linked statically with the
# C library of their machine's row of targets/linux_architectures.txt
# (targets/posix.cmake), and a sub-build of the tools for another machine
# makes its own (CMakeLists.txt); the zip is made where both the Windows and
# the DOS programs are.
# Each bundle's folder is named as its file, and made by installing, so that
# the archive holds an entry for it.
# The target `dist` makes them all, the other machines' included, in dist/ of
# the build folder, with the browser page beside them (scripts/build copies
# that folder to dist/ of the sources): every file there carries the licence
# and the notices of what its programs hold, so that dist/ can be published
# as it is. The four Windows and DOS programs go out in the zip alone.
include(GNUInstallDirs)

set(CPACK_PACKAGE_NAME "ostrel-marrick")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
# A sub-build's packages go to the dist/ of the build that started it.
set(DIST_DIR ${OUTPUT_ROOT}/dist)

# The tools' programs and their pages (man.cmake), compressed.
list(TRANSFORM TOOLS REPLACE "(.+)" "$<TARGET_FILE:\\1>" OUTPUT_VARIABLE TOOL_FILES)
# What cmake --install puts under the prefix, in the component "tools", is
# man.cmake's.

# The packages carry the release date (release_date.cmake) and the page is
# written by Python.
if(NOT Python3_Interpreter_FOUND)
  leave_out("the packages and the browser page"
            "no Python 3, which writes the page and works out the release date; Debian: python3")
  return()
endif()

# add_sums(<target> <SHA256SUMS file> <file>...): the SHA256SUMS of the files,
# by their names.
function(add_sums target sums)
  add_custom_command(OUTPUT ${sums}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${sums} "-DFILES=${ARGN}"
            -P ${PROJECT_SOURCE_DIR}/packaging/sums.cmake
    DEPENDS ${ARGN} ${PROJECT_SOURCE_DIR}/packaging/sums.cmake
    COMMENT "Writing ${sums}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${sums})
endfunction()

# Each bundle's README: the parts of README.md that speak of what it holds.
# add_bundle_readme(<target> <output> <bundle> <title> <platform word>
#                   <prompt> <line end>)
function(add_bundle_readme target output bundle title platform_word prompt line_end)
  add_custom_command(OUTPUT ${output}
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/packaging/readme.py
            ${PROJECT_SOURCE_DIR}/README.md ${output} ${bundle} ${title} ${platform_word}
            ${prompt} ${line_end}
    DEPENDS ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/packaging/readme.py
    COMMENT "Writing ${output}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${output})
endfunction()

# add_crlf(<output> <input>): the text <input> with CR LF line ends, for the
# zip's readers on Windows and DOS.
function(add_crlf output input)
  get_filename_component(name ${output} NAME)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output}
            -P ${PROJECT_SOURCE_DIR}/packaging/crlf.cmake
    DEPENDS ${input} ${PROJECT_SOURCE_DIR}/packaging/crlf.cmake
    COMMENT "Writing ${name}"
    VERBATIM)
endfunction()

set(CPACK_GENERATOR)
set(PACKAGE_TARGETS)

# The Debian package and the Linux tar.gz, of the tools linked statically
# with the C library that the machine's row of the table of Linux machines
# (targets/linux_architectures.txt) names: musl, or glibc where Debian has no
# musl for it.
get_property(NATIVE_LIBRARY GLOBAL PROPERTY NATIVE_LIBRARY)
include(${PROJECT_SOURCE_DIR}/targets/linux_architectures.cmake)
# Debian's name for the machine.
set(DEBIAN_ARCHITECTURE)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(DEBIAN_ARCHITECTURE ${LINUX_ARCHITECTURE_${CMAKE_SYSTEM_PROCESSOR}})
endif()
if(LINUX_${DEBIAN_ARCHITECTURE}_LIBRARY STREQUAL "glibc")
  set(packaged_library system-static)
  set(why "they ship the tools linked statically with glibc")
else()
  set(packaged_library musl)
  set(why "they ship the tools linked with musl; Debian: musl-dev")
endif()
if(NOT NATIVE_LIBRARY STREQUAL packaged_library)
  leave_out("the Debian package and the Linux tar.gz" "${why}")
elseif(NOT DEBIAN_ARCHITECTURE)
  leave_out("the Debian package and the Linux tar.gz"
            "no Debian architecture is known for ${CMAKE_SYSTEM_PROCESSOR}")
else()
  list(APPEND CPACK_GENERATOR DEB TGZ)

  # The notices of musl that this machine's tools hold: those of all of it,
  # and those of its code for this machine alone, where that is not all
  # musl's own (notices/musl-<architecture>.txt). The string functions of
  # musl that they name are those that the programs' link maps show, filled
  # in when the programs are linked (notices.py), which also stops the
  # build where the machine's notice names one the programs do not hold.
  set(notice_files ${PROJECT_SOURCE_DIR}/packaging/notices/musl.txt)
  set(machine_notice ${PROJECT_SOURCE_DIR}/packaging/notices/musl-${DEBIAN_ARCHITECTURE}.txt)
  if(EXISTS ${machine_notice})
    list(APPEND notice_files ${machine_notice})
  else()
    set(machine_notice "")
  endif()
  set(LINUX_DIR ${CMAKE_BINARY_DIR}/linux)
  set(tool_maps)
  foreach(tool ${TOOLS})
    set_property(TARGET ${tool} APPEND PROPERTY LINK_OPTIONS "LINKER:-Map=${LINUX_DIR}/${tool}.map")
    list(APPEND tool_maps ${LINUX_DIR}/${tool}.map)
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${notice_files})
  set(NOTICES "")
  foreach(file ${notice_files})
    file(READ ${file} text)
    string(APPEND NOTICES "${text}")
  endforeach()

  # The Debian package's own files: its copyright file grants the licence
  # (LICENSE, whole) and gives those notices.
  set(PACKAGE_MAINTAINER "${AUTHOR} <pellam@example.org>" CACHE STRING
      "the Maintainer of the Debian package, with an address")
  set(DEBIAN_DIR ${CMAKE_BINARY_DIR}/debian)
  file(READ ${LICENSE_FILE} text)
  dep5_text(LICENSE_TEXT "${text}")
  dep5_text(NOTICES_TEXT "${NOTICES}")
  string(REGEX REPLACE "^Copyright \\(c\\) " "" COPYRIGHT_HOLDER "${COPYRIGHT_LINE}")
  configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/copyright ${DEBIAN_DIR}/copyright.in @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog ${DEBIAN_DIR}/changelog @ONLY)
  add_gzipped(debian-changelog ${DEBIAN_DIR}/changelog)
  # A package whose version has no Debian revision is native: its changelog is
  # changelog.gz, not changelog.Debian.gz.
  install(FILES ${DEBIAN_DIR}/copyright ${DEBIAN_DIR}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_PACKAGE_NAME}
          COMPONENT debian EXCLUDE_FROM_ALL)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME ${CPACK_PACKAGE_NAME}
          COMPONENT debian EXCLUDE_FROM_ALL)

  # The Linux bundle: the native tools and their man pages, in one folder.
  set(CPACK_LINUX_BUNDLE ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
  add_sums(linux-sums ${LINUX_DIR}/SHA256SUMS ${TOOL_FILES} ${MAN_PAGES})
  file(CONFIGURE OUTPUT ${LINUX_DIR}/NOTICES.in CONTENT "@NOTICES@" @ONLY)
  # The notices and the copyright file with the string functions of musl
  # that the link maps show.
  add_custom_command(OUTPUT ${LINUX_DIR}/NOTICES ${DEBIAN_DIR}/copyright
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/packaging/notices.py
            --maps ${tool_maps} --machine-notice "${machine_notice}"
            --files ${LINUX_DIR}/NOTICES.in ${LINUX_DIR}/NOTICES
                    ${DEBIAN_DIR}/copyright.in ${DEBIAN_DIR}/copyright
    DEPENDS ${TOOLS} ${LINUX_DIR}/NOTICES.in ${DEBIAN_DIR}/copyright.in
            ${PROJECT_SOURCE_DIR}/packaging/notices.py
    COMMENT "Writing the notices of musl from the link maps"
    VERBATIM)
  add_custom_target(linux-notices ALL DEPENDS ${LINUX_DIR}/NOTICES ${DEBIAN_DIR}/copyright)
  add_bundle_readme(linux-readme ${LINUX_DIR}/README.md linux
    "Ostrel and Marrick ${PROJECT_VERSION} for Linux on ${CMAKE_SYSTEM_PROCESSOR}" Linux "$" LF)
  install(TARGETS ${TOOLS} RUNTIME DESTINATION ${CPACK_LINUX_BUNDLE}
          COMPONENT linux EXCLUDE_FROM_ALL)
  install(FILES ${MAN_PAGES} ${LINUX_DIR}/SHA256SUMS ${LINUX_DIR}/README.md ${LICENSE_FILE}
                ${LINUX_DIR}/NOTICES
          DESTINATION ${CPACK_LINUX_BUNDLE} COMPONENT linux EXCLUDE_FROM_ALL)
  list(APPEND PACKAGE_TARGETS linux-sums linux-readme linux-notices)
endif()

# The release: the four Windows and DOS programs (targets/cross.cmake).
set(RELEASE_PROGRAMS)
if(NOT CMAKE_CROSSCOMPILING)
  set(missing)
  if(TARGET mingw-i686)
    get_target_property(win32_programs mingw-i686 PROGRAMS)
  else()
    list(APPEND missing "the Windows programs")
  endif()
  if(TARGET dos-m16)
    get_target_property(dos_programs dos-m16 PROGRAMS)
  else()
    list(APPEND missing "the DOS programs")
  endif()
  if(missing)
    list(JOIN missing " and " missing)
    leave_out("the Windows and DOS zip" "it holds the Windows and the DOS programs; ${missing} are left out")
  else()
    set(RELEASE_PROGRAMS ${win32_programs} ${dos_programs})
  endif()
endif()
if(RELEASE_PROGRAMS)
  list(APPEND CPACK_GENERATOR ZIP)
  set(CPACK_RELEASE_BUNDLE ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-win32-dos)
  # Its architecture in winget's words, for the manifests (below).
  list(APPEND WINDOWS_ZIPS x86=${DIST_DIR}/${CPACK_RELEASE_BUNDLE}.zip)
  set(RELEASE_DIR ${CMAKE_BINARY_DIR}/release)
  add_sums(release-sums ${RELEASE_DIR}/SHA256SUMS ${RELEASE_PROGRAMS})
  add_dependencies(release-sums mingw-i686 dos-m16)
  # Its README is read on Windows and DOS: README.txt, which Windows opens
  # with a double click, its lines end with CR LF, and its examples show the
  # prompt of their command interpreters.
  add_bundle_readme(release-readme ${RELEASE_DIR}/README.txt win32-dos
    "Ostrel and Marrick ${PROJECT_VERSION} for Windows and DOS" Win32 "C:\\>" CRLF)
  # The man pages as plain text (man/*.1.txt), named as the DOS programs are;
  # the licence, and the notices of the code of others in the Windows
  # programs (notices/win32-dos.txt).
  set(RELEASE_PAGES)
  foreach(tool ${TOOLS})
    string(TOUPPER ${tool} upper)
    add_crlf(${RELEASE_DIR}/${upper}.TXT ${PROJECT_SOURCE_DIR}/man/${tool}.1.txt)
    list(APPEND RELEASE_PAGES ${RELEASE_DIR}/${upper}.TXT)
  endforeach()
  add_crlf(${RELEASE_DIR}/LICENSE.TXT ${LICENSE_FILE})
  add_crlf(${RELEASE_DIR}/NOTICES.TXT ${PROJECT_SOURCE_DIR}/packaging/notices/win32-dos.txt)
  list(APPEND RELEASE_PAGES ${RELEASE_DIR}/LICENSE.TXT ${RELEASE_DIR}/NOTICES.TXT)
  add_custom_target(release-pages ALL DEPENDS ${RELEASE_PAGES})
  install(PROGRAMS ${RELEASE_PROGRAMS} DESTINATION ${CPACK_RELEASE_BUNDLE}
          COMPONENT release EXCLUDE_FROM_ALL)
  install(FILES ${RELEASE_DIR}/SHA256SUMS ${RELEASE_DIR}/README.txt ${RELEASE_PAGES}
          DESTINATION ${CPACK_RELEASE_BUNDLE} COMPONENT release EXCLUDE_FROM_ALL)
  list(APPEND PACKAGE_TARGETS release-sums release-readme release-pages)
endif()

# The 64-bit Windows zip: the two x64 programs (targets/cross.cmake) with
# their SHA256SUMS, a README.txt, the man pages as plain text, LICENSE.TXT and
# NOTICES.TXT, with CR LF line ends, in one folder ("win64"), made by cpack's
# ZIP generator in a run of its own (the target dist), as one run makes one
# zip.
set(WIN64_PROGRAMS)
if(NOT CMAKE_CROSSCOMPILING)
  if(TARGET mingw-x86_64)
    get_target_property(WIN64_PROGRAMS mingw-x86_64 PROGRAMS)
  else()
    leave_out("the 64-bit Windows zip" "it holds the 64-bit Windows programs, which are left out")
  endif()
endif()
if(WIN64_PROGRAMS)
  set(CPACK_WIN64_BUNDLE ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-win64)
  set(WIN64_DIR ${CMAKE_BINARY_DIR}/win64-zip)
  add_sums(win64-sums ${WIN64_DIR}/SHA256SUMS ${WIN64_PROGRAMS})
  add_dependencies(win64-sums mingw-x86_64)
  add_bundle_readme(win64-readme ${WIN64_DIR}/README.txt win64
    "Ostrel and Marrick ${PROJECT_VERSION} for 64-bit Windows" Win64 "C:\\>" CRLF)
  # The notices of the code of others in the x64 programs
  # (notices/win64.txt): their link maps hold the same parts of MinGW-w64's
  # runtime and of libgcc as the 32-bit programs' do, built for x64.
  set(WIN64_PAGES)
  foreach(tool ${TOOLS})
    string(TOUPPER ${tool} upper)
    add_crlf(${WIN64_DIR}/${upper}.TXT ${PROJECT_SOURCE_DIR}/man/${tool}.1.txt)
    list(APPEND WIN64_PAGES ${WIN64_DIR}/${upper}.TXT)
  endforeach()
  add_crlf(${WIN64_DIR}/LICENSE.TXT ${LICENSE_FILE})
  add_crlf(${WIN64_DIR}/NOTICES.TXT ${PROJECT_SOURCE_DIR}/packaging/notices/win64.txt)
  list(APPEND WIN64_PAGES ${WIN64_DIR}/LICENSE.TXT ${WIN64_DIR}/NOTICES.TXT)
  add_custom_target(win64-pages ALL DEPENDS ${WIN64_PAGES})
  install(PROGRAMS ${WIN64_PROGRAMS} DESTINATION ${CPACK_WIN64_BUNDLE}
          COMPONENT win64 EXCLUDE_FROM_ALL)
  install(FILES ${WIN64_DIR}/SHA256SUMS ${WIN64_DIR}/README.txt ${WIN64_PAGES}
          DESTINATION ${CPACK_WIN64_BUNDLE} COMPONENT win64 EXCLUDE_FROM_ALL)
  list(APPEND PACKAGE_TARGETS win64-sums win64-readme win64-pages)
  list(APPEND WINDOWS_ZIPS x64=${DIST_DIR}/${CPACK_WIN64_BUNDLE}.zip)
endif()

# The browser page: both tools' modules of the sub-build wasm32-browser
# (targets/cross.cmake) in one HTML file (browser_page.py), in browser/.
set(BROWSER_PAGE)
if(TARGET wasm32-browser)
  set(BROWSER_PAGE ${CMAKE_BINARY_DIR}/browser/${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-browser.html)
  # Each tool's choice: its program's name, its name, its summary
  # (tools.cmake) and its module.
  set(tool_choices)
  set(module_files)
  foreach(tool ${TOOLS})
    get_target_property(module wasm32-browser ${tool})
    list(APPEND tool_choices --tool ${tool} ${${tool}_NAME} ${${tool}_SUMMARY} ${module})
    list(APPEND module_files ${module})
  endforeach()
  add_custom_command(OUTPUT ${BROWSER_PAGE}
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/packaging/browser_page.py
            --template ${PROJECT_SOURCE_DIR}/platform/browser.html
            --man ${PROJECT_SOURCE_DIR}/man/tool.1.in --license ${LICENSE_FILE}
            --license-name ${LICENSE_NAME} --copyright-line ${COPYRIGHT_LINE}
            --version ${PROJECT_VERSION} ${tool_choices} --output ${BROWSER_PAGE}
    DEPENDS ${module_files} ${PROJECT_SOURCE_DIR}/platform/browser.html ${LICENSE_FILE}
            ${PROJECT_SOURCE_DIR}/man/tool.1.in ${PROJECT_SOURCE_DIR}/packaging/browser_page.py
    COMMENT "Writing ${BROWSER_PAGE}"
    VERBATIM)
  add_custom_target(browser-page ALL DEPENDS ${BROWSER_PAGE})
  add_dependencies(browser-page wasm32-browser)
  list(APPEND PACKAGE_TARGETS browser-page)
endif()

if(NOT CPACK_GENERATOR AND NOT WIN64_PROGRAMS)
  return()
endif()
set(CPACK_PACKAGE_VENDOR "${AUTHOR}")
set(CPACK_PACKAGE_CONTACT "${PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "translate addresses between the RVA and file offset of PE images")
# Each tool's line (targets/tools.cmake), shown as it stands.
set(tool_lines "")
foreach(tool ${TOOLS})
  string(APPEND tool_lines " - ${tool}: ${${tool}_SUMMARY}\n")
endforeach()
set(CPACK_PACKAGE_DESCRIPTION "Two small command-line tools for PE (Portable Executable) images:
${tool_lines}Given only an image, each lists every section's range. They look at
nothing but the DOS header, the PE file header and the section table, never
write to the file, and report every fault in a broken or hostile file with one
message and an exit status.")
# The RPM and the Arch Linux package of the machine of the Debian package
# (rpm_arch.cmake), which the target dist makes.
if("DEB" IN_LIST CPACK_GENERATOR)
  include(${PROJECT_SOURCE_DIR}/packaging/rpm_arch.cmake)
endif()
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/cpack_generators.cmake)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_OUTPUT_FILE_PREFIX ${DIST_DIR})

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION "devel")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${DEBIAN_ARCHITECTURE}")
# The tools are linked statically: they depend on nothing.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
# The programs are linked stripped (targets/): the packages hold the very
# programs that the tests run.
set(CPACK_STRIP_FILES OFF)
include(CPack)
if(CMAKE_CROSSCOMPILING)
  return()  # the dist target of the build that started this one packs them
endif()

# dist/: the packages of this build and of the sub-builds for other machines
# (POSIX_CROSS_BUILDS, targets/cross.cmake), the library's packages
# (LIBRARY_PACKAGE_BUILDS) and the browser page; nothing
# else, as a program alone would carry neither the licence nor the notices
# of the code of others that it holds (the zip holds the Windows and DOS
# programs with both, and their SHA256SUMS). The packages are the
# same for every builder: their time stamps are SOURCE_DATE_EPOCH, or else the
# release date (RELEASE_EPOCH), whatever the builder's umask and time zone
# (pinned.sh), and
# cpack runs under fakeroot, as the zip and the tar.gz record each file's
# owner: root's, whoever builds.
find_program(FAKEROOT fakeroot)
if(NOT FAKEROOT)
  leave_out("the packages in dist/ (the target dist)" "no fakeroot; Debian: fakeroot")
  return()
endif()
set(PINNED_CPACK ${PROJECT_SOURCE_DIR}/packaging/pinned.sh ${RELEASE_EPOCH}
    ${FAKEROOT} -- ${CMAKE_CPACK_COMMAND} --config)
set(dist_commands COMMAND ${PINNED_CPACK} ${CMAKE_BINARY_DIR}/CPackConfig.cmake)
foreach(build ${POSIX_CROSS_BUILDS})
  list(APPEND dist_commands
    COMMAND ${PINNED_CPACK} ${CMAKE_BINARY_DIR}/cross/${build}/CPackConfig.cmake)
endforeach()
if(WIN64_PROGRAMS)
  list(APPEND dist_commands COMMAND ${PINNED_CPACK} ${CMAKE_BINARY_DIR}/CPackConfig.cmake
                                    -G ZIP -D CPACK_ZIP_BUNDLE=win64)
endif()
# The RPM and the Arch Linux package of each Linux machine (rpm_arch.cmake).
set(PINNED_LINUX_PACKAGES ${PROJECT_SOURCE_DIR}/packaging/pinned.sh ${RELEASE_EPOCH}
    ${CMAKE_COMMAND} -P)
if(LINUX_PACKAGES_SCRIPT)
  list(APPEND dist_commands COMMAND ${PINNED_LINUX_PACKAGES} ${LINUX_PACKAGES_SCRIPT})
endif()
foreach(build ${POSIX_CROSS_BUILDS})
  list(APPEND dist_commands
    COMMAND ${PINNED_LINUX_PACKAGES} ${CMAKE_BINARY_DIR}/cross/${build}/linux_packages.cmake)
endforeach()
# The library's packages of every machine (library_builds.cmake), which
# library_deb.py packs with dpkg-deb as root's, whoever builds.
foreach(build ${LIBRARY_PACKAGE_BUILDS})
  list(APPEND dist_commands
    COMMAND ${PROJECT_SOURCE_DIR}/packaging/pinned.sh ${RELEASE_EPOCH}
            ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/packaging/library_deb.py
            ${CMAKE_BINARY_DIR}/cross/${build}/library_debs.json ${DIST_DIR})
endforeach()
# The Python module's package, python3-ostrelmarrick, for this machine's
# python3 (python_deb.py), with the copyright file and the changelog of this
# machine's library packages, as it holds the library compiled in.
if(PYTHON_MODULE_BUILT AND "${DEBIAN_ARCHITECTURE}" IN_LIST LIBRARY_PACKAGE_ARCHITECTURES)
  set(library_debian ${CMAKE_BINARY_DIR}/cross/library-${DEBIAN_ARCHITECTURE}/debian)
  list(APPEND dist_commands
    COMMAND ${PROJECT_SOURCE_DIR}/packaging/pinned.sh ${RELEASE_EPOCH}
            ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/packaging/python_deb.py
            ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR}/python/deb ${DIST_DIR} ${PROJECT_VERSION}
            ${DEBIAN_ARCHITECTURE} ${PACKAGE_MAINTAINER}
            ${library_debian}/copyright ${library_debian}/changelog.gz)
  set(PYTHON_PACKAGE ${DIST_DIR}/python3-ostrelmarrick_${PROJECT_VERSION}_${DEBIAN_ARCHITECTURE}.deb)
elseif(PYTHON_MODULE_BUILT)
  leave_out("the Python module's Debian package" "this machine's library packages are left out")
endif()
if(BROWSER_PAGE)
  list(APPEND dist_commands COMMAND ${CMAKE_COMMAND} -E copy ${BROWSER_PAGE} ${DIST_DIR})
endif()
add_custom_target(dist
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${DIST_DIR}
  ${dist_commands}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  COMMENT "Making the packages in ${DIST_DIR}"
  VERBATIM)
add_dependencies(dist ${PACKAGE_TARGETS} ${POSIX_CROSS_BUILDS} ${LIBRARY_PACKAGE_BUILDS})
if(PYTHON_PACKAGE)
  add_dependencies(dist python_module)
endif()

# The winget and Scoop manifests of the Windows zips, in dist/winget/ and
# dist/scoop/, made once the zips are (manifests.py). WINDOWS_ZIPS lists each
# zip as <architecture>=<its file in dist/>, the architecture in winget's
# words (x86, x64); the manifests name it at RELEASE_DOWNLOAD_URL plus its
# file name, with its SHA-256.
if(WINDOWS_ZIPS)
  list(TRANSFORM WINDOWS_ZIPS PREPEND "--zip=" OUTPUT_VARIABLE zip_arguments)
  # The packages' description, whose lines no command line holds.
  set(description ${CMAKE_BINARY_DIR}/manifests/description.txt)
  file(CONFIGURE OUTPUT ${description} CONTENT "${CPACK_PACKAGE_DESCRIPTION}\n" @ONLY)
  set(tool_arguments)
  foreach(tool ${TOOLS})
    list(APPEND tool_arguments --tool ${tool} ${${tool}_NAME})
  endforeach()
  add_custom_command(TARGET dist POST_BUILD
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/packaging/manifests.py
            --output ${DIST_DIR} --version ${PROJECT_VERSION} --release-date ${RELEASE_DATE}
            --download-url ${RELEASE_DOWNLOAD_URL} --homepage ${HOMEPAGE_URL}
            --package ${CPACK_PACKAGE_NAME} --identifier ${AUTHOR}.${PROJECT_NAME}
            --publisher ${AUTHOR} --copyright ${COPYRIGHT_LINE} --license-name ${LICENSE_NAME}
            --summary ${CPACK_PACKAGE_DESCRIPTION_SUMMARY}
            --description-file ${description}
            ${tool_arguments} ${zip_arguments}
    COMMENT "Writing the winget and Scoop manifests in ${DIST_DIR}"
    VERBATIM)
endif()
