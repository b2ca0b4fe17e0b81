// POSIX services: the file through pread with a small read-ahead buffer, the
// standard output through one buffer flushed when full and at the end.
#include "platform.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const int64_t max_position = 0x7FFFFFFF;

struct PosixFile {
    int descriptor;
    bool seekable;       // false for a pipe: reads go in order and any seek fails
    int64_t position;    // where the next read starts
    int64_t cached_at;   // file position of cache[0]
    int64_t cached;      // bytes held in cache
    char cache[4096];
};

PosixFile file = {-1, false, 0, 0, 0, {}};
char output[16384];
size_t output_used = 0;

void write_all(const char* text, size_t length) {
    size_t done = 0;
    while (done < length) {
        ssize_t written = write(STDOUT_FILENO, text + done, length - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) break;  // nowhere left to write to
        done += static_cast<size_t>(written);
    }
}

void flush_output() {
    write_all(output, output_used);
    output_used = 0;
}

// A piece longer than the buffer (a long file name) goes out directly.
void posix_write(void*, const char* text, uint16_t length) {
    if (output_used + length > sizeof output) flush_output();
    if (length > sizeof output) {
        write_all(text, length);
        return;
    }
    for (uint16_t i = 0; i < length; ++i) output[output_used++] = text[i];
}

bool posix_open(void*, const char* name) {
    int descriptor;
    do descriptor = open(name, O_RDONLY | O_CLOEXEC);
    while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) return false;
    struct stat status;
    if (fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
        close(descriptor);
        return false;
    }
    file.descriptor = descriptor;
    file.seekable = lseek(descriptor, 0, SEEK_CUR) >= 0;
    return true;
}

// Fills the cache from the current position; false at the end of the file or
// on an error.
bool refill() {
    ssize_t got;
    do {
        got = file.seekable ? pread(file.descriptor, file.cache, sizeof file.cache, file.position)
                            : read(file.descriptor, file.cache, sizeof file.cache);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) return false;
    file.cached_at = file.position;
    file.cached = got;
    return true;
}

uint16_t posix_read(void*, void* buffer, uint16_t count) {
    char* into = static_cast<char*>(buffer);
    uint16_t delivered = 0;
    while (delivered < count) {
        int64_t offset = file.position - file.cached_at;
        if (offset < 0 || offset >= file.cached) {
            if (!refill()) break;
            offset = 0;
        }
        int64_t take = file.cached - offset;
        if (take > count - delivered) take = count - delivered;
        for (int64_t i = 0; i < take; ++i) into[delivered++] = file.cache[offset + i];
        file.position += take;
    }
    return delivered;
}

bool posix_seek(void*, int32_t offset, SeekOrigin origin) {
    if (!file.seekable) return false;
    int64_t target = origin == SeekFromStart ? offset : file.position + offset;
    if (target < 0 || target > max_position) return false;
    file.position = target;
    return true;
}

}  // namespace

int platform_run(const ToolSettings& tool, int argc, const char* const* argv) {
    PlatformServices io = {nullptr,    posix_open, posix_read, posix_seek,
                           posix_write, "\n",      isatty(STDOUT_FILENO) == 1};
    int status = translator_main(tool, io, argc, argv);
    flush_output();
    return status;
}
