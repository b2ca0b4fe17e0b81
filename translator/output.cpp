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

// Uppercase hexadecimal, all 32 bits, no prefix and no leading zeros. All
// eight digits are made at once: each nibble is spread into a byte of its
// own, the bytes become '0'-'9' or 'A'-'F' together and are put most
// significant first. The leading zeros are shifted out, the eight bytes are
// stored whole, and the line grows by the digits that count.
void line_hex(Line& line, Address value) {
    uint64_t nibbles = value;
    nibbles = (nibbles | nibbles << 16) & 0x0000FFFF0000FFFFull;
    nibbles = (nibbles | nibbles << 8) & 0x00FF00FF00FF00FFull;
    nibbles = (nibbles | nibbles << 4) & 0x0F0F0F0F0F0F0F0Full;
    uint64_t letters = ((nibbles + 0x0606060606060606ull) >> 4) & 0x0101010101010101ull;
    uint64_t digits = __builtin_bswap64(nibbles + 0x3030303030303030ull + letters * 7u);
    uint16_t count = value == 0 ? 1 : static_cast<uint16_t>((35 - __builtin_clz(value)) / 4);
    digits >>= 8 * (8 - count);
    __builtin_memcpy(line.text + line.length, &digits, 8);
    line.length = static_cast<uint16_t>(line.length + count);
}

void line_decimal(Line& line, Count value) {
    uint16_t digits = 1;
    for (Count rest = static_cast<Count>(value / 10u); rest != 0;
         rest = static_cast<Count>(rest / 10u))
        ++digits;
    line.length = static_cast<uint16_t>(line.length + digits);
    char* digit = line.text + line.length;
    do {
        *--digit = static_cast<char>('0' + value % 10u);
        value = static_cast<Count>(value / 10u);
    } while (value != 0);
}

// The bytes of Name up to the first NUL, at most 8. They go out as stored,
// except on an interactive terminal, where a control byte (below 0x20, and
// DEL) is shown in caret notation so that a hostile name cannot drive the
// terminal: ESC prints as ^[ and DEL as ^?.
void line_name(Line& line, const SectionHeader& section, bool terminal) {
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

void put_line(const PlatformServices& io, Line& line) {
    for (const char* end = io.line_end; *end != '\0'; ++end) line.text[line.length++] = *end;
    io.write(io.context, line.text, line.length);
}
