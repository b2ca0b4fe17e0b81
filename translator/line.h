// Building lines of output. Lines that carry numbers and names are built in
// memory and written with a single call; the pieces are inline, as a listing
// line is the hot path of the tools.
#ifndef TRANSLATOR_LINE_H
#define TRANSLATOR_LINE_H

#include "translator.h"

// Each piece stores its bytes at the cursor it is given and returns the
// cursor just past them, so the line's end stays in a register while it grows.
//
// A line needs at most line_room bytes: the longest the tools build (a listing
// line whose name is eight control bytes shown as carets, with a CR LF line
// end) with room to spare, including the eight bytes that line_hex and
// line_name store whole. Texts that come from outside (the file name) go
// through put_text instead.
const uint16_t line_room = 64;

struct Line {
    char text[line_room];
};

// Listing lines gather in a block, which is written whenever it may not have
// room for one more line, and at the end: a long section table costs one write
// per few dozen lines.
struct LineBlock {
    char text[16 * line_room];
};

// Appends one of the program's own fixed texts: a plain copy, as the compiler
// knows its length.
template <uint16_t size>
inline char* line_text(char* end, const char (&text)[size]) {
    for (uint16_t i = 0; i + 1 < size; ++i) end[i] = text[i];
    return end + size - 1;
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
inline char* line_hex(char* end, Address value) {
    uint64_t digits = uint64_t{hex_pairs.pairs[value >> 24]} |
                      uint64_t{hex_pairs.pairs[(value >> 16) & 0xFFu]} << 16 |
                      uint64_t{hex_pairs.pairs[(value >> 8) & 0xFFu]} << 32 |
                      uint64_t{hex_pairs.pairs[value & 0xFFu]} << 48;
    unsigned zeros = static_cast<unsigned>(__builtin_clz(value | 1u)) / 4u;  // leading zero digits
    digits >>= 8u * zeros;
    __builtin_memcpy(end, &digits, 8);
    return end + 8 - zeros;
}

char* line_decimal(char* end, Count value);

// The bytes of Name up to the first NUL, at most 8. They go out as stored,
// except on an interactive terminal, where a control byte (below 0x20, and
// DEL) is shown in caret notation so that a hostile name cannot drive the
// terminal: ESC prints as ^[ and DEL as ^?.
inline char* line_name(char* end, const SectionHeader& section, bool terminal) {
    if (!terminal) {  // all eight bytes are stored; the cursor moves by the name's length
        uint64_t name;
        __builtin_memcpy(&name, section.Name, sizeof name);
        __builtin_memcpy(end, &name, sizeof name);
        // Whole-word steps instead of a branch per byte: the lowest byte whose
        // top bit nuls has set is the first NUL.
        uint64_t nuls = (name - 0x0101010101010101u) & ~name & 0x8080808080808080u;
        uint32_t low = static_cast<uint32_t>(nuls), high = static_cast<uint32_t>(nuls >> 32);
        if (low != 0) return end + __builtin_ctz(low) / 8;
        return end + (high != 0 ? 4 + __builtin_ctz(high) / 8 : 8);
    }
    for (uint16_t i = 0; i < sizeof section.Name && section.Name[i] != 0; ++i) {
        uint8_t byte = section.Name[i];
        if (byte < 0x20 || byte == 0x7F) {
            *end++ = '^';
            byte = byte == 0x7F ? '?' : static_cast<uint8_t>(byte + 0x40);
        }
        *end++ = static_cast<char>(byte);
    }
    return end;
}

// Appends a line end of one or two characters.
inline char* line_end(char* end, const char* text) {
    end[0] = text[0];
    end[1] = text[1];
    return end + (text[1] != '\0' ? 2 : 1);
}

// Writes the bytes from text up to end.
inline void put_bytes(const PlatformServices& io, const char* text, const char* end) {
    io.write(io.context, text, static_cast<uint16_t>(end - text));
}

// Ends the line that runs from line.text to end and writes it.
inline void put_line(const PlatformServices& io, const Line& line, char* end) {
    put_bytes(io, line.text, line_end(end, io.line_end));
}

#endif
