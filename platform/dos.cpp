// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Pellam
// DOS services for the 16-bit real-mode .COM programs, over INT 21h: the file
// through a handle opened read-only, the output through handle 1, and the
// command tail of the PSP split into arguments.
//
// The code is built with g++ -m16: 32-bit instructions with operand and address
// prefixes, running in the one 64 KiB segment that DOS gives a .COM program
// (CS = DS = ES = SS = the PSP). Every pointer is an offset into that segment.
#include "platform.h"

namespace {

// ---- The context ----

const int64_t max_position = 0x7FFFFFFF;

// Everything the services keep: their context.
struct Dos {
    uint16_t file_handle;
    uint32_t file_position;  // kept alongside DOS's, to check a seek before DOS sees it
};
Dos dos;

Dos& self(void* context) { return *static_cast<Dos*>(context); }

uint16_t offset_of(const void* pointer) {
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(pointer));
}

// INT 21h with AX, BX, CX and DX; AX and DX come back changed. False when DOS
// reports a failure (carry set).
bool dos_call(uint16_t& ax, uint16_t bx, uint16_t cx, uint16_t& dx) {
    bool failed;
    asm volatile("int $0x21" : "=@ccc"(failed), "+a"(ax), "+d"(dx) : "b"(bx), "c"(cx) : "memory");
    return !failed;
}

}  // namespace

// ---- Arguments ----

// The command tail, at 80h of the PSP (placed by the linker script): its
// length, then the text, ended by a carriage return. Arguments are separated by
// spaces and tabs; a double quote starts or ends a stretch in which spaces and
// tabs belong to the argument, and is itself dropped (there is no way to pass
// a quote). DOS gives no program name, so argv[0] is empty.
extern "C" const uint8_t psp_command_tail[128];

namespace {
const uint16_t tail_capacity = 127;  // 81h up to the end of the PSP
const uint16_t max_arguments = (tail_capacity + 1) / 2;
char arguments[tail_capacity + 1];  // each argument and its NUL
char empty[1];
}  // namespace

// argv for main, filled by split_command_tail; the start-up hands it to main.
extern "C" char* command_arguments[1 + max_arguments + 1];
char* command_arguments[1 + max_arguments + 1];

// Returns argc.
extern "C" int split_command_tail() {
    const uint8_t* tail = psp_command_tail + 1;
    uint16_t length = psp_command_tail[0];
    if (length > tail_capacity) length = tail_capacity;
    int argc = 0;
    command_arguments[argc++] = empty;
    char* out = arguments;
    bool quoted = false;
    bool in_argument = false;
    for (uint16_t i = 0; i < length && tail[i] != '\r'; ++i) {
        char c = static_cast<char>(tail[i]);
        if (!quoted && (c == ' ' || c == '\t')) {
            if (in_argument) *out++ = '\0';
            in_argument = false;
            continue;
        }
        if (!in_argument) command_arguments[argc++] = out;
        in_argument = true;
        if (c == '"')
            quoted = !quoted;
        else
            *out++ = c;
    }
    *out = '\0';
    command_arguments[argc] = nullptr;
    return argc;
}

namespace {

// ---- The file ----

bool dos_open(void* context, const char* name) {
    uint16_t ax = 0x3D00;  // open read-only; a directory fails here
    uint16_t dx = offset_of(name);
    if (!dos_call(ax, 0, 0, dx)) return false;
    self(context).file_handle = ax;
    return true;
}

uint16_t dos_read(void* context, void* buffer, uint16_t count) {
    Dos& d = self(context);
    uint16_t ax = 0x3F00;
    uint16_t dx = offset_of(buffer);
    if (!dos_call(ax, d.file_handle, count, dx)) return 0;
    d.file_position += ax;
    return ax;
}

// The resulting position must lie in 0 to 0x7FFFFFFF, as on every build; the
// sum is made in 64 bits, so nothing wraps.
bool dos_seek(void* context, int32_t offset, SeekOrigin origin) {
    Dos& d = self(context);
    int64_t target = offset;
    if (origin == SeekFromCurrent) target += d.file_position;
    if (target < 0 || target > max_position) return false;
    // AL = 0 from the start, 1 from the current position; CX:DX the offset.
    uint16_t ax = static_cast<uint16_t>(0x4200 | (origin == SeekFromCurrent ? 1 : 0));
    uint16_t dx = static_cast<uint16_t>(offset);
    if (!dos_call(ax, d.file_handle, static_cast<uint16_t>(static_cast<uint32_t>(offset) >> 16),
                  dx))
        return false;
    d.file_position = static_cast<uint32_t>(target);
    return true;
}

// ---- The output ----

// A write that takes nothing (a full disk) has failed: DOS does not wait.
int32_t dos_drain(void*, const char* bytes, uint16_t size) {
    uint16_t ax = 0x4000;  // write to a handle: 1, the standard output
    uint16_t dx = offset_of(bytes);
    if (!dos_call(ax, 1, size, dx) || ax == 0) return -1;
    return ax;
}

// Handle 1 is the console when its device information (IOCTL 4400h) says it
// is a device (bit 7) and the standard output device (bit 1).
bool output_is_console() {
    uint16_t ax = 0x4400;
    uint16_t dx = 0;
    return dos_call(ax, 1, 0, dx) && (dx & 0x82) == 0x82;
}

// ---- The run ----

// Filled in by the linker rather than built at run time: smaller code.
PlatformServices services = {&dos, dos_open, dos_read, dos_seek, dos_drain, "\r\n", NoTerminal};

}  // namespace

int platform_run(const ToolSettings& tool, int argc, const char* const* argv) {
    // The console shows the code page's letters 0x80 to 0x9F and acts on no
    // C1 control.
    if (output_is_console()) services.terminal = CodePageTerminal;
    return translator_main(tool, services, argc, argv);
}
