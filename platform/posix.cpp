// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Pellam
// POSIX services: the file through pread (or read, for a pipe) with a
// read-ahead cache, the output through write.
#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include "platform.h"
#include "posix_calls.h"
#include "posix_file.h"

// ---- The context ----

// Every system call of the layer goes through this table (posix_calls.h).
#if defined(POSIX_CALLS_REPLACEABLE)
PosixCalls posix_calls =
#else
static const PosixCalls posix_calls =
#endif
    {open, fstat, close, lseek, pread, read, write, poll, isatty};

namespace {

const PosixCalls& call = posix_calls;

// Everything the services keep, their context: the file.
PosixFile posix;

PosixFile& self(void* context) { return *static_cast<PosixFile*>(context); }

// ---- The file ----

int64_t fill(void* context, int64_t position, char* buffer, int64_t size) {
    return posix_file_fill(call, self(context), position, buffer, size);
}

bool posix_open(void* context, const char* name) {
    return posix_file_open(call, self(context), name);
}

uint16_t posix_read(void* context, void* buffer, uint16_t count) {
    return buffered_read(self(context).file, fill, context, buffer, count);
}

bool posix_seek(void* context, int32_t offset, SeekOrigin origin) {
    return buffered_seek(self(context).file, offset, origin);
}

// ---- The output ----

// SIGPIPE keeps its default action, as for any filter: a closed pipe ends the
// run. Where the parent ignores SIGPIPE, EPIPE is an error like any other.
int32_t posix_drain(void*, const char* bytes, uint16_t size) {
    ssize_t written = call.write(STDOUT_FILENO, bytes, size);
    if (written > 0) return static_cast<int32_t>(written);
    if (written < 0 && errno == EINTR) return 0;
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        // A parent left the standard output non-blocking: wait until it can
        // take more. An output that has failed meanwhile fails the next write.
        pollfd output_ready = {STDOUT_FILENO, POLLOUT, 0};
        if (call.poll(&output_ready, 1, -1) < 0 && errno != EINTR) return -1;
        return 0;
    }
    return -1;
}

}  // namespace

// ---- The run ----

int platform_run(const ToolSettings& tool, int argc, const char* const* argv) {
    const PlatformServices io = {&posix,      posix_open, posix_read, posix_seek, posix_drain, "\n",
                                 call.isatty(STDOUT_FILENO) == 1 ? Utf8Terminal : NoTerminal};
    return translator_main(tool, io, argc, argv);
}
