// Text output: every line of a run is built from these pieces.
#include "line.h"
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

static void put_shown_part(const PlatformServices& io, const Line& line, const char* end) {
    uint16_t length = static_cast<uint16_t>(end - line.text);
    if (io.write_text != nullptr)
        io.write_text(io.context, line.text, length);
    else
        io.write(io.context, line.text, length);
}

// On a terminal the text goes out shown as line_shown says, gathered in a
// line that is written whenever it may not have room for one more character;
// each character is looked at whole, wherever the writes cut the text.
void put_shown_text(const PlatformServices& io, const char* text) {
    if (!io.terminal) return put_text(io, text);
    const uint8_t* at = reinterpret_cast<const uint8_t*>(text);
    Line line;
    char* end = line.text;
    while (*at != 0) {
        uint16_t left = 0;
        while (left < 4 && at[left] != 0) ++left;  // the longest UTF-8 sequence
        uint16_t taken;
        end = line_shown(end, at, left, taken);
        at += taken;
        if (end > line.text + sizeof line.text - 8) {
            put_shown_part(io, line, end);
            end = line.text;
        }
    }
    put_shown_part(io, line, end);
}

char* line_decimal(char* end, Count value) {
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
