// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Pellam
// Building lines of output. Lines that carry numbers and names are built in
// the output block itself: the pieces are inline, as a listing line is the
// hot path of the tools.
#ifndef TRANSLATOR_LINE_H
#define TRANSLATOR_LINE_H

#include "translator.h"

// Each piece stores its bytes at the cursor it is given and returns the
// cursor just past them, so the line's end stays in a register while it grows.
//
// A line needs at most line_room bytes: the longest the tools build is a
// listing line of three 8-digit numbers whose name is eight bytes each shown
// as <XX> on a terminal, with a CR LF line end (66 bytes); line_room adds the
// eight bytes that the numbers and the name store whole. Texts that come from
// outside (the file name) go through put_text and put_shown_text instead.
const uint16_t line_room = 80;
static_assert(output_block_size >= 2 * line_room, "the output block holds lines");

// Eight bytes taken as one number and a number put as eight bytes, the first
// byte the lowest, on a processor of either byte order: the pieces below that
// work on eight bytes at once. The bytes are read by shifts, which the
// compilers make one load where the processor is little-endian; the number is
// written in one store, its bytes turned round first where the processor is
// big-endian, as the browser build's compiler leaves the shifts' form of a
// store as eight stores.
inline uint64_t load_little64(const uint8_t* from) {
    return uint64_t{from[0]} | uint64_t{from[1]} << 8 | uint64_t{from[2]} << 16 |
           uint64_t{from[3]} << 24 | uint64_t{from[4]} << 32 | uint64_t{from[5]} << 40 |
           uint64_t{from[6]} << 48 | uint64_t{from[7]} << 56;
}
inline void store_little64(char* to, uint64_t value) {
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    value = __builtin_bswap64(value);
#endif
    __builtin_memcpy(to, &value, sizeof value);
}

// The cursor of a new line, with room for line_room bytes.
inline char* line_start(const PlatformServices& io) {
    return output_room(io, output.text + output.used, line_room);
}

// Keeps the bytes from the block's cursor up to end, where the next line starts.
inline void line_keep(char* end) { output.used = static_cast<uint16_t>(end - output.text); }

// Appends one of the program's own fixed texts: a plain copy, as the compiler
// knows its length.
template <uint16_t size>
inline char* line_text(char* end, const char (&text)[size]) {
    for (uint16_t i = 0; i + 1 < size; ++i) end[i] = text[i];
    return end + size - 1;
}

// Numbers are uppercase hexadecimal, all 32 bits, without prefix or leading
// zeros.
#if defined(TRANSLATOR_DIGITS_ONE_AT_A_TIME)
// A digit at a time, most significant first, from the first that is not 0:
// the least code.
inline char* line_hex(char* end, Address value) {
    int shift = 28;
    while (shift > 0 && (value >> shift) == 0) shift -= 4;
    for (; shift >= 0; shift -= 4) *end++ = "0123456789ABCDEF"[(value >> shift) & 0xFu];
    return end;
}
#else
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

// The eight digits are put together in one word from the table, the most
// significant in its lowest byte, as they go out; the word is stored whole and
// the cursor moves past the digits that count.
inline char* line_hex(char* end, Address value) {
    uint64_t digits = uint64_t{hex_pairs.pairs[value >> 24]} |
                      uint64_t{hex_pairs.pairs[(value >> 16) & 0xFFu]} << 16 |
                      uint64_t{hex_pairs.pairs[(value >> 8) & 0xFFu]} << 32 |
                      uint64_t{hex_pairs.pairs[value & 0xFFu]} << 48;
    unsigned zeros = static_cast<unsigned>(__builtin_clz(value | 1u)) / 4u;  // 0 keeps one digit
    digits >>= 8u * zeros;
    store_little64(end, digits);
    return end + 8 - zeros;
}
#endif

// How text from the file or the command line reaches an interactive
// terminal, so that it cannot drive the terminal nor disguise itself:
// - a C0 control byte (below 0x20) and DEL show in caret notation: ESC as ^[,
//   DEL as ^?;
// - on a terminal that reads UTF-8 (Utf8Terminal), a C1 control shows each of
//   its bytes as <XX> in uppercase hexadecimal: a byte 0x80 to 0x9F as <9B>,
//   and U+0080 to U+009F in UTF-8 as <C2><9B>; so does each byte of a
//   bidirectional control, which would make the text read in another order
//   than it is stored (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to
//   U+2069);
// - every other byte, and every well-formed UTF-8 sequence of any other
//   character (whose bytes after the first may lie in 0x80 to 0x9F), goes out
//   as it is. On a code-page terminal (CodePageTerminal: DOS) bytes 0x80 to
//   0x9F are letters, and go out as they are too.

// The length of the well-formed UTF-8 sequence (RFC 3629: no overlong forms,
// no surrogates, nothing above U+10FFFF) at the start of at most left bytes of
// text, or 0.
inline uint16_t utf8_length(const uint8_t* text, uint16_t left) {
    uint8_t lead = text[0];
    if (lead < 0xC2 || lead > 0xF4) return 0;
    uint16_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (length > left) return 0;
    uint8_t low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    uint8_t high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    for (uint16_t i = 1; i < length; ++i) {
        if (text[i] < low || text[i] > high) return 0;
        low = 0x80;
        high = 0xBF;
    }
    return length;
}

// Whether the well-formed sequence of length bytes at text is a C1 control or
// a bidirectional control.
inline bool utf8_control(const uint8_t* text, uint16_t length) {
    if (length == 2)  // U+0080 to U+009F; U+061C
        return (text[0] == 0xC2 && text[1] <= 0x9F) || (text[0] == 0xD8 && text[1] == 0x9C);
    if (length != 3 || text[0] != 0xE2) return false;
    if (text[1] == 0x80)  // U+200E, U+200F; U+202A to U+202E
        return text[2] == 0x8E || text[2] == 0x8F || (text[2] >= 0xAA && text[2] <= 0xAE);
    return text[1] == 0x81 && text[2] >= 0xA6 && text[2] <= 0xA9;  // U+2066 to U+2069
}

// The most bytes that one character takes shown: a bidirectional control of
// three bytes, each shown as <XX>. A longer sequence is never a control.
const uint16_t shown_room = 12;

// Appends the shown form of the byte or UTF-8 sequence at the start of text,
// of which left bytes (at least 1) may be looked at; taken is set to how many
// bytes it covered. At most shown_room bytes are appended, 4 per byte taken.
inline char* line_shown(char* end, const uint8_t* text, uint16_t left, uint16_t& taken,
                        Terminal terminal) {
    uint8_t byte = text[0];
    taken = 1;
    if (byte < 0x20 || byte == 0x7F) {
        *end++ = '^';
        *end++ = byte == 0x7F ? '?' : static_cast<char>(byte + 0x40);
        return end;
    }
    if (terminal == CodePageTerminal || byte < 0x80) {
        *end++ = static_cast<char>(byte);
        return end;
    }
    uint16_t length = utf8_length(text, left);
    bool control = length == 0 ? byte <= 0x9F : utf8_control(text, length);
    if (length != 0) taken = length;
    for (uint16_t i = 0; i < taken; ++i) {
        if (!control) {
            *end++ = static_cast<char>(text[i]);
            continue;
        }
        end[0] = '<';
        end[1] = "0123456789ABCDEF"[text[i] >> 4];
        end[2] = "0123456789ABCDEF"[text[i] & 0xF];
        end[3] = '>';
        end += 4;
    }
    return end;
}

// The bytes of Name up to the first NUL, at most 8. They go out as stored,
// except on an interactive terminal, where controls are shown as line_shown
// says. Only the name's own bytes are looked at: a C2 in its eighth byte is a
// byte of its own, whatever the field after the name holds.
inline char* line_name(char* end, const SectionHeader& section, Terminal terminal) {
    if (terminal == NoTerminal) {  // all eight bytes are stored; the cursor moves by the name's length
        uint64_t name = load_little64(section.Name);
        store_little64(end, name);
        // Whole-word steps instead of a branch per byte: the lowest byte whose
        // top bit nuls has set is the first NUL.
        uint64_t nuls = (name - 0x0101010101010101u) & ~name & 0x8080808080808080u;
        uint32_t low = static_cast<uint32_t>(nuls), high = static_cast<uint32_t>(nuls >> 32);
        if (low != 0) return end + __builtin_ctz(low) / 8;
        return end + (high != 0 ? 4 + __builtin_ctz(high) / 8 : 8);
    }
    uint16_t length = 0;
    while (length < sizeof section.Name && section.Name[length] != 0) ++length;
    for (uint16_t i = 0, taken; i < length; i = static_cast<uint16_t>(i + taken))
        end = line_shown(end, section.Name + i, static_cast<uint16_t>(length - i), taken,
                         terminal);
    return end;
}

// Appends value in decimal, without leading zeros: only the message of a cut
// section table gives one. Counts the digits first, then puts them from the
// last.
inline char* line_decimal(char* end, Count value) {
    uint16_t digits = 1;
    for (Count rest = static_cast<Count>(value / 10u); rest != 0;
         rest = static_cast<Count>(rest / 10u))
        ++digits;
    end += digits;
    char* digit = end;
    do {
        *--digit = static_cast<char>('0' + value % 10u);
        value = static_cast<Count>(value / 10u);
    } while (value != 0);
    return end;
}

// Appends a line end of one or two characters.
inline char* line_end(char* end, const char* text) {
    end[0] = text[0];
    end[1] = text[1];
    return end + (text[1] != '\0' ? 2 : 1);
}

#endif
