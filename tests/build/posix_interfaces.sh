#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# The POSIX layer (platform/posix.cpp) depends on no one system: compiled as
# on a system that is not Linux (the compiler's Linux macros undefined), with
# the interfaces of POSIX.1-2008 alone, as targets/posix.cmake compiles it,
# it compiles, and every system header that it or a header of the project
# includes is one of the headers POSIX.1-2008 defines. A call or header that
# only Linux has needs a portable path beside it, which this compiles.
# Usage: posix_interfaces.sh <C++ compiler> <source dir>
set -euo pipefail
compiler="$1" root="$2"
fail() { echo "FAIL: $*"; exit 1; }

posix_headers=" aio.h arpa/inet.h assert.h complex.h cpio.h ctype.h dirent.h dlfcn.h errno.h
 fcntl.h fenv.h float.h fmtmsg.h fnmatch.h ftw.h glob.h grp.h iconv.h inttypes.h iso646.h
 langinfo.h libgen.h limits.h locale.h math.h monetary.h mqueue.h ndbm.h net/if.h netdb.h
 netinet/in.h netinet/tcp.h nl_types.h poll.h pthread.h pwd.h regex.h sched.h search.h
 semaphore.h setjmp.h signal.h spawn.h stdarg.h stdbool.h stddef.h stdint.h stdio.h stdlib.h
 string.h strings.h stropts.h sys/ipc.h sys/mman.h sys/msg.h sys/resource.h sys/select.h
 sys/sem.h sys/shm.h sys/socket.h sys/stat.h sys/statvfs.h sys/time.h sys/times.h sys/types.h
 sys/uio.h sys/un.h sys/utsname.h sys/wait.h syslog.h tar.h termios.h tgmath.h time.h trace.h
 ulimit.h unistd.h utime.h utmpx.h wchar.h wctype.h wordexp.h "
posix_headers="$(tr '\n' ' ' <<<"$posix_headers")"

# -H lists every header as it is included, its depth in dots.
tree="$("$compiler" -std=c++17 -fsyntax-only -H -U__linux__ -U__linux -Ulinux -U__gnu_linux__ \
          -U_GNU_SOURCE -D_POSIX_C_SOURCE=200809L -D_FILE_OFFSET_BITS=64 \
          "$root/platform/posix.cpp" 2>&1)" ||
  fail "it does not compile so: $(grep -v '^\.\|^Multiple include guards' <<<"$tree")"

# The headers included by the layer itself or by a header of the project
# (a line one dot deeper than a project file, or of depth one).
outside="$(awk -v root="$root/" '
  /^\.+ / {
    depth = length($1); path = substr($0, depth + 2)  # a path may hold a blank
    parent_ours = (depth == 1) || ours[depth - 1]
    ours[depth] = (index(path, root) == 1)
    if (parent_ours && !ours[depth]) print path
  }' <<<"$tree")"
[ -n "$outside" ] || fail "no system header seen: $tree"
bad=""
while read -r path; do
  # The header's name as included: the path from an include directory.
  name="$(sed -E 's#^.*/include/([^/]+-linux-[^/]+/)?##' <<<"$path")"
  echo "$name"
  case "$posix_headers" in
    *" $name "*) ;;
    *) bad="$bad $name" ;;
  esac
done <<<"$outside"
[ -z "$bad" ] || fail "headers that POSIX does not define:$bad"
