// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Pellam
// A file read the POSIX way: opened read-only, read through the read-ahead
// cache with pread (read, for a pipe or FIFO). The POSIX layer (posix.cpp)
// reads the tools' image so, and the library (library/ostrelmarrick.cpp) an
// image it is given by its path.
#ifndef PLATFORM_POSIX_FILE_H
#define PLATFORM_POSIX_FILE_H

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "posix_calls.h"
#include "read_ahead.h"

struct PosixFile {
    int descriptor;
    BufferedFile file;
};

// Opens the named file read-only, its descriptor closed in any program that
// the process starts; false, with nothing left open, for a file that cannot
// be opened or is a directory. A file without a position (a pipe) is read in
// order.
inline bool posix_file_open(const PosixCalls& call, PosixFile& file, const char* name) {
    int opened;
    do opened = call.open(name, O_RDONLY | O_CLOEXEC);
    while (opened < 0 && errno == EINTR);
    if (opened < 0) return false;
    struct stat status;
    if (call.fstat(opened, &status) != 0 || S_ISDIR(status.st_mode)) {
        call.close(opened);
        return false;
    }
    file.descriptor = opened;
    // A regular file has positions; anything else is asked (a pipe has none).
    file.file.seekable = S_ISREG(status.st_mode) || call.lseek(opened, 0, SEEK_CUR) >= 0;
    return true;
}

// The fill of the read-ahead cache (read_ahead.h's FillFunction): an
// interrupted read is asked again.
inline int64_t posix_file_fill(const PosixCalls& call, PosixFile& file, int64_t position,
                               char* buffer, int64_t size) {
    ssize_t got;
    do {
        got = file.file.seekable
                  ? call.pread(file.descriptor, buffer, static_cast<size_t>(size), position)
                  : call.read(file.descriptor, buffer, static_cast<size_t>(size));
    } while (got < 0 && errno == EINTR);
    return got;
}

#endif
