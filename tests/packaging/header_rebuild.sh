#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# A header, changed alone, rebuilds every deliverable: the native tools, those
# for every other Linux machine, the Windows and DOS programs and the browser's
# modules; so does a change of a build file that every program reads. Tried
# on a copy of the sources with two new headers: one that the platform files
# include, and one that the translator's config.h includes, so that only the
# translator's sources read it and the programs take it through the library. The copy is built in a folder of its own, where each program is
# where it is in the given build.
# Usage: header_rebuild.sh <source dir> <build dir> <program in it>...
set -euo pipefail
root="$1" build="$2"
shift 2
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
[ "$#" -gt 0 ] || fail "no programs given"

# What a build without the tests reads.
mkdir "$work/src"
cp -R "$root"/{CMakeLists.txt,LICENSE,README.md,cmake,man,packaging,platform,targets,translator} "$work/src/"
for header in platform/probe.h translator/probe.h; do
  echo "// A header of the test." > "$work/src/$header"
done
for layer in posix win32 dos browser; do
  sed -i '1i #include "probe.h"' "$work/src/platform/$layer.cpp"
done
sed -i 's|^#include <stdint.h>$|&\n#include "probe.h"|' "$work/src/translator/config.h"
grep -q '"probe.h"' "$work/src/translator/config.h" || fail "config.h includes no <stdint.h>"
cmake -S "$work/src" -B "$work/build" -DBUILD_TESTING=OFF -DREQUIRE_ALL=ON >/dev/null
cmake --build "$work/build" -j "$(nproc)" >/dev/null

# changed <file>: each program was rebuilt after the file changed.
failed=0
changed() {
  cmake --build "$work/build" -j "$(nproc)" >/dev/null
  for program in "${@:2}"; do
    if [ -z "$(find "$work/build/$program" -newer "$work/src/$1")" ]; then
      echo "FAIL: $program was not rebuilt after $1 changed"
      failed=1
    fi
  done
}
for header in platform/probe.h translator/probe.h; do
  echo "// A header of the test, changed." > "$work/src/$header"
  changed "$header" "${@#"$build"/}"
done
# So does a build file that changes how the translator is compiled: each
# sub-build reads it, and must be run again.
echo "target_compile_definitions(translator PRIVATE TRANSLATOR_PROBE=1)" \
  >> "$work/src/translator/CMakeLists.txt"
changed translator/CMakeLists.txt "${@#"$build"/}"
[ "$failed" = 0 ] || exit 1
