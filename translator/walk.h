// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Pellam
// The header walk, the address argument and the section test: how an image
// is read, an address taken and a section found to hold it. The tools (translator.cpp, lookup.cpp)
// and the library (library/ostrelmarrick.cpp) run these and only these; what
// each does with a section, print a line or hand over a record, is its own.
//
// Inline: each caller's loop over the section table keeps its cursor and its
// settings in registers, so that the tools' listing stays as fast, and the
// DOS programs as small, as with the walk written out in place.
#ifndef TRANSLATOR_WALK_H
#define TRANSLATOR_WALK_H

#include "translator.h"

// The fields of each tool's direction.
inline const DirectionProfile& direction_profile(TranslationDirection direction) {
    static constexpr DirectionProfile virtual_to_file = {
        &SectionHeader::PointerToRawData, &SectionHeader::SizeOfRawData,
        &SectionHeader::VirtualAddress,   &SectionHeader::VirtualSize,
        &SectionHeader::PointerToRawData,
    };
    static constexpr DirectionProfile file_to_virtual = {
        &SectionHeader::VirtualAddress,   &SectionHeader::VirtualSize,
        &SectionHeader::PointerToRawData, &SectionHeader::SizeOfRawData,
        &SectionHeader::VirtualAddress,
    };
    return direction == VirtualToFile ? virtual_to_file : file_to_virtual;
}

// Reads size bytes into the header buffer from its first byte; false when
// fewer arrived.
inline bool read_record(const PlatformServices& io, HeaderBuffer& header, uint16_t size) {
    return io.read(io.context, header.bytes, size) == size;
}

// Walks the open image from its start to its section table: the DOS header,
// the seek to e_lfanew, the PE signature and file header, and the seek past
// the optional header, by its declared size alone (its kind and contents are
// never looked at). Returns success_status with section_count set, or the
// status of the fault that ended the walk.
__attribute__((always_inline)) inline int walk_to_sections(const PlatformServices& io,
                                                           HeaderBuffer& header,
                                                           Count& section_count) {
    if (!read_record(io, header, sizeof(DosHeader))) return too_small_status;
    if (header.dos.e_magic[0] != 'M' || header.dos.e_magic[1] != 'Z') return no_mz_header_status;

    if (!io.seek(io.context, static_cast<int32_t>(header.dos.e_lfanew.value()), SeekFromStart))
        return pe_seek_failed_status;
    if (!read_record(io, header, sizeof(FileHeader))) return pe_header_cut_status;
    const uint8_t* signature = header.file.Signature;
    if (signature[0] != 'P' || signature[1] != 'E' || signature[2] != 0 || signature[3] != 0)
        return no_pe_header_status;

    section_count = header.file.NumberOfSections.value();
    uint16_t optional_size = header.file.SizeOfOptionalHeader.value();
    if (!io.seek(io.context, optional_size, SeekFromCurrent)) return section_seek_failed_status;
    return success_status;
}

// Reads the next section header of the table into the header buffer
// (header.section); false where the file cuts it off (section_cut_status).
// Each of section_count calls after walk_to_sections reads one, in order.
inline bool next_section(const PlatformServices& io, HeaderBuffer& header) {
    return read_record(io, header, sizeof(SectionHeader));
}

inline int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The address argument, always hexadecimal (it never fails), with or without
// 0x. Leading white space, one sign and the prefix are accepted; whatever
// follows the digits is ignored. No digits give 0, a value beyond 32 bits gives 0xFFFFFFFF (sign or not), and a minus
// sign negates modulo 2^32.
inline Address convert_address(const char* text) {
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

// Whether the section's range in the space the tool translates from holds
// address; if so, translated is the address in the other space. A range
// whose end wraps past 2^32 never matches.
inline bool section_holds(const DirectionProfile& profile, Address address,
                          const SectionHeader& section, Address& translated) {
    Address start = (section.*profile.source_start).value();
    Address stop = start + (section.*profile.source_length).value();
    if (!(address < stop && address >= start)) return false;
    translated = address - start + (section.*profile.target_base).value();
    return true;
}

#endif
