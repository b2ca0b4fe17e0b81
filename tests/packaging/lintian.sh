#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# The Debian package of each architecture meets Debian's standard: lintian,
# at every level down to pedantic and experimental, reports nothing, and the
# one override, for static linking, is used and holds nothing else. The
# fields and files Debian asks for are there.
# Usage: lintian.sh <dist dir> <architecture>...
set -euo pipefail
dist="$1"
shift
fail() { echo "FAIL: $*"; exit 1; }

debs=()
for architecture in "$@"; do
  deb="$(ls "$dist"/ostrel-marrick_*_"$architecture".deb)" || fail "no package for $architecture"
  echo "$(basename "$deb")"
  debs+=("$deb")
done

# lintian looks at all the packages in one run, as its start costs more than
# a package; it names each by the package's name, which every architecture's
# shares.
levels=error,warning,info,pedantic,experimental
tags="$(lintian --pedantic --display-info --display-experimental --fail-on "$levels" "${debs[@]}")" ||
  fail "lintian: $tags"
[ -z "$tags" ] || fail "lintian reports: $tags"
# Overridden tags are shown (and count as errors for the status) with
# --show-overrides: each package's two, and nothing else.
overridden="$(lintian --show-overrides "${debs[@]}" | grep '^O: ' | sort || true)"
want="$(for deb in "${debs[@]}"; do
          echo "O: ostrel-marrick: statically-linked-binary [usr/bin/marrick]"
          echo "O: ostrel-marrick: statically-linked-binary [usr/bin/ostrel]"
        done | sort)"
[ "$overridden" = "$want" ] || fail "overridden: $overridden"

architectures=("$@")
for i in "${!debs[@]}"; do
  deb="${debs[i]}" architecture="${architectures[i]}"
  fields="$(dpkg-deb -f "$deb" Maintainer Section Priority Architecture)"
  grep -qx "Architecture: $architecture" <<<"$fields" || fail "Architecture: $fields"
  grep -qE '^Maintainer: [^<]+ <[^@ ]+@[^@ ]+>$' <<<"$fields" || fail "Maintainer: $fields"
  grep -qE '^Section: [a-z]+$' <<<"$fields" || fail "Section: $fields"
  grep -qx 'Priority: optional' <<<"$fields" || fail "Priority: $fields"
  files="$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort | tr '\n' ' ')"
  want="./usr/bin/marrick ./usr/bin/ostrel ./usr/share/doc/ostrel-marrick/changelog.gz \
./usr/share/doc/ostrel-marrick/copyright ./usr/share/lintian/overrides/ostrel-marrick \
./usr/share/man/man1/marrick.1.gz ./usr/share/man/man1/ostrel.1.gz "
  [ "$files" = "$want" ] || fail "the package holds: $files"
  # The override gives its reason.
  dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/lintian/overrides/ostrel-marrick |
    grep -q '^# .*linked statically on purpose' || fail "the override gives no reason"
done
