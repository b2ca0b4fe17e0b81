// Building a line of output. Lines that carry numbers and names are gathered
// in a Line and written with a single call, so a long listing costs one write
// per section; the pieces are inline, as a listing line is the hot path of
// the tools.
#ifndef TRANSLATOR_LINE_H
#define TRANSLATOR_LINE_H

#include "translator.h"

// The capacity holds the longest line the tools build (a listing line whose
// name is eight control bytes shown as carets, with a CR LF line end) with room
// to spare, including the eight bytes that line_hex stores whole. Texts that
// come from outside (the file name) go through put_text instead.
struct Line {
    char text[64];
    uint16_t length = 0;
};

// Appends one of the program's own fixed texts: a plain copy, as the compiler
// knows its length.
template <uint16_t size>
inline void line_text(Line& line, const char (&text)[size]) {
    for (uint16_t i = 0; i + 1 < size; ++i) line.text[line.length + i] = text[i];
    line.length = static_cast<uint16_t>(line.length + size - 1);
}

// The two hexadecimal digits of every byte value, the first in the low byte;
// the compiler makes the table.
struct HexPairs {
    uint16_t pairs[256];
    constexpr HexPairs() : pairs() {
        for (uint16_t i = 0; i < 256; ++i)
            pairs[i] = static_cast<uint16_t>("0123456789ABCDEF"[i >> 4] |
                                             "0123456789ABCDEF"[i & 0xF] << 8);
    }
};
constexpr HexPairs hex_pairs = HexPairs();

// Uppercase hexadecimal, all 32 bits, no prefix and no leading zeros. The
// eight digits are put together most significant first, the leading zeros
// are shifted out, the eight bytes are stored whole, and the line grows by the
// digits that count.
inline void line_hex(Line& line, Address value) {
    uint64_t digits = uint64_t{hex_pairs.pairs[value >> 24]} |
                      uint64_t{hex_pairs.pairs[(value >> 16) & 0xFFu]} << 16 |
                      uint64_t{hex_pairs.pairs[(value >> 8) & 0xFFu]} << 32 |
                      uint64_t{hex_pairs.pairs[value & 0xFFu]} << 48;
    uint16_t count = value == 0 ? 1 : static_cast<uint16_t>((35 - __builtin_clz(value)) / 4);
    digits >>= 8 * (8 - count);
    __builtin_memcpy(line.text + line.length, &digits, 8);
    line.length = static_cast<uint16_t>(line.length + count);
}

void line_decimal(Line& line, Count value);

// The bytes of Name up to the first NUL, at most 8. They go out as stored,
// except on an interactive terminal, where a control byte (below 0x20, and
// DEL) is shown in caret notation so that a hostile name cannot drive the
// terminal: ESC prints as ^[ and DEL as ^?.
inline void line_name(Line& line, const SectionHeader& section, bool terminal) {
    if (!terminal) {  // all eight bytes are copied; the line grows by the name's length
        __builtin_memcpy(line.text + line.length, section.Name, sizeof section.Name);
        uint16_t length = 0;
        while (length < sizeof section.Name && section.Name[length] != 0) ++length;
        line.length = static_cast<uint16_t>(line.length + length);
        return;
    }
    for (uint16_t i = 0; i < sizeof section.Name && section.Name[i] != 0; ++i) {
        uint8_t byte = section.Name[i];
        if (byte < 0x20 || byte == 0x7F) {
            line.text[line.length++] = '^';
            byte = byte == 0x7F ? '?' : static_cast<uint8_t>(byte + 0x40);
        }
        line.text[line.length++] = static_cast<char>(byte);
    }
}

// Ends the line with the platform's line end, one or two characters, and
// writes it.
inline void put_line(const PlatformServices& io, Line& line) {
    line.text[line.length] = io.line_end[0];
    line.text[line.length + 1] = io.line_end[1];
    line.length = static_cast<uint16_t>(line.length + (io.line_end[1] != '\0' ? 2 : 1));
    io.write(io.context, line.text, line.length);
}

#endif
