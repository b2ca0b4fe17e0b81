#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# The build where binutils' objcopy is missing (every <triplet>-objcopy
# hidden, as bare_build.sh hides it, the compilers left): objcopy only takes
# the compilers' notes out of the Linux programs, so the native tools and
# those of every other Linux machine are still made; the DOS programs, whose
# flat image objcopy writes, are left out, for that reason. One other
# machine's programs are built so, to show that the sub-build needs it no
# more than configure does.
# (A musl unpacked apart comes as the build's own does, through Musl_ROOT.)
# Usage: without_objcopy.sh <source dir> <work dir>
set -euo pipefail
root="$1" work="$2"
fail() { echo "FAIL: $*"; exit 1; }
rm -rf "$work"
mkdir -p "$work"
bin="$(mktemp -d)"  # apart, as in bare_build.sh
trap 'rm -rf "$bin"' EXIT
for program in /usr/bin/*; do
  case "${program##*/}" in *objcopy*) ;; *) ln -s "$program" "$bin/" ;; esac
done
export PATH="$bin"
cmake -S "$root" -B "$work/build" -G Ninja -DBUILD_TESTING=OFF \
  "-DCMAKE_IGNORE_PATH=/usr/bin;/bin;/usr/sbin;/sbin;/usr/local/bin;/usr/local/sbin" \
  -DCMAKE_CXX_COMPILER="$bin/g++" >"$work/configure.log" 2>&1 ||
  fail "configure failed: $(cat "$work/configure.log")"
left_out="$(sed -n 's/^-- Left out: //p' "$work/configure.log")"
! grep "for Linux on" <<<"$left_out" | grep objcopy >/dev/null ||
  fail "without objcopy, configure leaves out Linux programs for want of it: $left_out"
grep -qxF "OSTREL.COM and MARRICK.COM for DOS (no objcopy, which writes the flat image of a .COM program; Debian: binutils)" <<<"$left_out" ||
  fail "configure does not leave the DOS programs out for want of objcopy: $left_out"
# The first other machine of the table, built.
processor="$(head -n 1 "$work/build/other_linux_machines.tsv" | cut -f 1)"
[ -n "$processor" ] || fail "the table names no other Linux machine"
cmake --build "$work/build" --target "$processor-linux" >"$work/build.log" 2>&1 ||
  fail "the programs for $processor failed to build: $(tail -n 30 "$work/build.log")"
for tool in ostrel marrick; do
  [ -x "$work/build/$processor/$tool" ] || fail "no $processor/$tool"
done
