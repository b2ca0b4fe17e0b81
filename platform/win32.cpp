// Win32 services: the file through CreateFileA and ReadFile with a small
// read-ahead buffer, the standard output through WriteFile from one buffer
// written when full and at the end. Arguments come from the C runtime's argv.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "buffers.h"
#include "platform.h"

namespace {

// Zero-initialised, so the buffers take no room in the program file.
HANDLE handle;
HANDLE standard_output;
BufferedFile file;
BufferedOutput output;

// A closed pipe (ERROR_NO_DATA, ERROR_BROKEN_PIPE), a full disk or any other
// failure ends the writing.
int64_t drain(const char* bytes, uint32_t size) {
    DWORD written = 0;
    if (!WriteFile(standard_output, bytes, size, &written, nullptr) || written == 0) return -1;
    return written;
}

// A disk file is read at the position (the handle's own file pointer is not
// used); anything else is read in order.
int64_t fill(int64_t position, char* buffer, int64_t size) {
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(position);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    DWORD got = 0;
    // A message-mode pipe hands a long message over in parts.
    if (!ReadFile(handle, buffer, static_cast<DWORD>(size), &got, file.seekable ? &at : nullptr) &&
        GetLastError() != ERROR_MORE_DATA)
        return 0;
    return got;
}

bool win32_open(void*, const char* name) {
    // Without FILE_FLAG_BACKUP_SEMANTICS a directory does not open.
    HANDLE opened = CreateFileA(name, GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return false;
    handle = opened;
    file.seekable = GetFileType(opened) == FILE_TYPE_DISK;
    return true;
}

uint16_t win32_read(void*, void* buffer, uint16_t count) {
    return buffered_read(file, fill, buffer, count);
}

bool win32_seek(void*, int32_t offset, SeekOrigin origin) {
    return buffered_seek(file, offset, origin);
}

void win32_write(void*, const char* text, uint16_t length) {
    buffered_write(output, drain, text, length);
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
    buffered_flush(output, drain);
    return status == 0 && output.failed ? output_failed_status : status;
}
