#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# A header, changed alone, rebuilds every deliverable: the native tools, those
# for every other Linux machine, the Windows and DOS programs and the browser's
# modules; so does a change of a build file that every program reads. Tried
# on a copy of the sources with two new headers: one that the platform files
# include, and one that the translator's config.h includes, so that only the
# translator's sources read it and the programs take it through the library.
# The copy is built by Ninja in a folder of its own, where each program is
# where it is in the given build.
# Then the sub-builds' own bookkeeping (targets/sub_build.cmake): a build
# after a whole one has nothing to do; and a setting that sub-builds take
# (Musl_ROOT, the folder of an unpacked musl, from the environment as
# scripts/build gives it), changed to a copy of that folder, configures them
# again: the programs linked with a musl from there are linked anew, with the
# copy's start files and libc.a, and the programs of the other sub-builds are
# left as they are.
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
cp -R "$root"/{CMakeLists.txt,LICENSE,README.md,cmake,library,man,packaging,platform,pyproject.toml,python,setup.py,targets,translator} "$work/src/"
for header in platform/probe.h translator/probe.h; do
  echo "// A header of the test." > "$work/src/$header"
done
for layer in posix win32 dos browser; do
  sed -i '1i #include "probe.h"' "$work/src/platform/$layer.cpp"
done
sed -i 's|^#include <stdint.h>$|&\n#include "probe.h"|' "$work/src/translator/config.h"
grep -q '"probe.h"' "$work/src/translator/config.h" || fail "config.h includes no <stdint.h>"
[ -n "${Musl_ROOT:-}" ] && [ -d "$Musl_ROOT/usr/lib" ] ||
  fail "no unpacked musl in Musl_ROOT ('${Musl_ROOT:-}'), as scripts/build gives the build (tests/packaging/CMakeLists.txt passes it on)"
cmake -S "$work/src" -B "$work/build" -G Ninja -DBUILD_TESTING=OFF -DREQUIRE_ALL=ON \
  "-DPython3_EXECUTABLE=${Python3_EXECUTABLE:?the python3 of the build under test}" >/dev/null
cmake --build "$work/build" -j "$(nproc)" >/dev/null

# nothing_to_do <when>: a build now would run no command.
nothing_to_do() {
  local planned
  planned="$(ninja -C "$work/build" -n)"
  if [ "$(tail -n 1 <<<"$planned")" != "ninja: no work to do." ]; then
    echo "FAIL: a build $1 would still run:"
    echo "$planned"
    exit 1
  fi
}
nothing_to_do "after a whole build"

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

# Musl_ROOT changed to a copy of its folder. The sub-builds whose depfile
# names a file of that folder (<processor>-linux.d) link from it.
# read_files <depfile>: the files it names, a line each, spaces unescaped.
read_files() { sed -e 's/ \\$//' -e 's/^ *//' -e 's/\\ / /g' "$1"; }
# reads_root <depfile> <folder>: the depfile names a file of the folder. (grep
# reads all it is given: one that stopped at the first match would end sed by
# SIGPIPE, which pipefail takes for a failure.)
reads_root() { read_files "$1" | grep -F "$2/" >/dev/null; }
old_root="${Musl_ROOT%/}"
from_root=()
for depfile in "$work/build/cross/"*.d; do
  if reads_root "$depfile" "$old_root"; then from_root+=("$depfile"); fi
done
[ "${#from_root[@]}" -gt 0 ] || fail "no sub-build reads a file of Musl_ROOT ($old_root)"
new_root="$work/other musl"
cp -R "$old_root" "$new_root"
touch "$work/before-root"
cmake -DMusl_ROOT="$new_root" "$work/build" >/dev/null
cmake --build "$work/build" -j "$(nproc)" >/dev/null
for depfile in "${from_root[@]}"; do
  processor="$(basename "$depfile" -linux.d)"
  for file in crt1.o libc.a; do
    read_files "$depfile" | awk -v root="$new_root/usr/lib/" -v file="/$file" '
      index($0, root) == 1 && substr($0, length($0) - length(file) + 1) == file { found = 1 }
      END { exit !found }' ||
      fail "$(basename "$depfile"): the sub-build links no $file of the new Musl_ROOT"
  done
  ! reads_root "$depfile" "$old_root" ||
    fail "$(basename "$depfile"): the sub-build still reads a file of the old Musl_ROOT"
  for program in "$work/build/$processor"/{ostrel,marrick}; do
    [ -n "$(find "$program" -newer "$work/before-root")" ] ||
      fail "$program was not linked again after Musl_ROOT changed"
  done
done
for program in "${@#"$build"/}"; do
  case "$program" in
    win32/*|win64/*|dos/*|browser/*)
      [ -z "$(find "$work/build/$program" -newer "$work/before-root")" ] ||
        fail "$program was built again, though its sub-build takes no musl" ;;
  esac
done
nothing_to_do "after Musl_ROOT changed and the build that followed"
