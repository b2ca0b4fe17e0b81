# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# The release date (RELEASE_DATE, CMakeLists.txt) in the other forms that ship:
# RELEASE_EPOCH, its midnight UTC in seconds since 1970, the packages' time
# stamp and the instant that a release's banners show (banner_clock shows it at
# UTC+01:00: 01:00:00 on the release date); and RELEASE_CHANGELOG_DATE, that
# instant as the Debian changelog writes it. The days are counted by the civil
# calendar's rule, in years that begin in March, so that the leap day is a
# year's last; string(TIMESTAMP), which writes the time of SOURCE_DATE_EPOCH,
# gives the date back to check it and writes the changelog's form.
# The host's build writes RELEASE_EPOCH into release_epoch in its folder,
# where scripts/build takes it as SOURCE_DATE_EPOCH.
if(NOT RELEASE_DATE MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
  message(FATAL_ERROR "RELEASE_DATE is ${RELEASE_DATE}, not YYYY-MM-DD")
endif()
math(EXPR year "1${CMAKE_MATCH_1} - 10000")
math(EXPR month "1${CMAKE_MATCH_2} - 100")
math(EXPR day "1${CMAKE_MATCH_3} - 100")
set(march_year ${year})
set(march_month ${month})
if(month LESS_EQUAL 2)
  math(EXPR march_year "${year} - 1")
  math(EXPR march_month "${month} + 12")
endif()
# 719468 days lie between 1 March of the year 0 and 1 January 1970.
math(EXPR days "365 * ${march_year} + ${march_year} / 4 - ${march_year} / 100 + ${march_year} / 400")
math(EXPR days "${days} + (153 * (${march_month} - 3) + 2) / 5 + ${day} - 1 - 719468")
math(EXPR RELEASE_EPOCH "${days} * 86400")
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(builder_epoch "$ENV{SOURCE_DATE_EPOCH}")
endif()
set(ENV{SOURCE_DATE_EPOCH} ${RELEASE_EPOCH})
string(TIMESTAMP written "%Y-%m-%d" UTC)
string(TIMESTAMP RELEASE_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
if(DEFINED builder_epoch)
  set(ENV{SOURCE_DATE_EPOCH} "${builder_epoch}")
else()
  unset(ENV{SOURCE_DATE_EPOCH})
endif()
if(NOT written STREQUAL RELEASE_DATE)
  message(FATAL_ERROR "RELEASE_DATE ${RELEASE_DATE} is not a day of the calendar")
endif()
if(NOT CMAKE_CROSSCOMPILING)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/release_epoch CONTENT "${RELEASE_EPOCH}\n")
endif()
