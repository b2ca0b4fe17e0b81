// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Pellam
// Output: the one block that everything a run prints gathers in, and the one
// loop that sends it to the platform.
#include "line.h"
#include "translator.h"

OutputBlock output;

void output_start() {
    output.used = 0;
    output.failed = false;
}

// The one write loop: what a drain did not take goes to it again, and the
// first failure ends all output of the run.
char* output_send(const PlatformServices& io, char* end) {
    const char* bytes = output.text;
    uint16_t size = static_cast<uint16_t>(end - output.text);
    while (size > 0 && !output.failed) {
        int32_t went = io.drain(io.context, bytes, size);
        if (went < 0) {
            output.failed = true;
        } else {
            // An output that reports more than it was given (some consoles
            // do) has taken it all: never step past the bytes.
            uint16_t taken = went > size ? size : static_cast<uint16_t>(went);
            bytes += taken;
            size = static_cast<uint16_t>(size - taken);
        }
    }
    output.used = 0;
    return output.text;
}

int output_finish(const PlatformServices& io, int status) {
    output_send(io, output.text + output.used);
    return status == success_status && output.failed ? output_failed_status : status;
}

// Any length: what does not fit goes out as the block fills.
void put_text(const PlatformServices& io, const char* text) {
    char* end = output.text + output.used;
    while (*text != '\0') {
        end = output_room(io, end, 1);
        *end++ = *text++;
    }
    line_keep(end);
}

void put_line_end(const PlatformServices& io) { put_text(io, io.line_end); }

// On a terminal the text goes out shown as line_shown says; the block goes out
// whenever it may not have room for one more character, so each character is
// looked at and sent whole.
void put_shown_text(const PlatformServices& io, const char* text) {
    if (io.terminal == NoTerminal) return put_text(io, text);
    char* end = output.text + output.used;
    const uint8_t* at = reinterpret_cast<const uint8_t*>(text);
    while (*at != 0) {
        end = output_room(io, end, shown_room);
        uint16_t left = 0;
        while (left < 4 && at[left] != 0) ++left;  // the longest UTF-8 sequence
        uint16_t taken;
        end = line_shown(end, at, left, taken, io.terminal);
        at += taken;
    }
    line_keep(end);
}
