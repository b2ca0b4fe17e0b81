#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# Makes the RPM of one machine's tools with rpmbuild: its recipe (as
# packaging/rpm_arch.cmake filled it in) packs the files given, which are copied
# into a work folder as its sources, for the machine named (rpmbuild
# --target), into <output dir>. The package is the same for every builder
# and folder under SOURCE_DATE_EPOCH (which packaging/pinned.sh sets): the
# recipe pins every time stamp and the build host's name, and rpmbuild
# records none of its folders.
# Usage: make_rpm.sh <recipe> <RPM's name of the machine> <output dir> <file>...
set -euo pipefail
recipe="$1" arch="$2" output="$3"
shift 3
: "${SOURCE_DATE_EPOCH:?make_rpm.sh runs under SOURCE_DATE_EPOCH}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/sources" "$work/top" "$work/rpms" "$work/tmp"
cp "$@" "$work/sources/"
# Nothing of the builder's own rpm macros (~/.rpmmacros) or language.
env -i PATH="/usr/bin:/bin:/usr/sbin:/sbin" HOME="$work" SOURCE_DATE_EPOCH="$SOURCE_DATE_EPOCH" \
  LC_ALL=C TZ=UTC0 TMPDIR="$work/tmp" \
  rpmbuild -bb --quiet --target "$arch-linux" \
    --define "_topdir $work/top" --define "_sourcedir $work/sources" \
    --define "_rpmdir $work/rpms" --define "_build_name_fmt %%{NAME}-%%{VERSION}-%%{RELEASE}.%%{ARCH}.rpm" \
    --define "_tmppath $work/tmp" \
    "$recipe" >"$work/rpmbuild.log" 2>&1 || { cat "$work/rpmbuild.log" >&2; exit 1; }
mkdir -p "$output"
cp "$work"/rpms/*.rpm "$output/"
