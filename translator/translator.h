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

#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "header records are read in place and assume a little-endian target"
#endif

// The records below are read straight from the file into the header buffer
// and their fields are used in place. All fields are little-endian.

// IMAGE_DOS_HEADER: only e_magic and e_lfanew are examined.
struct DosHeader {
    uint8_t e_magic[2];
    uint8_t e_unexamined[58];
    uint32_t e_lfanew;  // position of the PE signature from the start of the file
};

// The PE signature followed by IMAGE_FILE_HEADER.
struct FileHeader {
    uint8_t Signature[4];  // 'P', 'E', 0, 0
    uint16_t Machine;
    uint16_t NumberOfSections;
    uint32_t TimeDateStamp;
    uint32_t PointerToSymbolTable;
    uint32_t NumberOfSymbols;
    uint16_t SizeOfOptionalHeader;
    uint16_t Characteristics;
};

// IMAGE_SECTION_HEADER, one entry of the section table.
struct SectionHeader {
    uint8_t Name[8];  // NUL-padded; a name of 8 bytes has no terminating NUL
    uint32_t VirtualSize;
    uint32_t VirtualAddress;
    uint32_t SizeOfRawData;
    uint32_t PointerToRawData;
    uint32_t PointerToRelocations;
    uint32_t PointerToLinenumbers;
    uint16_t NumberOfRelocations;
    uint16_t NumberOfLinenumbers;
    uint32_t Characteristics;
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
    uint32_t SectionHeader::*listed_start;
    uint32_t SectionHeader::*listed_length;
    uint32_t SectionHeader::*source_start;
    uint32_t SectionHeader::*source_length;
    uint32_t SectionHeader::*target_base;
};

const DirectionProfile& direction_profile(TranslationDirection direction);

// Address lookup (lookup.cpp).
// Converts the address argument: always hexadecimal, never fails.
Address convert_address(const char* text);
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
