#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# Everything that shows the release date shows the one that CMakeLists.txt
# sets: the man pages' date, the date of the Debian changelog's entry, the
# time stamp of every entry of the packages in dist/ (its midnight UTC; when
# the build ran under SOURCE_DATE_EPOCH, the packages have that instead), and
# the banner of a program built as scripts/build builds the release, under the
# SOURCE_DATE_EPOCH that configure wrote into release_epoch: that midnight,
# which the banner shows at UTC+01:00.
# Usage: release_date.sh <release date, YYYY-MM-DD> <build dir> <dist dir>
#                        <ostrel built under release_epoch>
set -euo pipefail
date="$1" build="$2" dist="$3" release_ostrel="$4"
fail() { echo "FAIL: $*"; exit 1; }
export LC_ALL=C TZ=UTC0
epoch="$(date -d "$date" +%s)" || fail "'$date' is not a date"

[ "$(cat "$build/release_epoch")" = "$epoch" ] ||
  fail "release_epoch holds '$(cat "$build/release_epoch")', not $epoch, the release date's midnight UTC"
shown="$(date -d "@$((epoch + 3600))" '+%b %e %Y %T') GMT+01:00"
banner="$("$release_ostrel" | sed -n 3p)" || true
[ "${banner#* Build Date:}" = "$shown" ] ||
  fail "a program built under release_epoch says '$banner', not '... Build Date:$shown'"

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
# An RPM's files and build time; its changelog's date, which rpm keeps as
# that day's noon UTC.
for rpm in "$dist"/*.rpm; do
  times="$(rpm -qp --qf '[%{FILEMTIMES}\n]%{BUILDTIME}\n' "$rpm" | sort -u)"
  [ "$times" = "$stamp" ] || fail "$(basename "$rpm"): its files and build are dated $times"
  [ "$(rpm -qp --qf '%{CHANGELOGTIME}' "$rpm")" = "$((epoch + 43200))" ] ||
    fail "$(basename "$rpm"): the changelog is dated $(rpm -qp --qf '%{CHANGELOGTIME:date}' "$rpm")"
done
# An Arch Linux package's files, as its .MTREE records them, and its build.
for package in "$dist"/*.pkg.tar.zst; do
  times="$({ bsdtar -xOf "$package" .MTREE | zcat | grep -o ' time=[0-9]*' | sed 's/ time=//'
             bsdtar -tvf "$package" >/dev/null
             bsdtar -xOf "$package" .PKGINFO .BUILDINFO | sed -n 's/^builddate = //p'; } | sort -u)"
  [ "$times" = "$stamp" ] || fail "$(basename "$package"): its files and build are dated $times"
done
for zip in "$dist"/*.zip; do
  times="$(unzip -Z -T "$zip" | awk '/^[-d]/ {print $7}' | sort -u)"
  [ "$times" = "$zip_time" ] || fail "$(basename "$zip"): its files are dated $times"
done
