#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# An edit of the licence, of a notice or of a man page reaches every download
# that carries it with one `cmake --build` and the target dist, as
# scripts/build runs them: on a copy of the sources, built whole in a folder
# of its own by Ninja, one edit at a time, each followed by the build and a
# look into every download of dist/:
# - a line added to LICENSE: each Debian package's copyright file (the
#   library's packages' too), each tar.gz's LICENSE, each zip's LICENSE.TXT
#   and the browser page;
# - a line added to musl's notice (packaging/notices/musl.txt): each Debian
#   package's copyright file and each tar.gz's NOTICES;
# - a line added to the Windows programs' notice (win32-dos.txt): the zip's
#   NOTICES.TXT; one added to the 64-bit ones' (win64.txt): the 64-bit
#   Windows zip's NOTICES.TXT;
# - a word added to the man pages' source (man/tool.1.in: the meaning of
#   status 4, which the page shows too): each Debian package's and tar.gz's
#   man pages and the browser page;
# - a line added to the plain-text page of ostrel (man/ostrel.1.txt): each
#   zip's OSTREL.TXT.
# Usage: text_rebuild.sh <source dir>
set -euo pipefail
root="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# What a build without the tests reads.
src="$work/src" build="$work/build"
mkdir "$src"
cp -R "$root"/{CMakeLists.txt,LICENSE,README.md,cmake,library,man,packaging,platform,pyproject.toml,python,setup.py,targets,translator} "$src/"
cmake -S "$src" -B "$build" -G Ninja -DBUILD_TESTING=OFF -DREQUIRE_ALL=ON \
  "-DPython3_EXECUTABLE=${Python3_EXECUTABLE:?the python3 of the build under test}" >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
cmake --build "$build" --target dist >/dev/null

dist="$build/dist"
failed=0
# edited <text>: the text was added by the last edit; the build and dist/
# are made again, and each download unpacked into $work/<its name>/.
edited() {
  edit="$1"
  grep -rqF -- "$edit" "$src" || fail "the edit that adds \"$edit\" found nothing to edit"
  cmake --build "$build" -j "$(nproc)" >/dev/null
  cmake --build "$build" --target dist >/dev/null
  rm -rf "$work/unpacked"
  mkdir "$work/unpacked"
  debs=() bundles=() library_copyrights=()
  for deb in "$dist"/ostrel-marrick_*.deb; do
    debs+=("$work/unpacked/$(basename "$deb")")
    dpkg-deb -x "$deb" "${debs[-1]}"
    for page in "${debs[-1]}"/usr/share/man/man1/*.1.gz; do gunzip "$page"; done
  done
  # The library's packages: each one's copyright file.
  for deb in "$dist"/libostrelmarrick*.deb; do
    name="$(basename "$deb")"
    dpkg-deb -x "$deb" "$work/unpacked/$name"
    library_copyrights+=("$work/unpacked/$name/usr/share/doc/${name%%_*}/copyright")
  done
  for bundle in "$dist"/*.tar.gz; do
    # Each unpacks into a folder named as its file.
    mkdir "$work/unpacked/$(basename "$bundle")"
    tar -xzf "$bundle" -C "$work/unpacked/$(basename "$bundle")"
    bundles+=("$work/unpacked/$(basename "$bundle")/$(basename "$bundle" .tar.gz)")
  done
  [ "${#debs[@]}" -gt 0 ] && [ "${#bundles[@]}" = "${#debs[@]}" ] ||
    fail "dist/ holds ${#debs[@]} Debian packages and ${#bundles[@]} tar.gz files"
  zip="$work/unpacked/zip"
  mkdir "$zip"
  (cd "$zip" && unzip -q "$dist"/*-win32-dos.zip)
  zip64="$work/unpacked/zip-win64"
  mkdir "$zip64"
  (cd "$zip64" && unzip -q "$dist"/*-win64.zip)
  page="$(echo "$dist"/*-browser.html)"
}
# holds <what> <file>...: each file holds the text of the last edit.
holds() {
  local what="$1" file
  shift
  [ "$#" -gt 0 ] || fail "no $what in dist/"
  for file in "$@"; do
    if ! grep -qF -- "$edit" "$file"; then
      echo "FAIL: after the edit, ${file#"$work/unpacked/"} ($what) lacks \"$edit\""
      failed=1
    fi
  done
}

echo "A line of the licence that the test adds." >>"$src/LICENSE"
edited "A line of the licence that the test adds."
holds "the copyright files" "${debs[@]/%//usr/share/doc/ostrel-marrick/copyright}"
holds "the library packages' copyright files" "${library_copyrights[@]}"
holds "the LICENSE files" "${bundles[@]/%//LICENSE}"
holds "the zip's licence" "$zip"/*/LICENSE.TXT
holds "the 64-bit Windows zip's licence" "$zip64"/*/LICENSE.TXT
holds "the browser page" "$page"

echo "A line of musl's notice that the test adds." >>"$src/packaging/notices/musl.txt"
edited "A line of musl's notice that the test adds."
holds "the copyright files" "${debs[@]/%//usr/share/doc/ostrel-marrick/copyright}"
holds "the NOTICES files" "${bundles[@]/%//NOTICES}"

echo "A line of the Windows programs' notice that the test adds." \
  >>"$src/packaging/notices/win32-dos.txt"
edited "A line of the Windows programs' notice that the test adds."
holds "the zip's notices" "$zip"/*/NOTICES.TXT

echo "A line of the 64-bit Windows programs' notice that the test adds." \
  >>"$src/packaging/notices/win64.txt"
edited "A line of the 64-bit Windows programs' notice that the test adds."
holds "the 64-bit Windows zip's notices" "$zip64"/*/NOTICES.TXT

sed -i 's/^The file holds fewer than 64 bytes:$/The file holds fewer than 64 bytes (an edit of the test):/' \
  "$src/man/tool.1.in"
edited "fewer than 64 bytes (an edit of the test)"
holds "the man pages" "${debs[@]/%//usr/share/man/man1/ostrel.1}" \
  "${debs[@]/%//usr/share/man/man1/marrick.1}" "${bundles[@]/%//ostrel.1}" \
  "${bundles[@]/%//marrick.1}"
holds "the browser page" "$page"

echo "A line of the plain-text page that the test adds." >>"$src/man/ostrel.1.txt"
edited "A line of the plain-text page that the test adds."
holds "the zip's page" "$zip"/*/OSTREL.TXT
holds "the 64-bit Windows zip's page" "$zip64"/*/OSTREL.TXT
[ "$failed" = 0 ] || exit 1
