// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Pellam
// The run of a tool: banner, command line, header walk to the section table,
// then one listing line or one lookup test per section header.
#include "line.h"
#include "translator.h"
#include "walk.h"

// Every read of the run lands here, from its first byte.
static HeaderBuffer header;

static void put_banner(const PlatformServices& io, const ToolSettings& tool) {
    put_text(io, tool.tool_name);
    put_text(io, " v");
    put_text(io, tool.version);
    put_line_end(io);
    put_text(io, TOOL_AUTHOR_LINE);
    put_line_end(io);
    put_text(io, tool.platform_word);
    put_text(io, " Build Date:");
    put_text(io, tool.build_date);
    put_text(io, " ");
    put_text(io, tool.build_time);
    put_text(io, " GMT+01:00");
    put_line_end(io);
    put_line_end(io);
}

// Out of line, as is run below: the compiler would otherwise copy what follows
// each of the faults into its place, which the DOS build cannot afford.
__attribute__((noinline)) static int fail(const PlatformServices& io, const char* message,
                                          int status) {
    put_text(io, message);
    put_line_end(io);
    return status;
}

// What every listing line of a run shares, taken from the profile and the
// services once, so that the loop keeps it at hand.
struct ListingStyle {
    Little32 SectionHeader::*start;
    Little32 SectionHeader::*length;
    Terminal terminal;
    char line_end[2];  // the second is NUL for a one-character line end
};

// "S-E Size:L name" with E = S + L - 1, or "S name" when L is 0.
static char* listing_line(char* end, const ListingStyle& style, const SectionHeader& section) {
    Address start = (section.*style.start).value();
    Address length = (section.*style.length).value();
    if (length == 0) {
        end = line_hex(end, start);
    } else {
        // The three numbers, each followed by its separator: "-", " Size:"
        // and none; a loop keeps the small builds small, and the compiler
        // unrolls it where speed counts.
        static const char separators[3][8] = {"-", " Size:", ""};
        static const uint8_t separator_lengths[3] = {1, 6, 0};
        const Address numbers[3] = {start, start + length - 1u, length};
        for (int i = 0; i < 3; ++i) {
            end = line_hex(end, numbers[i]);
            __builtin_memcpy(end, separators[i], 8);
            end += separator_lengths[i];
        }
    }
    end = line_text(end, " ");
    end = line_name(end, section, style.terminal);
    return line_end(end, style.line_end);
}

// The run, from the banner to the status of its outcome.
__attribute__((noinline)) static int run(const ToolSettings& tool, const PlatformServices& io,
                                         int argc, const char* const* argv) {
    put_banner(io, tool);
    if (argc < 2) return fail(io, no_file_name_message, no_file_name_status);

    const char* file_name = argv[1];
    if (!io.open(io.context, file_name)) {
        put_text(io, cannot_open_message);
        put_shown_text(io, file_name);
        return fail(io, cannot_open_message_end, cannot_open_status);
    }
    Count section_count;
    int status = walk_to_sections(io, header, section_count);
    if (status != success_status) return fail(io, fault_message(status), status);

    const bool lookup = argc > 2;
    const Address address = lookup ? convert_address(argv[2]) : 0;
    const DirectionProfile& profile = direction_profile(tool.direction);

    const ListingStyle style = {profile.listed_start, profile.listed_length, io.terminal,
                                {io.line_end[0], io.line_end[1]}};
    char* end = line_start(io);
    for (Count index = 0; index < section_count; ++index) {
        if (!next_section(io, header)) {
            end = line_text(end, section_cut_message);
            end = line_decimal(end, index);
            end = line_text(end, section_cut_message_end);
            line_keep(line_end(end, io.line_end));
            return section_cut_status;
        }
        if (!lookup) {
            end = listing_line(end, style, header.section);
            end = output_room(io, end, line_room);
        } else if (section_test(io, profile, address, header.section)) {
            return success_status;
        }
    }
    line_keep(end);
    if (lookup) {
        report_not_found(io, address);
        return not_found_status;
    }
    return success_status;
}

int translator_main(const ToolSettings& tool, const PlatformServices& io, int argc,
                    const char* const* argv) {
    output_start();
    return output_finish(io, run(tool, io, argc, argv));
}
