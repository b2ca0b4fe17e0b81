// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Pellam
// The address translator: the whole logic of Ostrel and Marrick, inside. The
// platforms see only services.h; this is what the logic's own files share.
//
// No heap, no exceptions, no RTTI, and only fixed-width types, so the same
// source builds natively, for 32-bit Windows and freestanding for 16-bit
// real-mode DOS.
#ifndef TRANSLATOR_TRANSLATOR_H
#define TRANSLATOR_TRANSLATOR_H

#include <stdint.h>

#include "config.h"
#include "services.h"

// Every address, offset and size is an unsigned 32-bit value and arithmetic on
// them wraps modulo 2^32; section counts and indices are unsigned 16-bit.
typedef uint32_t Address;
typedef uint16_t Count;

// Numbers kept as little-endian bytes: every field of the records below, as
// the file holds it. Each is taken byte by byte, by shifts, so the logic reads
// the same numbers on a processor of either byte order; where the processor's
// own order is little-endian, the compiler makes that one load. Always inline:
// an out-of-line copy would be handed the bytes one by one.
struct Little16 {
    uint8_t bytes[2];
    __attribute__((always_inline)) uint16_t value() const {
        return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
    }
};
struct Little32 {
    uint8_t bytes[4];
    __attribute__((always_inline)) uint32_t value() const {
        return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
               uint32_t{bytes[3]} << 24;
    }
};

// The records below are read straight from the file into the header buffer,
// and their fields are taken from it in place. Each field lies at a multiple
// of its size, so a record aligned to 4 lets the compiler load a field whole
// where the processor asks for aligned loads.

// IMAGE_DOS_HEADER: only e_magic and e_lfanew are examined.
struct alignas(4) DosHeader {
    uint8_t e_magic[2];
    uint8_t e_unexamined[58];
    Little32 e_lfanew;  // position of the PE signature from the start of the file
};

// The PE signature followed by IMAGE_FILE_HEADER.
struct alignas(4) FileHeader {
    uint8_t Signature[4];  // 'P', 'E', 0, 0
    Little16 Machine;
    Little16 NumberOfSections;
    Little32 TimeDateStamp;
    Little32 PointerToSymbolTable;
    Little32 NumberOfSymbols;
    Little16 SizeOfOptionalHeader;
    Little16 Characteristics;
};

// IMAGE_SECTION_HEADER, one entry of the section table.
struct alignas(4) SectionHeader {
    uint8_t Name[8];  // NUL-padded; a name of 8 bytes has no terminating NUL
    Little32 VirtualSize;
    Little32 VirtualAddress;
    Little32 SizeOfRawData;
    Little32 PointerToRawData;
    Little32 PointerToRelocations;
    Little32 PointerToLinenumbers;
    Little16 NumberOfRelocations;
    Little16 NumberOfLinenumbers;
    Little32 Characteristics;
};

static_assert(sizeof(DosHeader) == 64, "DOS header layout");
static_assert(sizeof(FileHeader) == 24, "file header layout");
static_assert(sizeof(SectionHeader) == 40, "section header layout");

// The one header buffer. Each read overwrites it from its first byte, so it
// holds only the record read last.
union HeaderBuffer {
    uint8_t bytes[64];
    DosHeader dos;
    FileHeader file;
    SectionHeader section;
};
static_assert(sizeof(HeaderBuffer) == longest_read, "the platforms' longest read");

// The section fields each mode uses. List mode prints the range in the space
// the tool translates into; lookup tests the range in the space it translates
// from and adds the base of the other space.
struct DirectionProfile {
    Little32 SectionHeader::*listed_start;
    Little32 SectionHeader::*listed_length;
    Little32 SectionHeader::*source_start;
    Little32 SectionHeader::*source_length;
    Little32 SectionHeader::*target_base;
};

// Address lookup (lookup.cpp).
// Tests whether the section holds the address; on a match prints the result
// line and returns true.
bool section_test(const PlatformServices& io, const DirectionProfile& profile,
                  Address address, const SectionHeader& section);
// Prints the message for an address that no section holds.
void report_not_found(const PlatformServices& io, Address address);

// Output (output.cpp). Everything a run prints gathers in the one output
// block, which goes out through the platform's drain whenever it may not have
// room for what comes next, and at the end of the run. Lines that carry
// numbers and names are built in the block itself (line.h).
struct OutputBlock {
    uint16_t used;  // bytes the block holds
    // A drain failed: some output is lost. Nothing more goes out, and the run
    // ends with output_failed_status instead of 0.
    bool failed;
    char text[output_block_size];
};
extern OutputBlock output;

// Empties the block for a new run.
void output_start();
// Sends what the block holds, from its start up to end, and empties it;
// returns its start.
char* output_send(const PlatformServices& io, char* end);
// The cursor end, with room after it for size more bytes: when the block may
// not have that room, what it holds goes out first.
inline char* output_room(const PlatformServices& io, char* end, uint16_t size) {
    if (end > output.text + sizeof output.text - size) end = output_send(io, end);
    return end;
}
// Sends what the block still holds and gives the run's exit status: status,
// or output_failed_status for a run that succeeded but whose output failed.
int output_finish(const PlatformServices& io, int status);

// One of the program's own texts, or a text from outside of any length.
void put_text(const PlatformServices& io, const char* text);
// Text from outside (the file name): as put_text, except that on an
// interactive terminal control characters are shown escaped (line.h).
void put_shown_text(const PlatformServices& io, const char* text);
void put_line_end(const PlatformServices& io);

#endif
