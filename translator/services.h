// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Pellam
// What a platform and the logic owe each other: the services a platform
// gives, the settings a deliverable's build fixes, and the one entry function.
//
// The logic never calls the operating system. It reads the file and sends its
// output only through the services below, which each platform fills in
// (platform/posix.cpp, win32.cpp, dos.cpp, and browser.cpp for the page) and
// which the tests give it over an in-memory file. Nothing here says how the
// logic works inside (translator.h).
#ifndef TRANSLATOR_SERVICES_H
#define TRANSLATOR_SERVICES_H

#include <stdint.h>

#include "statuses.h"

// Which tool a build is: Ostrel translates an RVA into a file offset, Marrick
// a file offset into an RVA.
enum TranslationDirection { VirtualToFile, FileToVirtual };

// What a deliverable's build fixes: direction, names and version for the
// banner, and the compiler's __DATE__ ("Nov  7 2026") and __TIME__ ("16:30:02").
struct ToolSettings {
    TranslationDirection direction;
    const char* tool_name;
    const char* version;
    const char* platform_word;
    const char* build_date;
    const char* build_time;
};

enum SeekOrigin { SeekFromStart, SeekFromCurrent };

// The logic never reads more than this many bytes at a time: its header buffer.
const uint16_t longest_read = 64;

// What the standard output is, for the text that comes from outside (section
// names, the file name): into a file or a pipe it goes out exactly as given;
// on an interactive terminal its controls are shown escaped instead, by the
// rule of the terminal's character set (translator/line.h).
enum Terminal {
    NoTerminal,
    Utf8Terminal,      // reads UTF-8: C0, DEL, C1 and bidirectional controls escaped
    CodePageTerminal,  // a DOS code page, whose bytes 0x80 to 0x9F are letters: C0 and DEL escaped
};

// The services a platform gives the logic. Every function gets context as its
// first argument. File positions are signed 32-bit on every platform: a seek
// whose resulting position would be negative or above 0x7FFFFFFF fails. A
// position past the end of the file is not a failure.
struct PlatformServices {
    void* context;
    // Opens the named file read-only in binary mode; false if it cannot be
    // opened or is not something that can be read as a file (a directory).
    bool (*open)(void* context, const char* name);
    // Reads up to count (at most longest_read) bytes into buffer; returns how
    // many arrived. A failed read delivers 0.
    uint16_t (*read)(void* context, void* buffer, uint16_t count);
    bool (*seek)(void* context, int32_t offset, SeekOrigin origin);
    // Sends size bytes (at least 1) to the standard output and returns how
    // many went out: at least 1, or 0 when none did but the output can take
    // more now (the write was interrupted, or the platform waited for a full
    // pipe to drain), or -1 when the output has failed (a full disk, a closed
    // pipe, any error). A count larger than size is taken as size. On a
    // terminal, a drain never cuts a UTF-8 sequence: the logic sends whole
    // lines, and the file name in whole characters.
    int32_t (*drain)(void* context, const char* bytes, uint16_t size);
    // The line end of the platform's text output ("\n" or "\r\n").
    const char* line_end;
    Terminal terminal;
};

// A run whose output could not be written completely (a full disk, a closed
// pipe) ends with output_failed_status in place of success_status, while a
// fault's status stays. No message is printed, as the output is what failed.

// The entry of every tool: runs it with the arguments as the platform split
// them, sends all its output, and returns the exit status (statuses.h).
int translator_main(const ToolSettings& tool, const PlatformServices& io, int argc,
                    const char* const* argv);

#endif
