// POSIX services: the file through pread with a read-ahead buffer, the
// standard output through one buffer written when full and at the end.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "buffers.h"
#include "platform.h"

namespace {

int descriptor = -1;
BufferedFile file;
BufferedOutput output;

// SIGPIPE keeps its default action, as for any filter: a closed pipe ends the
// run. Where the parent ignores SIGPIPE, EPIPE is an error like any other.
int64_t drain(const char* bytes, uint32_t size) {
    ssize_t written = write(STDOUT_FILENO, bytes, size);
    if (written > 0) return written;
    if (written < 0 && errno == EINTR) return 0;
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        // A parent left the standard output non-blocking: wait until it can
        // take more. An output that has failed meanwhile fails the next write.
        pollfd output_ready = {STDOUT_FILENO, POLLOUT, 0};
        if (poll(&output_ready, 1, -1) < 0 && errno != EINTR) return -1;
        return 0;
    }
    return -1;
}

int64_t fill(int64_t position, char* buffer, int64_t size) {
    ssize_t got;
    do {
        got = file.seekable ? pread(descriptor, buffer, static_cast<size_t>(size), position)
                            : read(descriptor, buffer, static_cast<size_t>(size));
    } while (got < 0 && errno == EINTR);
    return got;
}

bool posix_open(void*, const char* name) {
    int opened;
    do opened = open(name, O_RDONLY | O_CLOEXEC);
    while (opened < 0 && errno == EINTR);
    if (opened < 0) return false;
    struct stat status;
    if (fstat(opened, &status) != 0 || S_ISDIR(status.st_mode)) {
        close(opened);
        return false;
    }
    descriptor = opened;
    file.seekable = lseek(opened, 0, SEEK_CUR) >= 0;
    return true;
}

uint16_t posix_read(void*, void* buffer, uint16_t count) {
    return buffered_read(file, fill, buffer, count);
}

bool posix_seek(void*, int32_t offset, SeekOrigin origin) {
    return buffered_seek(file, offset, origin);
}

void posix_write(void*, const char* text, uint16_t length) {
    buffered_write(output, drain, text, length);
}

}  // namespace

int platform_run(const ToolSettings& tool, int argc, const char* const* argv) {
    PlatformServices io = {nullptr,     posix_open, posix_read,
                           posix_seek,  posix_write, "\n",
                           isatty(STDOUT_FILENO) == 1, nullptr};
    int status = translator_main(tool, io, argc, argv);
    buffered_flush(output, drain);
    return status == 0 && output.failed ? output_failed_status : status;
}
