#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""The release date (RELEASE_DATE, CMakeLists.txt, as YYYY-MM-DD) in the other
forms that ship, for packaging/release_date.cmake: two lines, its midnight UTC
in seconds since 1970 (the packages' time stamp and the instant a release's
banners show), and that instant as the Debian changelog writes it.

Run as: release_date.py YYYY-MM-DD
"""
import datetime
import sys

if len(sys.argv) != 2:
    sys.exit("usage: release_date.py YYYY-MM-DD")
try:
    day = datetime.datetime.strptime(sys.argv[1], "%Y-%m-%d")
except ValueError:
    sys.exit(f"RELEASE_DATE {sys.argv[1]} is not a day of the calendar, as YYYY-MM-DD")
if day.strftime("%Y-%m-%d") != sys.argv[1]:
    sys.exit(f"RELEASE_DATE is {sys.argv[1]}, not YYYY-MM-DD")
midnight = day.replace(tzinfo=datetime.timezone.utc)
# The changelog's English names whatever the locale: strftime's %a and %b
# would follow it.
weekday = ("Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun")[midnight.weekday()]
month = ("Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov",
         "Dec")[midnight.month - 1]
print(int(midnight.timestamp()))
print(f"{weekday}, {midnight.day:02d} {month} {midnight.year} 00:00:00 +0000")
