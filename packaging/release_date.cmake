# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# The release date (RELEASE_DATE, CMakeLists.txt) in the other forms that ship,
# as release_date.py works them out: RELEASE_EPOCH, its midnight UTC in
# seconds since 1970, the packages' time stamp and the instant that a
# release's banners show (banner_clock shows it at UTC+01:00: 01:00:00 on the
# release date); and RELEASE_CHANGELOG_DATE, that instant as the Debian
# changelog writes it. Without Python neither is known, and what takes them
# (the packages, the release-dated test program) is left out where it is made.
# The host's build writes RELEASE_EPOCH into release_epoch in its folder,
# where scripts/build takes it as SOURCE_DATE_EPOCH.
set(RELEASE_EPOCH)
set(RELEASE_CHANGELOG_DATE)
if(Python3_Interpreter_FOUND)
  execute_process(COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/release_date.py ${RELEASE_DATE}
                  OUTPUT_VARIABLE forms ERROR_VARIABLE error RESULT_VARIABLE status
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${error}")
  endif()
  string(REPLACE "\n" ";" forms "${forms}")
  list(GET forms 0 RELEASE_EPOCH)
  list(GET forms 1 RELEASE_CHANGELOG_DATE)
  if(NOT CMAKE_CROSSCOMPILING)
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/release_epoch CONTENT "${RELEASE_EPOCH}\n")
  endif()
endif()
