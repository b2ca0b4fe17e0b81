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
