#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# A user's compiler launcher (CMAKE_CXX_COMPILER_LAUNCHER, as ccache is set)
# is kept: a build of the native tools alone, with a launcher of the test's
# own that records each command it runs, compiles every source of the
# programs through it, and their banner still shows the build instant at
# UTC+01:00 (banner_clock runs before it): that of SOURCE_DATE_EPOCH.
# Usage: launcher.sh <source dir>
set -euo pipefail
root="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cat >"$work/launcher" <<LAUNCHER
#!/bin/sh
printf '%s\n' "\$*" >>"$work/launched"
exec "\$@"
LAUNCHER
chmod +x "$work/launcher"
cmake -S "$root" -B "$work/build" -G Ninja -DNATIVE_ONLY=ON -DBUILD_TESTING=OFF \
  "-DCMAKE_CXX_COMPILER_LAUNCHER=$work/launcher" >/dev/null
SOURCE_DATE_EPOCH=1794069002 cmake --build "$work/build" --target ostrel marrick >/dev/null
for source in targets/tool_main.cpp platform/posix.cpp translator/translator.cpp; do
  grep -q -F -- "$root/$source" "$work/launched" ||
    fail "$source was not compiled through the user's launcher"
done
banner="$("$work/build/targets/ostrel" | sed -n 3p)" || true
[ "$banner" = "Linux Build Date:Nov  7 2026 17:30:02 GMT+01:00" ] ||
  fail "built through the user's launcher, ostrel's banner says '$banner'"
