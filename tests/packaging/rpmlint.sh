#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# The RPM of each machine passes rpmlint: with the project's configuration
# (packaging/rpm/rpmlint.toml) and its filters (packaging/rpm/
# ostrel-marrick.rpmlintrc), rpmlint reports no error and no warning; without
# the filters, what it reports is exactly what they filter, each filter used
# for every package.
# Usage: rpmlint.sh <dist dir> <source dir> <version> <RPM's name of a machine>...
set -euo pipefail
export LC_ALL=C
dist="$1" source="$2" version="$3"
shift 3
fail() { echo "FAIL: $*"; exit 1; }
command -v rpmlint >/dev/null || fail "no rpmlint here (Debian: rpmlint)"
config="$source/packaging/rpm/rpmlint.toml"
filters="$source/packaging/rpm/ostrel-marrick.rpmlintrc"
rpms=()
for arch in "$@"; do
  rpm="$dist/ostrel-marrick-$version-1.$arch.rpm"
  [ -f "$rpm" ] || fail "no $(basename "$rpm")"
  rpms+=("$rpm")
done
# rpmlint's own settings only, not the user's (~/.config/rpmlint).
export XDG_CONFIG_HOME="$(mktemp -d)"
trap 'rm -rf "$XDG_CONFIG_HOME"' EXIT

report="$(rpmlint -c "$config" -r "$filters" "${rpms[@]}" 2>&1)" || fail "rpmlint: $report"
grep -qE '[0-9]+ packages and 0 specfiles checked; 0 errors, 0 warnings, 0 badness' <<<"$report" ||
  fail "rpmlint: $report"
echo "ok   rpmlint: nothing reported for ${#rpms[@]} packages"

# What the filters hide: each one's pattern matches some of what rpmlint
# reports of every package, and every report matches one.
reported="$(rpmlint -c "$config" "${rpms[@]}" 2>&1 | grep -E '^ostrel-marrick\.[^ ]+: [EW]: ' || true)"
mapfile -t patterns < <(sed -n 's/^addFilter("\(.*\)")$/\1/p' "$filters")
[ "${#patterns[@]}" -gt 0 ] || fail "no filter in $filters"
for arch in "$@"; do
  mine="$(grep -F "ostrel-marrick.$arch: " <<<"$reported" || true)"
  for pattern in "${patterns[@]}"; do
    grep -qE -- "$pattern" <<<"$mine" || fail "$arch: the filter '$pattern' hides nothing"
  done
  while IFS= read -r line; do
    [ -n "$line" ] || continue
    hidden=0
    for pattern in "${patterns[@]}"; do
      if grep -qE -- "$pattern" <<<"$line"; then hidden=1; fi
    done
    [ "$hidden" = 1 ] || fail "reported and not filtered: $line"
  done <<<"$mine"
done
echo "ok   each filter is used for every package, and hides only what it names"
