#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# Everything that shows the release date shows the one that CMakeLists.txt
# sets: the man pages' date, the date of the Debian changelog's entry, and the
# time stamp of every entry of the packages in dist/ (its midnight UTC; when
# the build ran under SOURCE_DATE_EPOCH, the packages have that instead).
# Usage: release_date.sh <release date, YYYY-MM-DD> <build dir> <dist dir>
set -euo pipefail
date="$1" build="$2" dist="$3"
fail() { echo "FAIL: $*"; exit 1; }
export LC_ALL=C TZ=UTC0
epoch="$(date -d "$date" +%s)" || fail "'$date' is not a date"

for page in "$build"/man/*.1; do
  th="$(sed -n 's/^\.TH [^ ]* 1 "\([^"]*\)".*/\1/p' "$page")"
  [ "$th" = "$date" ] || fail "$(basename "$page") is dated '$th'"
done

stamp="${SOURCE_DATE_EPOCH:-$epoch}"
tar_time="$(date -d "@$stamp" '+%F %T')"
zip_time="$(date -d "@$stamp" '+%Y%m%d.%H%M%S')"
changelog_date="$(date -d "$date" -R)"
debs=("$dist"/*.deb)
[ -e "${debs[0]}" ] || fail "no Debian package in $dist"
for deb in "${debs[@]}"; do
  name="$(basename "$deb")"
  trailer="$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - --wildcards '*/changelog.gz' | zcat |
             sed -n 's/^ -- .*>  //p')"
  [ "$trailer" = "$changelog_date" ] || fail "$name: the changelog is dated '$trailer'"
  times="$(dpkg-deb --fsys-tarfile "$deb" | tar --full-time -tvf - | awk '{print $4, $5}' | sort -u)"
  [ "$times" = "$tar_time" ] || fail "$name: its files are dated $times"
done
for bundle in "$dist"/*.tar.gz; do
  times="$(tar --full-time -tvzf "$bundle" | awk '{print $4, $5}' | sort -u)"
  [ "$times" = "$tar_time" ] || fail "$(basename "$bundle"): its files are dated $times"
done
for zip in "$dist"/*.zip; do
  times="$(unzip -Z -T "$zip" | awk '/^[-d]/ {print $7}' | sort -u)"
  [ "$times" = "$zip_time" ] || fail "$(basename "$zip"): its files are dated $times"
done
