// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Pellam
// The system calls of the POSIX layer (posix.cpp), in one table. The programs
// call through a constant table, which the compiler turns into the direct
// calls and leaves out of the program. The tests of the layer build it with
// POSIX_CALLS_REPLACEABLE, where the table is a variable whose entries a test
// replaces, to make a call fail or be interrupted as the system does only
// now and then.
#ifndef PLATFORM_POSIX_CALLS_H
#define PLATFORM_POSIX_CALLS_H

#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>

struct PosixCalls {
    int (*open)(const char* name, int flags, ...);
    int (*fstat)(int descriptor, struct stat* status);
    int (*close)(int descriptor);
    off_t (*lseek)(int descriptor, off_t offset, int whence);
    ssize_t (*pread)(int descriptor, void* buffer, size_t size, off_t position);
    ssize_t (*read)(int descriptor, void* buffer, size_t size);
    ssize_t (*write)(int descriptor, const void* bytes, size_t size);
    int (*poll)(struct pollfd* descriptors, nfds_t count, int timeout);
    int (*isatty)(int descriptor);
};

#if defined(POSIX_CALLS_REPLACEABLE)
extern PosixCalls posix_calls;
#endif

#endif
