// The address translator: the whole logic of Ostrel and Marrick.
//
// The logic never calls the operating system. Everything it needs from the
// outside world (the file, the standard output) comes through PlatformServices,
// which each platform fills in. It uses no heap, no exceptions and no RTTI, and
// only fixed-width types, so the same source builds natively, for 32-bit
// Windows and freestanding for 16-bit real-mode DOS.
#ifndef TRANSLATOR_TRANSLATOR_H
#define TRANSLATOR_TRANSLATOR_H

#include <stdint.h>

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

// Which tool a build is: Ostrel translates an RVA into a file offset, Marrick
// a file offset into an RVA.
enum TranslationDirection { VirtualToFile, FileToVirtual };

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

// What a deliverable's build fixes: direction, names for the banner, and the
// compiler's __DATE__ ("Nov  7 2026") and __TIME__ ("16:30:02").
struct ToolSettings {
    TranslationDirection direction;
    const char* tool_name;
    const char* platform_word;
    const char* build_date;
    const char* build_time;
};

enum SeekOrigin { SeekFromStart, SeekFromCurrent };

// The services a platform gives the logic. File positions are signed 32-bit on
// every platform: a seek whose resulting position would be negative or above
// 0x7FFFFFFF fails. A position past the end of the file is not a failure.
struct PlatformServices {
    void* context;
    // Opens the named file read-only in binary mode; false if it cannot be
    // opened or is not something that can be read as a file (a directory).
    bool (*open)(void* context, const char* name);
    // Reads up to count bytes into buffer; returns how many arrived. A failed
    // read delivers 0.
    uint16_t (*read)(void* context, void* buffer, uint16_t count);
    bool (*seek)(void* context, int32_t offset, SeekOrigin origin);
    // Writes bytes to the standard output exactly as given.
    void (*write)(void* context, const char* text, uint16_t length);
    // The line end of the platform's text output ("\n" or "\r\n").
    const char* line_end;
    // The standard output is an interactive terminal: control characters of
    // section names and of the file name are shown escaped (line.h) instead
    // of being sent raw.
    bool terminal;
    // Writes the file name, as shown on the interactive terminal, as text in
    // UTF-8 rather than as bytes; null where write serves for that (a
    // terminal that takes the bytes as they are). The Windows console takes it
    // through its wide API, whatever its code page.
    void (*write_text)(void* context, const char* text, uint16_t length);
};

// The entry of every tool. Returns the exit status, 0 to 10.
int translator_main(const ToolSettings& tool, const PlatformServices& io, int argc,
                    const char* const* argv);

// Address lookup.
// Converts the address argument: always hexadecimal, never fails.
Address convert_address(const char* text);
// Tests whether the section holds the address; on a match prints the result
// line and returns true.
bool section_test(const PlatformServices& io, const DirectionProfile& profile,
                  Address address, const SectionHeader& section);
// Prints the message for an address that no section holds.
void report_not_found(const PlatformServices& io, Address address);

// Text output shared by the run and the lookup (output.cpp); the lines that
// carry numbers and names are built with line.h.
void put_text(const PlatformServices& io, const char* text);
// Text from outside (the file name): as put_text, except that on an
// interactive terminal control characters are shown escaped (line.h).
void put_shown_text(const PlatformServices& io, const char* text);
void put_line_end(const PlatformServices& io);

#endif
