// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Pellam
// Browser services for the WebAssembly modules of the page (browser.html):
// the page's worker starts a fresh instance of the chosen tool's module for
// each run and calls its export run, and the module reaches the page through
// three functions it imports, which only move bytes: the arguments (the
// image's name and the address), a slice of the chosen file, and output.
//
// The page shows the output as text, so it is always escaped as on a
// terminal that reads UTF-8; lines end with LF. The file is the one the page
// holds, read through the same read-ahead cache as on POSIX and Windows: only
// the slices the run asks for are read, whatever the file's size.
#include "platform.h"
#include "read_ahead.h"

// The page's functions (its worker's imports).
#define PAGE_FUNCTION(name) extern "C" __attribute__((import_module("page"), import_name(name)))

// Copies up to room bytes of the page's argument index (0: the image's name,
// 1: the address), as UTF-8, to at; returns the argument's whole length, or
// -1 where the page has no such argument.
PAGE_FUNCTION("argument") int32_t page_argument(uint32_t index, char* at, uint32_t room);
// Copies up to size bytes of the file from position to at; returns how many
// arrived (fewer at its end), or -1 where the file cannot be read: it is gone
// or changed since it was chosen, or it is a folder. Where the page's worker
// cannot read the file itself (WebKit, for a page opened from disk), the call
// does not return: the run stops there, and the page starts it again in a
// fresh instance once it holds that slice, so a run must do the same reads
// each time, as it does.
PAGE_FUNCTION("read") int32_t page_read(double position, char* at, uint32_t size);
// Takes size bytes of output.
PAGE_FUNCTION("write") void page_write(const char* bytes, uint32_t size);

// Where the linker's layout of memory ends; the memory from here on is free.
extern "C" char __heap_base;

namespace {

// ---- The context ----

// Everything the services keep: their context. Each run has an instance of
// its own, whose memory starts zeroed.
struct Browser {
    BufferedFile file;
    bool unreadable;  // a read of the file failed
};
Browser browser;

Browser& self(void* context) { return *static_cast<Browser*>(context); }

// ---- Arguments ----

// The page gives at most two: the image's name, when one is chosen, and the
// address, when the field holds one.
const uint32_t page_arguments = 2;
const uint64_t page_size = 65536;

// How many bytes the memory holds from at: at least size where it can grow
// so far, otherwise what there is.
uint32_t memory_room(const char* at, uint32_t size) {
    uint64_t end = __builtin_wasm_memory_size(0) * page_size;
    uint64_t need = reinterpret_cast<uintptr_t>(at) + uint64_t{size};
    if (need > end) {  // a growth that fails leaves the memory as it is
        uint64_t pages = (need - end + page_size - 1) / page_size;
        __builtin_wasm_memory_grow(0, static_cast<uintptr_t>(pages));
        end = __builtin_wasm_memory_size(0) * page_size;
    }
    return static_cast<uint32_t>(end - reinterpret_cast<uintptr_t>(at));
}

// Fills argv after the program's name (empty, as the page gives none) with
// the page's arguments, each NUL-ended, in the free memory; returns argc.
int page_command_line(const char* argv[page_arguments + 2]) {
    int argc = 0;
    argv[argc++] = "";
    char* free = &__heap_base;
    for (uint32_t index = 0; index < page_arguments; ++index) {
        int32_t whole = page_argument(index, free, 0);
        if (whole < 0) break;
        uint32_t length = static_cast<uint32_t>(whole);
        uint32_t room = memory_room(free, length + 1);
        if (room == 0) break;
        uint32_t taken = length < room - 1 ? length : room - 1;
        page_argument(index, free, taken);
        free[taken] = '\0';
        argv[argc++] = free;
        free += taken + 1;
    }
    argv[argc] = nullptr;
    return argc;
}

// ---- The file ----

int64_t fill(void* context, int64_t position, char* buffer, int64_t size) {
    int32_t got = page_read(static_cast<double>(position), buffer, static_cast<uint32_t>(size));
    if (got < 0) self(context).unreadable = true;
    return got;
}

// The page holds the one file that the name stands for: it opens where the
// cache's first fill, from its start, can read it (an empty file gives
// nothing, and opens). A read of the page's file takes a millisecond or
// more: this one is the run's first rather than one more.
bool browser_open(void* context, const char*) {
    Browser& b = self(context);
    b.file.seekable = true;
    buffered_fill(b.file, fill, context);
    return !b.unreadable;
}

uint16_t browser_read(void* context, void* buffer, uint16_t count) {
    return buffered_read(self(context).file, fill, context, buffer, count);
}

bool browser_seek(void* context, int32_t offset, SeekOrigin origin) {
    return buffered_seek(self(context).file, offset, origin);
}

// ---- The output ----

// The page takes every byte.
int32_t browser_drain(void*, const char* bytes, uint16_t size) {
    page_write(bytes, size);
    return size;
}

}  // namespace

// ---- The run ----

int platform_run(const ToolSettings& tool) {
    const char* argv[page_arguments + 2];
    int argc = page_command_line(argv);
    const PlatformServices io = {&browser,      browser_open, browser_read, browser_seek,
                                 browser_drain, "\n",         Utf8Terminal};
    return translator_main(tool, io, argc, argv);
}
