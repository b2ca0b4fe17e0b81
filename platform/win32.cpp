// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Pellam
// Win32 services: the file through CreateFileW and ReadFile with a read-ahead
// cache, the output through WriteFile, or WriteConsoleW on a console.
// Arguments come from the C runtime's wide argv and reach the logic in UTF-8.
//
// The tests run this file under Wine, where six of its details cannot show;
// each was tried wrong and every test still passed, or no test reaches it:
// - the length from which a path is opened in its \\?\ form (long_path_from):
//   Wine opens a path of any length without the prefix;
// - a write to a file that takes nothing and reports success, which
//   win32_drain takes for a fault, not for a wait: Wine never does that, it
//   writes all or fails;
// - the largest piece of one console write (console_piece): Wine's console
//   takes a write of any size;
// - no offset in the ReadFile of a stream (fill): Wine ignores the offset on a
//   pipe;
// - a surrogate pair kept whole at the end of a console write's piece: Wine's
//   console shows each half of a pair as U+FFFD, in one write or in two;
// - ERROR_MORE_DATA in the fill: CreateFileW opens a pipe to be read in bytes
//   whatever its type, under Wine as on Windows, so no read ends so there; the
//   tests read named pipes of both types.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "long_path.h"
#include "platform.h"
#include "read_ahead.h"
#include "wide.h"

namespace {

// ---- The context ----

// Everything the services keep: their context. Zero-initialised, so the
// buffers take no room in the program file.
struct Win32 {
    HANDLE file_handle;
    BufferedFile file;
    HANDLE standard_output;
    bool pipe;  // the standard output is a pipe
};
Win32 win32;

Win32& self(void* context) { return *static_cast<Win32*>(context); }

// ---- Arguments ----

// Arguments and names (wide.h): the command line holds at most 32767 UTF-16
// units; each becomes at most 3 bytes, and each argument gains a NUL.
const uint32_t longest_command = 32768;
char argument_bytes[4 * longest_command];
const char* arguments[longest_command + 1];

// ---- The file ----

// A name as given, and its full path, opened in the \\?\ form when it is
// long (long_path.h).
wchar_t given_name[longest_command];
wchar_t long_name[long_path_room + longest_command];

const wchar_t* name_to_open(const char* name) {
    uint32_t length = 0;
    while (name[length] != '\0') ++length;
    if (get_wide(given_name, longest_command, name, length) < 0) return nullptr;
    wchar_t* full = long_name + long_path_room;
    // 0 when it fails, and more than the room when the path does not fit.
    DWORD full_length = GetFullPathNameW(given_name, longest_command, full, nullptr);
    wchar_t* prefixed = full_length < longest_command ? long_path(full, full_length) : nullptr;
    return prefixed != nullptr ? prefixed : given_name;
}

// A disk file is read at the position (the handle's own file pointer is not
// used); anything else is read in order.
int64_t fill(void* context, int64_t position, char* buffer, int64_t size) {
    Win32& w = self(context);
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(position);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    DWORD got = 0;
    // A pipe read in messages hands a long message over in parts.
    if (!ReadFile(w.file_handle, buffer, static_cast<DWORD>(size), &got,
                  w.file.seekable ? &at : nullptr) &&
        GetLastError() != ERROR_MORE_DATA)
        return 0;
    return got;
}

bool win32_open(void* context, const char* name) {
    const wchar_t* wide = name_to_open(name);
    if (wide == nullptr) return false;
    // Without FILE_FLAG_BACKUP_SEMANTICS a directory does not open.
    HANDLE opened = CreateFileW(wide, GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return false;
    Win32& w = self(context);
    w.file_handle = opened;
    w.file.seekable = GetFileType(opened) == FILE_TYPE_DISK;
    return true;
}

uint16_t win32_read(void* context, void* buffer, uint16_t count) {
    return buffered_read(self(context).file, fill, context, buffer, count);
}

bool win32_seek(void* context, int32_t offset, SeekOrigin origin) {
    return buffered_seek(self(context).file, offset, origin);
}

// ---- The output ----

// A closed pipe (ERROR_NO_DATA, ERROR_BROKEN_PIPE), a full disk or any other
// failure ends the writing. A pipe left non-blocking (PIPE_NOWAIT) that is
// full takes nothing and reports success: the drain then waits a moment,
// asleep, and the logic tries again, as it does on POSIX.
int32_t win32_drain(void* context, const char* bytes, uint16_t size) {
    Win32& w = self(context);
    DWORD written = 0;
    if (!WriteFile(w.standard_output, bytes, size, &written, nullptr)) return -1;
    if (written != 0) return static_cast<int32_t>(written);
    if (!w.pipe) return -1;
    Sleep(1);
    return 0;
}

// The console takes all text through the wide API, so that names in any
// script show as they are, whatever its code page: the bytes are UTF-8 (a
// byte that starts no whole sequence stands for itself, wide.h), and the logic
// never cuts a sequence between two drains. Each byte is at most one UTF-16
// unit.
wchar_t console_text[0xFFFF + 1];

// A console takes at most this many units (16 KiB) in one write on every
// Windows: older ones fail a write of much more than 32 KiB.
const DWORD console_piece = 8192;

int32_t win32_drain_console(void* context, const char* bytes, uint16_t size) {
    Win32& w = self(context);
    int32_t converted = get_wide(console_text, sizeof console_text / sizeof console_text[0], bytes,
                                 size);
    DWORD units = converted > 0 ? static_cast<DWORD>(converted) : 0;
    for (const wchar_t* at = console_text; units > 0;) {
        DWORD piece = units < console_piece ? units : console_piece;
        if (piece < units && at[piece - 1] >= 0xD800 && at[piece - 1] < 0xDC00)
            --piece;  // a surrogate pair stays in one write
        DWORD written = 0;
        if (!WriteConsoleW(w.standard_output, at, piece, &written, nullptr) || written == 0)
            return -1;
        if (written > piece) written = piece;
        at += written;
        units -= written;
    }
    return size;
}

}  // namespace

// ---- The run ----

int platform_run(const ToolSettings& tool, int argc, const wchar_t* const* argv) {
    char* into = argument_bytes;
    for (int i = 0; i < argc && i < static_cast<int>(longest_command); ++i) {
        arguments[i] = into;
        into = put_utf8(into, argv[i]);
    }
    win32.standard_output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD type = GetFileType(win32.standard_output);
    DWORD mode;
    bool console = type == FILE_TYPE_CHAR && GetConsoleMode(win32.standard_output, &mode) != 0;
    win32.pipe = type == FILE_TYPE_PIPE;
    const PlatformServices io = {&win32,
                                 win32_open,
                                 win32_read,
                                 win32_seek,
                                 console ? win32_drain_console : win32_drain,
                                 "\r\n",
                                 console ? Utf8Terminal : NoTerminal};
    return translator_main(tool, io, argc, arguments);
}
