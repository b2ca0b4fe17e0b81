// Text output: every line of a run is built from these pieces.
#include "translator.h"

// Written in pieces of at most 0xFFFF bytes, the most one write takes: a file
// name from the command line can be longer than that.
void put_text(const PlatformServices& io, const char* text) {
    while (*text != '\0') {
        uint16_t length = 0;
        while (length < 0xFFFFu && text[length] != '\0') ++length;
        io.write(io.context, text, length);
        text += length;
    }
}

void put_line_end(const PlatformServices& io) { put_text(io, io.line_end); }

// Uppercase hexadecimal, all 32 bits, no prefix and no leading zeros.
void put_hex(const PlatformServices& io, Address value) {
    char digits[8];
    uint16_t start = sizeof digits;
    do {
        digits[--start] = "0123456789ABCDEF"[value & 0xFu];
        value >>= 4;
    } while (value != 0);
    io.write(io.context, digits + start, sizeof digits - start);
}

void put_decimal(const PlatformServices& io, Count value) {
    char digits[5];
    uint16_t start = sizeof digits;
    do {
        digits[--start] = static_cast<char>('0' + value % 10u);
        value = static_cast<Count>(value / 10u);
    } while (value != 0);
    io.write(io.context, digits + start, sizeof digits - start);
}

// The bytes of Name up to the first NUL, at most 8. They go out as stored,
// except on an interactive terminal, where a control byte (below 0x20, and
// DEL) is shown in caret notation so that a hostile name cannot drive the
// terminal: ESC prints as ^[ and DEL as ^?.
void put_name(const PlatformServices& io, const SectionHeader& section) {
    uint16_t length = 0;
    while (length < sizeof section.Name && section.Name[length] != 0) ++length;
    const char* name = reinterpret_cast<const char*>(section.Name);
    if (!io.terminal) {
        io.write(io.context, name, length);
        return;
    }
    uint16_t run = 0;  // start of the bytes not yet written
    for (uint16_t i = 0; i < length; ++i) {
        uint8_t byte = section.Name[i];
        if (byte >= 0x20 && byte != 0x7F) continue;
        io.write(io.context, name + run, static_cast<uint16_t>(i - run));
        char caret[2] = {'^', static_cast<char>(byte == 0x7F ? '?' : byte + 0x40)};
        io.write(io.context, caret, 2);
        run = static_cast<uint16_t>(i + 1);
    }
    io.write(io.context, name + run, static_cast<uint16_t>(length - run));
}
