// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Pellam
// Address lookup: converts the address argument, tests each section's source
// range and prints the translated address of the first section that holds it.
#include "line.h"
#include "translator.h"

static int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Always hexadecimal, with or without 0x. Leading white space, one sign and
// the prefix are accepted; whatever follows the digits is ignored. No digits
// give 0, a value beyond 32 bits gives 0xFFFFFFFF (sign or not), and a minus
// sign negates modulo 2^32.
Address convert_address(const char* text) {
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\v' || *text == '\f' ||
           *text == '\r')
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text += 2;

    Address value = 0;
    bool overflow = false;
    for (int digit; (digit = hex_digit(*text)) >= 0; ++text) {
        if (value > 0x0FFFFFFFu) overflow = true;
        value = (value << 4) | static_cast<Address>(digit);
    }
    if (overflow) return 0xFFFFFFFFu;
    return negative ? 0u - value : value;
}

bool section_test(const PlatformServices& io, const DirectionProfile& profile,
                  Address address, const SectionHeader& section) {
    Address start = (section.*profile.source_start).value();
    Address stop = start + (section.*profile.source_length).value();  // wraps: such a range never matches
    if (!(address < stop && address >= start)) return false;

    char* end = line_hex(line_start(io), address - start + (section.*profile.target_base).value());
    end = line_text(end, " in ");
    end = line_name(end, section, io.terminal);
    line_keep(line_end(end, io.line_end));
    return true;
}

void report_not_found(const PlatformServices& io, Address address) {
    char* end = line_text(line_start(io), not_found_message);
    end = line_hex(end, address);
    end = line_text(end, not_found_message_end);
    line_keep(line_end(end, io.line_end));
}
