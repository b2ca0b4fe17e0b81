#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# scripts/build as it builds the release, run from a copy of the scripts with
# a cmake of the test's own first on PATH, which records what it is asked
# and the SOURCE_DATE_EPOCH in its environment (and dpkg's answers that find
# every package and machine there, and musl unpacked, so that nothing is
# installed): every build and the packages' target see the instant that
# configure wrote into release_epoch, or the builder's own SOURCE_DATE_EPOCH
# where one is set; and dist/ is the build's.
# Usage: build_script.sh <source dir>
set -euo pipefail
root="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

tree="$work/tree" build="$work/build" bin="$work/bin"
mkdir -p "$tree/scripts" "$tree/targets" "$bin"
cp "$root/scripts/build" "$root/scripts/lib.sh" "$tree/scripts/"
cp "$root/targets/linux_architectures.txt" "$tree/targets/"
machines="$(grep -v '^#' "$tree/targets/linux_architectures.txt" | awk '{print $2}')"
cat >"$bin/dpkg-query" <<'EOF'
#!/bin/sh
printf 'install ok installed'
EOF
cat >"$bin/dpkg" <<EOF
#!/bin/sh
if [ "\$1" = --print-foreign-architectures ]; then printf '%s\n' $(echo $machines); exit 0; fi
exec /usr/bin/dpkg "\$@"
EOF
# Musl that only Debian 13 has, as if fetched before.
grep -v '^#' "$tree/targets/linux_architectures.txt" | awk '$4 ~ /@trixie$/ {sub(/@trixie$/, "", $4); print $4}' |
  while read -r library; do
    mkdir -p "$build/musl/usr/lib/$library"
    touch "$build/musl/usr/lib/$library/libc.a"
  done
release=1262304000
cat >"$bin/cmake" <<EOF
#!/bin/sh
# What it is asked, after the SOURCE_DATE_EPOCH it sees; configure writes
# release_epoch, the packages' target fills dist/.
echo "\${SOURCE_DATE_EPOCH-unset} \$*" >>"$work/calls"
previous=
for argument; do
  if [ "\$previous" = -B ]; then mkdir -p "\$argument" && echo $release >"\$argument/release_epoch"; fi
  if [ "\$previous" = --target ] && [ "\$argument" = dist ]; then
    mkdir -p "$build/dist" && echo package >"$build/dist/package"
  fi
  previous="\$argument"
done
EOF
chmod +x "$bin"/*

# run <SOURCE_DATE_EPOCH or "unset"> <the instant the builds must see>
run() {
  rm -f "$work/calls"
  if [ "$1" = unset ]; then
    env -u SOURCE_DATE_EPOCH PATH="$bin:$PATH" BUILD_DIR="$build" "$tree/scripts/build" >"$work/out" 2>&1 ||
      fail "scripts/build ended with $?: $(cat "$work/out")"
  else
    env SOURCE_DATE_EPOCH="$1" PATH="$bin:$PATH" BUILD_DIR="$build" "$tree/scripts/build" >"$work/out" 2>&1 ||
      fail "scripts/build ended with $?: $(cat "$work/out")"
  fi
  grep -q -- "-S $tree -B $build " "$work/calls" || fail "scripts/build configured no build: $(cat "$work/calls")"
  builds="$(grep -- "--build $build" "$work/calls")" || fail "scripts/build built nothing: $(cat "$work/calls")"
  grep -q -- "--target dist" <<<"$builds" || fail "scripts/build made no packages: $(cat "$work/calls")"
  while read -r seen _; do
    [ "$seen" = "$2" ] || fail "with SOURCE_DATE_EPOCH $1, scripts/build builds under SOURCE_DATE_EPOCH $seen, not $2: $builds"
  done <<<"$builds"
  [ "$(cat "$tree/dist/package" 2>/dev/null)" = package ] || fail "dist/ is not the build's dist/"
}
run unset "$release"
run 1700000000 1700000000
