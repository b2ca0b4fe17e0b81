// Win32 services: the file through CreateFileW and ReadFile with a small
// read-ahead buffer, the standard output through WriteFile from one buffer
// written when full and at the end. Arguments come from the C runtime's wide
// argv and reach the logic in UTF-8.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "buffers.h"
#include "platform.h"
#include "wide.h"

namespace {

// Zero-initialised, so the buffers take no room in the program file.
HANDLE handle;
HANDLE standard_output;
BufferedFile file;
BufferedOutput output;
bool console;  // the standard output is a console

// A console takes at most this much in one write on every Windows: older
// ones fail a write of much more than 32 KiB.
const uint32_t console_piece = 16384;

// A closed pipe (ERROR_NO_DATA, ERROR_BROKEN_PIPE), a full disk or any other
// failure ends the writing.
int64_t drain(const char* bytes, uint32_t size) {
    if (console && size > console_piece) size = console_piece;
    DWORD written = 0;
    if (!WriteFile(standard_output, bytes, size, &written, nullptr) || written == 0) return -1;
    // A console writes all it is given, but under code page 65001 Windows 7
    // and older count the characters, not the bytes.
    return console ? size : written;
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

// Arguments and names (wide.h): the command line holds at most 32767 UTF-16
// units; each becomes at most 3 bytes, and each argument gains a NUL.
const uint32_t longest_command = 32768;
char argument_bytes[4 * longest_command];
const char* arguments[longest_command + 1];

// A name as given, and a long one as a path with the \\?\ prefix, which
// lifts the limit of MAX_PATH characters on every Windows of the NT line.
wchar_t given_name[longest_command];
wchar_t long_name[8 + longest_command];

const wchar_t* name_to_open(const char* name) {
    uint32_t length = 0;
    while (name[length] != '\0') ++length;
    if (get_wide(given_name, longest_command, name, length) < 0) return nullptr;
    wchar_t* full = long_name + 8;  // room for \\?\UNC\ in front
    DWORD full_length = GetFullPathNameW(given_name, longest_command, full, nullptr);
    if (full_length < MAX_PATH || full_length >= longest_command) return given_name;
    if (full[0] == '\\' && full[1] == '\\') {
        if ((full[2] == '?' || full[2] == '.') && full[3] == '\\')
            return full;  // a device or prefixed path already
        // \\server\share\... becomes \\?\UNC\server\share\...
        static const wchar_t unc[] = L"\\\\?\\UNC";
        full -= 6;
        for (int i = 0; i < 7; ++i) full[i] = unc[i];
        return full;
    }
    full -= 4;
    full[0] = '\\', full[1] = '\\', full[2] = '?', full[3] = '\\';
    return full;
}

bool win32_open(void*, const char* name) {
    const wchar_t* wide = name_to_open(name);
    if (wide == nullptr) return false;
    // Without FILE_FLAG_BACKUP_SEMANTICS a directory does not open.
    HANDLE opened = CreateFileW(wide, GENERIC_READ,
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

// On the console the file name goes out through the wide API, so that a name
// in any script shows as it is, whatever the console's code page.
wchar_t console_text[65536 + 1];

void win32_write_text(void*, const char* text, uint16_t length) {
    buffered_flush(output, drain);
    if (output.failed) return;
    int32_t converted = get_wide(console_text, sizeof console_text / sizeof console_text[0], text,
                                 length);
    DWORD units = converted > 0 ? static_cast<DWORD>(converted) : 0;
    for (const wchar_t* at = console_text; units > 0;) {
        DWORD written = 0;
        if (!WriteConsoleW(standard_output, at, units, &written, nullptr) || written == 0) {
            output.failed = true;
            return;
        }
        if (written > units) written = units;
        at += written;
        units -= written;
    }
}

bool output_is_console() {
    DWORD mode;
    return GetFileType(standard_output) == FILE_TYPE_CHAR &&
           GetConsoleMode(standard_output, &mode) != 0;
}

}  // namespace

int platform_run(const ToolSettings& tool, int argc, const wchar_t* const* argv) {
    standard_output = GetStdHandle(STD_OUTPUT_HANDLE);
    char* into = argument_bytes;
    for (int i = 0; i < argc && i < static_cast<int>(longest_command); ++i) {
        arguments[i] = into;
        into = put_utf8(into, argv[i]);
    }
    console = output_is_console();
    PlatformServices io = {nullptr,     win32_open, win32_read,  win32_seek,
                           win32_write, "\r\n",     console,     console ? win32_write_text : nullptr};
    int status = translator_main(tool, io, argc, arguments);
    buffered_flush(output, drain);
    return status == 0 && output.failed ? output_failed_status : status;
}
