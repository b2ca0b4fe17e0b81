// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Pellam
// Address lookup: tests each section's source range and prints the translated
// address of the first section that holds it.
#include "line.h"
#include "translator.h"
#include "walk.h"

bool section_test(const PlatformServices& io, const DirectionProfile& profile,
                  Address address, const SectionHeader& section) {
    Address translated;
    if (!section_holds(profile, address, section, translated)) return false;

    char* end = line_hex(line_start(io), translated);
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
