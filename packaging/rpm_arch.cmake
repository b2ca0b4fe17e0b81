# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# The RPM and the Arch Linux package of this build's Linux machine
# (packaging.cmake includes this where it makes the machine's Debian package):
# the same programs, compressed man pages, LICENSE and NOTICES as that
# package, the licence and the notices in /usr/share/licenses/<name>/.
# rpmbuild packs them by the recipe rpm/ostrel-marrick.recipe
# (rpm/make_rpm.sh), makepkg by arch/PKGBUILD (arch/make_pkg.sh); both
# files are filled in here for this machine.
#
# Neither is made by a target of this build: this writes
# linux_packages.cmake into the build folder, a script that makes both into
# dist/, and the target `dist` of the host's build runs it for each Linux
# machine, as it runs cpack for each (packaging.cmake). Where one of them
# cannot be made, the script leaves it out and configure says why.

# Each machine's name in RPMs and in Arch Linux or the port of it that has
# the machine, by Debian's name. Arch has no port for IBM Z.
set(RPM_ARCHITECTURE_amd64 x86_64)
set(RPM_ARCHITECTURE_arm64 aarch64)
set(RPM_ARCHITECTURE_armhf armv7hl)
set(RPM_ARCHITECTURE_i386 i686)
set(RPM_ARCHITECTURE_ppc64el ppc64le)
set(RPM_ARCHITECTURE_s390x s390x)
set(RPM_ARCHITECTURE_riscv64 riscv64)
set(ARCH_ARCHITECTURE_amd64 x86_64)          # Arch Linux
set(ARCH_ARCHITECTURE_arm64 aarch64)         # Arch Linux ARM
set(ARCH_ARCHITECTURE_armhf armv7h)          # Arch Linux ARM
set(ARCH_ARCHITECTURE_i386 i686)             # Arch Linux 32
set(ARCH_ARCHITECTURE_ppc64el powerpc64le)   # Arch POWER
set(ARCH_ARCHITECTURE_riscv64 riscv64)       # Arch Linux RISC-V
set(RPM_ARCHITECTURE ${RPM_ARCHITECTURE_${DEBIAN_ARCHITECTURE}})
set(ARCH_ARCHITECTURE ${ARCH_ARCHITECTURE_${DEBIAN_ARCHITECTURE}})

# What both take: the summary with a capital, as both ask; the files.
string(SUBSTRING "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}" 0 1 first)
string(SUBSTRING "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}" 1 -1 rest)
string(TOUPPER "${first}" first)
set(PACKAGE_SUMMARY "${first}${rest}")
set(linux_package_files ${TOOL_FILES} ${MAN_PAGES_GZ} ${LICENSE_FILE} ${LINUX_DIR}/NOTICES)
set(linux_package_commands "")

# packaged_files(<variable>): linux_package_files as the script's list of
# quoted arguments.
function(packaged_files variable)
  set(files "")
  foreach(file ${linux_package_files})
    string(APPEND files " [==[${file}]==]")
  endforeach()
  set(${variable} "${files}" PARENT_SCOPE)
endfunction()
packaged_files(quoted_files)

find_program(RPMBUILD rpmbuild)
if(NOT RPM_ARCHITECTURE)
  leave_out("the RPM" "no RPM name is known for ${DEBIAN_ARCHITECTURE}")
elseif(NOT RPMBUILD)
  leave_out("the RPM" "no rpmbuild; Debian: rpm")
else()
  # The changelog's date as RPM writes it: "Wed Dec 16 2026".
  string(REGEX REPLACE "^([A-Za-z]+), ([0-9]+) ([A-Za-z]+) ([0-9]+) .*$" "\\1 \\3 \\2 \\4"
         RPM_CHANGELOG_DATE "${RELEASE_CHANGELOG_DATE}")
  set(RPM_SUMMARY "${PACKAGE_SUMMARY}")
  set(RPM_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
  set(recipe ${CMAKE_BINARY_DIR}/rpm/${CPACK_PACKAGE_NAME}.recipe)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/rpm/ostrel-marrick.recipe ${recipe} @ONLY)
  string(APPEND linux_package_commands "execute_process(COMMAND [==[${PROJECT_SOURCE_DIR}/packaging/rpm/make_rpm.sh]==]
  [==[${recipe}]==] ${RPM_ARCHITECTURE} [==[${DIST_DIR}]==]${quoted_files}
  COMMAND_ERROR_IS_FATAL ANY)\n")
endif()

# makepkg, with bsdtar and zstd, which it packs with; unshare, which gives it
# the same folder whoever builds (arch/make_pkg.sh), where the system lets
# any user make a user namespace.
find_program(MAKEPKG makepkg)
find_program(BSDTAR bsdtar)
find_program(ZSTD zstd)
find_program(UNSHARE unshare)
set(user_namespaces FALSE)
if(UNSHARE)
  execute_process(COMMAND ${UNSHARE} --user --map-root-user --mount true
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(status EQUAL 0)
    set(user_namespaces TRUE)
  endif()
endif()
if(NOT ARCH_ARCHITECTURE)
  # Not a lack of this machine's: there is no such package to make.
  message(STATUS "No Arch Linux package for ${DEBIAN_ARCHITECTURE}: Arch Linux has no port for it")
elseif(NOT MAKEPKG)
  leave_out("the Arch Linux package" "no makepkg; Debian: makepkg")
elseif(NOT BSDTAR OR NOT ZSTD)
  leave_out("the Arch Linux package" "no bsdtar or zstd, which makepkg packs with; Debian: libarchive-tools, zstd")
elseif(NOT user_namespaces)
  leave_out("the Arch Linux package"
            "unshare cannot make a user namespace here, in which makepkg runs in one folder for any builder")
else()
  set(ARCH_SUMMARY "${PACKAGE_SUMMARY}")
  set(pkgbuild ${CMAKE_BINARY_DIR}/arch/PKGBUILD)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/arch/PKGBUILD ${pkgbuild} @ONLY)
  string(APPEND linux_package_commands "execute_process(COMMAND [==[${PROJECT_SOURCE_DIR}/packaging/arch/make_pkg.sh]==]
  [==[${pkgbuild}]==] ${ARCH_ARCHITECTURE} [==[${DIST_DIR}]==]${quoted_files}
  COMMAND_ERROR_IS_FATAL ANY)\n")
endif()
set(LINUX_PACKAGES_SCRIPT ${CMAKE_BINARY_DIR}/linux_packages.cmake)
file(GENERATE OUTPUT ${LINUX_PACKAGES_SCRIPT}
     CONTENT "# Written by configure (packaging/rpm_arch.cmake): makes this machine's RPM and
# Arch Linux package in dist/. Run by the target dist, under SOURCE_DATE_EPOCH.
${linux_package_commands}")
