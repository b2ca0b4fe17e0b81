// Win32 services: the file through CreateFileA and ReadFile with a small
// read-ahead buffer, the standard output through WriteFile from one buffer
// flushed when full and at the end. Arguments come from the C runtime's argv.
#include "platform.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

const int64_t max_position = 0x7FFFFFFF;

struct Win32File {
    HANDLE handle;
    bool seekable;       // false for a pipe or a device: reads go in order, any seek fails
    int64_t position;    // where the next read starts
    int64_t cached_at;   // file position of cache[0]
    int64_t cached;      // bytes held in cache
    char cache[4096];
};

// Zero-initialised, so the buffers take no room in the program file.
Win32File file;
HANDLE standard_output;
char output[16384];
DWORD output_used = 0;

void flush_output() {
    DWORD done = 0;
    while (done < output_used) {
        DWORD written = 0;
        if (!WriteFile(standard_output, output + done, output_used - done, &written, nullptr) ||
            written == 0)
            break;  // nowhere left to write to
        done += written;
    }
    output_used = 0;
}

void win32_write(void*, const char* text, uint16_t length) {
    if (output_used + length > sizeof output) flush_output();
    for (uint16_t i = 0; i < length; ++i) output[output_used++] = text[i];
}

bool win32_open(void*, const char* name) {
    // Without FILE_FLAG_BACKUP_SEMANTICS a directory does not open.
    HANDLE handle = CreateFileA(name, GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    file.handle = handle;
    file.seekable = GetFileType(handle) == FILE_TYPE_DISK;
    return true;
}

// Fills the cache from the current position; false at the end of the file or
// on an error. A disk file is read at the position (the handle's own file
// pointer is not used); anything else is read in order.
bool refill() {
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(file.position);
    at.OffsetHigh = static_cast<DWORD>(file.position >> 32);
    DWORD got = 0;
    if (!ReadFile(file.handle, file.cache, sizeof file.cache, &got,
                  file.seekable ? &at : nullptr) ||
        got == 0)
        return false;
    file.cached_at = file.position;
    file.cached = got;
    return true;
}

uint16_t win32_read(void*, void* buffer, uint16_t count) {
    char* into = static_cast<char*>(buffer);
    uint16_t delivered = 0;
    while (delivered < count) {
        int64_t offset = file.position - file.cached_at;
        if (offset < 0 || offset >= file.cached) {
            if (!refill()) break;  // what arrived so far is delivered
            offset = 0;
        }
        int64_t take = file.cached - offset;
        if (take > count - delivered) take = count - delivered;
        for (int64_t i = 0; i < take; ++i) into[delivered++] = file.cache[offset + i];
        file.position += take;
    }
    return delivered;
}

// Positions are signed 32-bit: a seek that would end below 0 or above
// 0x7FFFFFFF fails, as does any seek on a pipe or device.
bool win32_seek(void*, int32_t offset, SeekOrigin origin) {
    if (!file.seekable) return false;
    int64_t target = origin == SeekFromStart ? offset : file.position + offset;
    if (target < 0 || target > max_position) return false;
    file.position = target;
    return true;
}

bool output_is_console() {
    DWORD mode;
    return GetFileType(standard_output) == FILE_TYPE_CHAR &&
           GetConsoleMode(standard_output, &mode) != 0;
}

}  // namespace

int platform_run(const ToolSettings& tool, int argc, const char* const* argv) {
    standard_output = GetStdHandle(STD_OUTPUT_HANDLE);
    PlatformServices io = {nullptr,     win32_open, win32_read,         win32_seek,
                           win32_write, "\r\n",     output_is_console()};
    int status = translator_main(tool, io, argc, argv);
    flush_output();
    return status;
}
