#!/bin/sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# Runs a command (cpack) so that what it makes is the same for every builder:
# under umask 022, as cpack makes the packages' folders with the umask; with
# TZ=UTC0, as zip entry times are local times; and with SOURCE_DATE_EPOCH,
# which cpack takes for every time stamp, set to <default epoch> when unset.
# Usage: pinned.sh <default epoch> <command> [<argument>...]
set -e
umask 022
SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$1}"
TZ=UTC0
export SOURCE_DATE_EPOCH TZ
shift
exec "$@"
