// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Pellam
// libFuzzer target over the whole run of both tools.
//
// One input is one run. Its layout:
//   byte 0   mode
//            bit 0     direction: 0 Ostrel (VirtualToFile), 1 Marrick (FileToVirtual)
//            bits 1-2  arguments: 0 none, 1 the file (list mode), 2 the file and an
//                      address (lookup mode), 3 the same and one more argument
//            bit 3     the standard output is a terminal: one that reads UTF-8, or
//                      where the input's length over 7 is odd, a DOS code page
//            bit 4     the line end is CR LF instead of LF
//            bit 5     the file cannot be opened
//            bit 6     sparse: the file bytes after the first 64 lie at the offset
//                      given by the 4 bytes after the address (zeros in between)
//            bit 7     repeated: the last 40 bytes of the file are there as many more
//                      times as the 2 bytes after the address (and offset) say, so
//                      that a short input can hold a table of up to 65535 sections
//   then     the address argument, up to the first NUL byte
//   then     (sparse only) the 4-byte little-endian offset
//   then     (repeated only) the 2-byte little-endian count of repeats
//   then     the file bytes
//
// For every input the target checks what must hold whatever the bytes are, and
// aborts on the first violation:
//   - the banner comes first, and the status is one of a run whose output
//     went out whole (translator/statuses.h), success_status to section_cut_status;
//   - a fault prints exactly one message, after any listing lines, and nothing
//     follows it; every listing and result line has its shape;
//   - no read reaches past the last section header that the run needed, as
//     worked out here from the input bytes alone;
//   - the run ends (libFuzzer reports a run that does not as a timeout).
// The expected output itself is built here independently of the translator,
// from the same bytes, and must match exactly; only the statuses and their
// messages are the logic's own (translator/statuses.h), named once.
//
// The same file then goes to the C library (library/, <ostrelmarrick.h>)
// where it fits in memory (every file but a sparse one placed far out): in
// memory, in a heap block of its exact size, and through a read function that
// hands it over in pieces of 1 to 71 bytes (by the input's length; larger in a
// file of over 16 KiB), ending with 0 or with an error. In each form om_sections must hand over what each
// tool lists (Ostrel's ranges and Marrick's), om_rva_to_offset and
// om_offset_to_rva of the address argument (om_address) must answer what
// each tool prints, and om_message must give each fault's message, whole and
// cut to a short buffer; every piece the read function is asked for must lie
// inside the caller's om_image. AddressSanitizer stops any read past the
// image in memory and any write past the om_image or the message's buffer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "translator/translator.h"
#include <ostrelmarrick.h>

namespace {

const char* const file_name = "image.exe";

// The file of one run: the first 64 bytes at offset 0, the rest at `placed`,
// its last 40 bytes repeated to make `rest_length` in all.
struct FuzzFile {
    const uint8_t* head;
    uint64_t head_size;
    const uint8_t* rest;
    uint64_t rest_size;
    uint64_t rest_length;
    uint64_t placed;
    uint64_t length;

    uint8_t at(uint64_t offset) const {
        if (offset < head_size) return head[offset];
        if (offset < placed || offset - placed >= rest_length) return 0;
        uint64_t inside = offset - placed;
        if (inside < rest_size) return rest[inside];
        return rest[rest_size - 40 + (inside - rest_size) % 40];
    }
    uint32_t u16(uint64_t offset) const { return at(offset) | uint32_t(at(offset + 1)) << 8; }
    uint32_t u32(uint64_t offset) const {
        return u16(offset) | u16(offset + 2) << 16;
    }
};

struct FuzzPlatform {
    FuzzFile file;
    bool opens;
    bool opened = false;
    int64_t position = 0;
    uint64_t furthest_read = 0;  // one past the last byte any read delivered
    uint64_t reads = 0;
    std::string output;
    uint16_t drain_piece = 0;  // bytes a drain takes at most; 0: all
    uint64_t drains = 0;
};

FuzzPlatform& self(void* context) { return *static_cast<FuzzPlatform*>(context); }

void fail(const char* what, const FuzzPlatform& p, const std::string& expected) {
    std::fprintf(stderr, "invariant broken: %s\n--- output (%zu bytes) ---\n%s\n", what,
                 p.output.size(), p.output.c_str());
    if (!expected.empty())
        std::fprintf(stderr, "--- expected (%zu bytes) ---\n%s\n", expected.size(),
                     expected.c_str());
    std::abort();
}

bool fuzz_open(void* context, const char* name) {
    FuzzPlatform& p = self(context);
    if (p.opened || std::strcmp(name, file_name) != 0) fail("open called twice or with another name", p, "");
    p.opened = true;
    return p.opens;
}

uint16_t fuzz_read(void* context, void* buffer, uint16_t count) {
    FuzzPlatform& p = self(context);
    if (!p.opened || !p.opens) fail("read without an open file", p, "");
    ++p.reads;
    uint16_t delivered = 0;
    while (delivered < count && static_cast<uint64_t>(p.position) < p.file.length)
        static_cast<uint8_t*>(buffer)[delivered++] = p.file.at(static_cast<uint64_t>(p.position++));
    if (delivered > 0 && static_cast<uint64_t>(p.position) > p.furthest_read)
        p.furthest_read = static_cast<uint64_t>(p.position);
    return delivered;
}

// File positions are signed 32-bit: a seek that would leave 0..0x7FFFFFFF fails.
bool fuzz_seek(void* context, int32_t offset, SeekOrigin origin) {
    FuzzPlatform& p = self(context);
    if (!p.opened || !p.opens) fail("seek without an open file", p, "");
    int64_t target = origin == SeekFromStart ? offset : p.position + offset;
    if (target < 0 || target > 0x7FFFFFFF) return false;
    p.position = target;
    return true;
}

// Each drain takes a part of what it is given, chosen by the input, so that
// the output loop is driven through short writes and waits as well.
int32_t fuzz_drain(void* context, const char* bytes, uint16_t size) {
    FuzzPlatform& p = self(context);
    if (size == 0) fail("a drain of nothing", p, "");
    uint16_t take = p.drain_piece == 0 ? size : p.drain_piece < size ? p.drain_piece : size;
    if (++p.drains % 5 == 0 && p.drain_piece != 0) take = 0;  // a full pipe: nothing for now
    p.output.append(bytes, take);
    return take;
}

// ---- The expected run, worked out from the input bytes alone. ----

std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(value));
    return text;
}

// The address argument: hexadecimal after optional blanks, sign and 0x;
// saturates at 0xFFFFFFFF, and a minus sign negates modulo 2^32.
uint32_t expected_address(const char* text) {
    static const char digits[] = "0123456789abcdef0123456789ABCDEF";
    while (*text != 0 && std::strchr(" \t\n\v\f\r", *text) != nullptr) ++text;
    bool minus = *text == '-';
    if (*text == '+' || *text == '-') ++text;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text += 2;
    uint64_t value = 0;
    for (const char* digit; *text != 0 && (digit = std::strchr(digits, *text)) != nullptr; ++text) {
        value = value * 16 + static_cast<uint64_t>(digit - digits) % 16;
        if (value > 0xFFFFFFFFu) value = 0x100000000u;  // stays saturated
    }
    if (value > 0xFFFFFFFFu) return 0xFFFFFFFFu;
    return minus ? static_cast<uint32_t>(0x100000000u - value) : static_cast<uint32_t>(value);
}

// On a terminal: C0 controls and DEL in caret notation. On one that reads
// UTF-8, C1 controls (a bare byte 0x80 to 0x9F, or U+0080 to U+009F in UTF-8)
// and bidirectional controls (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066
// to U+2069) as <XX> per byte; the bytes of every other well-formed UTF-8
// sequence, and all other bytes, as they are. On a code-page terminal every
// other byte as it is.
bool bidirectional(uint32_t code) {
    return code == 0x061C || code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E) ||
           (code >= 0x2066 && code <= 0x2069);
}

std::string shown_name(const std::string& raw, bool code_page) {
    std::string shown;
    auto escaped = [&](uint8_t byte) {
        char text[8];
        std::snprintf(text, sizeof text, "<%02X>", byte);
        shown += text;
    };
    for (size_t i = 0; i < raw.size();) {
        uint8_t byte = static_cast<uint8_t>(raw[i]);
        // The sequence's length and the range of its second byte, by its first.
        size_t length = 0;
        uint8_t low = 0x80, high = 0xBF;
        if (byte >= 0xC2 && byte <= 0xDF) length = 2;
        if (byte >= 0xE0 && byte <= 0xEF) length = 3;
        if (byte >= 0xF0 && byte <= 0xF4) length = 4;
        if (byte == 0xE0) low = 0xA0;
        if (byte == 0xED) high = 0x9F;
        if (byte == 0xF0) low = 0x90;
        if (byte == 0xF4) high = 0x8F;
        bool whole = length != 0 && i + length <= raw.size();
        for (size_t k = 1; whole && k < length; ++k) {
            uint8_t next = static_cast<uint8_t>(raw[i + k]);
            whole = next >= (k == 1 ? low : 0x80) && next <= (k == 1 ? high : 0xBF);
        }
        uint32_t code = 0;
        for (size_t k = 0; whole && k < length; ++k)
            code = k == 0 ? byte & (0x7Fu >> length) : code << 6 | (static_cast<uint8_t>(raw[i + k]) & 0x3Fu);
        if (byte < 0x20 || byte == 0x7F) {
            shown += '^';
            shown += byte == 0x7F ? '?' : static_cast<char>(byte + 0x40);
            ++i;
        } else if (code_page) {
            shown += static_cast<char>(byte);
            ++i;
        } else if (whole && ((code >= 0x80 && code <= 0x9F) || bidirectional(code))) {
            for (size_t k = 0; k < length; ++k) escaped(static_cast<uint8_t>(raw[i + k]));
            i += length;
        } else if (whole) {
            shown += raw.substr(i, length);
            i += length;
        } else if (byte >= 0x80 && byte <= 0x9F) {
            escaped(byte);
            ++i;
        } else {
            shown += static_cast<char>(byte);
            ++i;
        }
    }
    return shown;
}

std::string expected_name(const FuzzFile& f, uint64_t header, Terminal terminal) {
    std::string name;
    for (uint64_t i = 0; i < 8 && f.at(header + i) != 0; ++i) name += static_cast<char>(f.at(header + i));
    return terminal != NoTerminal ? shown_name(name, terminal == CodePageTerminal) : name;
}

struct Expected {
    int status;
    std::string lines;       // everything after the banner
    uint64_t read_bound;     // no read may deliver a byte at or past this
    uint64_t read_calls;     // at most this many reads
    bool name_holds_line_end;  // a printed name holds CR or LF
};

Expected expect(const FuzzFile& f, bool marrick, int arguments, bool opens, Terminal terminal,
                const char* address_text, const std::string& eol) {
    Expected e = {0, "", 0, 0, false};
    auto end = [&](int status, const std::string& line) {
        e.status = status;
        e.lines += line + eol;
        return e;
    };
    auto read = [&](uint64_t at, uint64_t size) {
        ++e.read_calls;
        uint64_t stop = at + size < f.length ? at + size : f.length;
        if (at < f.length && stop > e.read_bound) e.read_bound = stop;
        return at + size <= f.length;
    };
    if (arguments == 0) return end(no_file_name_status, no_file_name_message);
    if (!opens)
        return end(cannot_open_status,
                   std::string(cannot_open_message) + file_name + cannot_open_message_end);
    if (!read(0, 64)) return end(too_small_status, too_small_message);
    if (f.at(0) != 'M' || f.at(1) != 'Z')
        return end(no_mz_header_status, no_mz_header_message);
    uint64_t pe = f.u32(60);
    if (pe > 0x7FFFFFFF) return end(pe_seek_failed_status, pe_seek_failed_message);
    if (!read(pe, 24)) return end(pe_header_cut_status, pe_header_cut_message);
    if (f.at(pe) != 'P' || f.at(pe + 1) != 'E' || f.at(pe + 2) != 0 || f.at(pe + 3) != 0)
        return end(no_pe_header_status, no_pe_header_message);
    uint32_t count = f.u16(pe + 6);
    uint64_t table = pe + 24 + f.u16(pe + 20);
    if (table > 0x7FFFFFFF) return end(section_seek_failed_status, section_seek_failed_message);

    bool lookup = arguments >= 2;
    uint32_t address = lookup ? expected_address(address_text) : 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint64_t h = table + 40 * uint64_t{i};
        if (!read(h, 40))
            return end(section_cut_status,
                       section_cut_message + std::to_string(i) + section_cut_message_end);
        uint32_t virtual_size = f.u32(h + 8), virtual_address = f.u32(h + 12);
        uint32_t raw_size = f.u32(h + 16), raw_pointer = f.u32(h + 20);
        auto name = [&] {
            std::string text = expected_name(f, h, terminal);
            if (text.find_first_of("\r\n") != std::string::npos) e.name_holds_line_end = true;
            return text;
        };
        if (!lookup) {
            uint32_t start = marrick ? virtual_address : raw_pointer;
            uint32_t length = marrick ? virtual_size : raw_size;
            char line[40];
            int size = length == 0
                ? std::snprintf(line, sizeof line, "%X ", static_cast<unsigned>(start))
                : std::snprintf(line, sizeof line, "%X-%X Size:%X ", static_cast<unsigned>(start),
                                static_cast<unsigned>(start + length - 1u),
                                static_cast<unsigned>(length));
            e.lines.append(line, static_cast<size_t>(size));
            e.lines += name();
            e.lines += eol;
            continue;
        }
        uint64_t start = marrick ? raw_pointer : virtual_address;
        uint64_t length = marrick ? raw_size : virtual_size;
        uint64_t base = marrick ? virtual_address : raw_pointer;
        // A range that runs past 0xFFFFFFFF never holds anything.
        if (start + length <= 0xFFFFFFFFu && address >= start && address < start + length)
            return end(success_status,
                       hex(static_cast<uint32_t>((address - start + base) & 0xFFFFFFFFu)) +
                           " in " + name());
    }
    if (lookup) return end(not_found_status, not_found_message + hex(address) + not_found_message_end);
    e.status = success_status;
    return e;
}

// ---- Checks that hold whatever the expected run is. ----

typedef std::string_view Text;

bool is_hex(Text s) {
    if (s.empty() || s.size() > 8 || (s.size() > 1 && s[0] == '0')) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

bool is_decimal(Text s) {
    if (s.empty() || s.size() > 5 || (s.size() > 1 && s[0] == '0')) return false;
    uint32_t value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    return value <= 65535;
}

bool has_prefix(Text s, Text prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

bool has_suffix(Text s, Text suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The one message a fault ends with.
bool is_message(int status, Text line) {
    // A fault's whole message, from the table of statuses.
#define FUZZ_NO_MESSAGE(name, number)
#define FUZZ_MESSAGE(name, number, message) \
    if (status == name##_status) return line == message;
#define FUZZ_FILLED(name, number, before, after)
    TRANSLATOR_STATUSES(FUZZ_NO_MESSAGE, FUZZ_MESSAGE, FUZZ_FILLED, FUZZ_MESSAGE)
#undef FUZZ_NO_MESSAGE
#undef FUZZ_MESSAGE
#undef FUZZ_FILLED
    // The filled-in ones, each with what the run fills in.
    auto filled = [line](Text head, Text tail) {
        return has_prefix(line, head) && has_suffix(line, tail) &&
                       line.size() >= head.size() + tail.size()
                   ? line.substr(head.size(), line.size() - head.size() - tail.size())
                   : Text();
    };
    if (status == cannot_open_status)
        return filled(cannot_open_message, cannot_open_message_end) == file_name;
    if (status == not_found_status) return is_hex(filled(not_found_message, not_found_message_end));
    if (status == section_cut_status)
        return is_decimal(filled(section_cut_message, section_cut_message_end));
    return false;
}

// "S-E Size:L name" or "S name"; the name is at most 8 bytes (32 shown on a
// terminal, where a byte takes at most 4).
bool is_listing_line(Text line, bool terminal) {
    size_t space = line.find(' ');
    if (space == Text::npos) return false;
    Text range = line.substr(0, space);
    Text rest = line.substr(space + 1);
    size_t dash = range.find('-');
    if (dash != Text::npos) {
        if (!is_hex(range.substr(0, dash)) || !is_hex(range.substr(dash + 1))) return false;
        if (!has_prefix(rest, "Size:")) return false;
        size_t next = rest.find(' ');
        if (next == Text::npos || !is_hex(rest.substr(5, next - 5))) return false;
        rest = rest.substr(next + 1);
    } else if (!is_hex(range)) {
        return false;
    }
    return rest.size() <= (terminal ? 32u : 8u);
}

bool is_result_line(Text line, bool terminal) {
    size_t in = line.find(" in ");
    return in != Text::npos && is_hex(line.substr(0, in)) &&
           line.size() - in - 4 <= (terminal ? 32u : 8u);
}

// Splits the output after the banner into lines; only used when no name can
// hold a line end (names are shown escaped on a terminal).
void check_shape(const FuzzPlatform& p, int status, bool lookup, bool terminal,
                 Text body, const std::string& eol, const std::string& expected) {
    if (!has_suffix(body, eol)) fail("output does not end with a line end", p, expected);
    size_t count = 0, from = 0, listing = 0;
    Text last;
    while (from < body.size()) {
        size_t stop = body.find(eol, from);
        Text line = body.substr(from, stop - from);
        from = stop + eol.size();
        bool final_line = from >= body.size();
        if (final_line) {
            last = line;
        } else if (lookup || !is_listing_line(line, terminal)) {
            fail("a line other than a listing line comes before the last line", p, expected);
        } else {
            ++listing;
        }
        ++count;
    }
    const bool success = status == success_status;
    if (success && lookup && !is_result_line(last, terminal)) fail("bad result line", p, expected);
    if (success && !lookup && !is_listing_line(last, terminal)) fail("bad listing line", p, expected);
    if (!success && !is_message(status, last)) fail("the last line is not the fault's message", p, expected);
    // The faults found before the section table: their message is all.
    if (status >= no_file_name_status && status <= section_seek_failed_status && count != 1)
        fail("an early fault printed more than its message", p, expected);
    if (status == section_cut_status && !lookup &&
        last != section_cut_message + std::to_string(listing) + section_cut_message_end)
        fail("the cut-off index is not the number of listed sections", p, expected);
}

// ---- The library, on the same file ----

// Files up to this length are made whole in memory: every one but a sparse
// file placed far out (a table of 65535 repeated sections takes 2.6 MB).
const uint64_t library_file_limit = uint64_t{4} << 20;

// The file's bytes, as FuzzFile::at gives them.
std::vector<uint8_t> whole_file(const FuzzFile& f) {
    std::vector<uint8_t> bytes(f.length, 0);
    if (f.head_size == 0) return bytes;
    std::memcpy(bytes.data(), f.head, f.head_size);
    if (f.rest_size == 0) return bytes;
    std::memcpy(bytes.data() + f.placed, f.rest, f.rest_size);
    for (uint64_t at = f.rest_size; at < f.rest_length; at += 40)
        std::memcpy(bytes.data() + f.placed + at, f.rest + f.rest_size - 40, 40);
    return bytes;
}

struct Stream {
    const std::vector<uint8_t>* bytes;
    uint64_t position;
    size_t piece;
    bool error_at_end;
    const om_image* image;
};

long read_stream(void* context, void* buffer, size_t size) {
    Stream& stream = *static_cast<Stream*>(context);
    const char* from = static_cast<const char*>(buffer);
    const char* image = reinterpret_cast<const char*>(stream.image);
    if (size == 0 || from < image || size > sizeof(om_image) ||
        from + size > image + sizeof(om_image)) {
        std::fprintf(stderr, "invariant broken: the library read %zu bytes into %p, outside "
                             "its om_image at %p\n", size, buffer, static_cast<const void*>(image));
        std::abort();
    }
    uint64_t left = stream.bytes->size() - stream.position;
    if (left == 0) return stream.error_at_end ? -1 : 0;  // both the end
    size_t taken = size < stream.piece ? size : stream.piece;
    if (taken > left) taken = static_cast<size_t>(left);
    std::memcpy(buffer, stream.bytes->data() + stream.position, taken);
    stream.position += taken;
    return static_cast<long>(taken);
}

void library_fail(const char* what, const char* form, const std::string& got,
                  const std::string& expected) {
    std::fprintf(stderr, "invariant broken: %s (the library, %s form)\n--- the library (%zu bytes) "
                         "---\n%s\n--- expected (%zu bytes) ---\n%s\n",
                 what, form, got.size(), got.c_str(), expected.size(), expected.c_str());
    std::abort();
}

// The fault's message as a tool prints it, with its line end; checked cut
// to a buffer of cut bytes as well.
std::string library_message(const om_image& image, size_t cut, const char* form) {
    char whole[256];
    size_t length = om_message(&image, whole, sizeof whole);
    if (length >= sizeof whole || std::strlen(whole) != length)
        library_fail("om_message's length", form, whole, "");
    std::vector<char> buffer(cut);
    if (om_message(&image, buffer.data(), cut) != length ||
        (cut > 0 && std::string(buffer.data()) != std::string(whole, length < cut ? length : cut - 1)))
        library_fail("om_message cut to a short buffer", form, whole, "");
    return std::string(whole) + "\n";
}

// A section's name as the tools print it off a terminal.
std::string name_text(const unsigned char name[8]) {
    return std::string(reinterpret_cast<const char*>(name),
                       strnlen(reinterpret_cast<const char*>(name), 8));
}

// One walk of om_sections gives both tools' listings: Ostrel's of the file
// ranges, Marrick's of the memory ranges.
struct Listing {
    std::string lines[2];  // Ostrel's, Marrick's
    uint16_t next;
};

void list_range(std::string& lines, const om_range& range, bool own, const std::string& name) {
    char line[40];
    int size = !own ? std::snprintf(line, sizeof line, "(not its own) ")
               : range.length == 0
                   ? std::snprintf(line, sizeof line, "%X ", static_cast<unsigned>(range.start))
                   : std::snprintf(line, sizeof line, "%X-%X Size:%X ",
                                   static_cast<unsigned>(range.start),
                                   static_cast<unsigned>(range.end),
                                   static_cast<unsigned>(range.length));
    lines.append(line, static_cast<size_t>(size));
    lines += name + "\n";
}

int list_section(void* context, const om_section* section, uint16_t index) {
    Listing& listing = *static_cast<Listing*>(context);
    const om_range& file = section->file_range;
    const om_range& memory = section->memory_range;
    const bool own = index == listing.next++ && file.start == section->pointer_to_raw_data &&
                     file.length == section->size_of_raw_data &&
                     memory.start == section->virtual_address &&
                     memory.length == section->virtual_size;
    const std::string name = name_text(section->name);
    list_range(listing.lines[0], file, own && file.end == file.start + file.length - 1u, name);
    list_range(listing.lines[1], memory, own && memory.end == memory.start + memory.length - 1u,
               name);
    return 0;
}

// The image in one form (0: the exact block in memory, 1: the stream) for one
// walk.
struct Forms {
    std::vector<uint8_t> whole;
    std::unique_ptr<uint8_t[]> exact;  // a block of the file's exact size
    Stream stream;

    void set_up(om_image& image, int form) {
        if (form == 0) {
            om_image_memory(&image, exact.get(), whole.size());
        } else {
            stream.position = 0;
            om_image_read(&image, read_stream, &stream);
        }
    }
};

// Every entry point of the library, in each form, against each tool's run.
void check_library(const FuzzFile& f, const std::string& address, size_t input_size) {
    if (f.length > library_file_limit) return;
    std::unique_ptr<om_image> image(new om_image);
    Forms forms;
    forms.whole = whole_file(f);
    forms.exact.reset(new uint8_t[forms.whole.size()]);
    if (!forms.whole.empty())
        std::memcpy(forms.exact.get(), forms.whole.data(), forms.whole.size());
    // Pieces of 1 to 71 bytes; a long table in pieces of at least a 256th of
    // the file, so that a walk asks for at most some 256 of them.
    size_t piece = 1 + input_size % 11 * 7;
    if (piece < forms.whole.size() / 256) piece += forms.whole.size() / 256;
    forms.stream = {&forms.whole, 0, piece, input_size % 5 == 0, image.get()};
    const size_t cut = input_size % 23;
    const uint32_t at = om_address(address.c_str());
    if (at != expected_address(address.c_str()))
        library_fail("om_address", "any", hex(at), hex(expected_address(address.c_str())));
    // Each tool's listing and lookup, as worked out from the bytes.
    const Expected listed[2] = {expect(f, false, 1, true, NoTerminal, "", "\n"),
                                expect(f, true, 1, true, NoTerminal, "", "\n")};
    const Expected found[2] = {expect(f, false, 2, true, NoTerminal, address.c_str(), "\n"),
                               expect(f, true, 2, true, NoTerminal, address.c_str(), "\n")};
    for (int form = 0; form < 2; ++form) {
        const char* name = form == 0 ? "memory" : "read function";
        Listing listing = {{"", ""}, 0};
        forms.set_up(*image, form);
        om_status status = om_sections(image.get(), list_section, &listing);
        const std::string message = status != om_success ? library_message(*image, cut, name) : "";
        for (int marrick = 0; marrick < 2; ++marrick) {
            const std::string lines = listing.lines[marrick] + message;
            if (static_cast<int>(status) != listed[marrick].status || lines != listed[marrick].lines)
                library_fail(marrick ? "om_sections, Marrick's ranges" : "om_sections, Ostrel's ranges",
                             name, "status " + std::to_string(status) + "\n" + lines,
                             "status " + std::to_string(listed[marrick].status) + "\n" +
                                 listed[marrick].lines);
        }
        for (int marrick = 0; marrick < 2; ++marrick) {
            om_match match;
            forms.set_up(*image, form);
            status = marrick ? om_offset_to_rva(image.get(), at, &match)
                             : om_rva_to_offset(image.get(), at, &match);
            const std::string answer = status == om_success
                                           ? hex(match.address) + " in " + name_text(match.name) + "\n"
                                           : library_message(*image, cut, name);
            if (static_cast<int>(status) != found[marrick].status || answer != found[marrick].lines)
                library_fail(marrick ? "om_offset_to_rva" : "om_rva_to_offset", name,
                             "status " + std::to_string(status) + "\n" + answer,
                             "status " + std::to_string(found[marrick].status) + "\n" +
                                 found[marrick].lines);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t mode = data[0];
    const bool marrick = mode & 1;
    const int arguments = (mode >> 1) & 3;
    const Terminal terminal = !(mode & 8)       ? NoTerminal
                              : size / 7 % 2 == 0 ? Utf8Terminal
                                                  : CodePageTerminal;
    const std::string eol = mode & 16 ? "\r\n" : "\n";
    const bool opens = !(mode & 32);
    const bool sparse = mode & 64;
    const bool repeated = mode & 128;

    size_t at = 1;
    std::string address;
    while (at < size && data[at] != 0) address += static_cast<char>(data[at++]);
    if (at < size) ++at;  // the NUL
    uint64_t placed = 0;
    if (sparse) {
        for (int i = 0; i < 4; ++i, ++at)
            if (at < size) placed |= uint64_t{data[at]} << (8 * i);
    }
    uint64_t repeats = 0;
    if (repeated) {
        for (int i = 0; i < 2; ++i, ++at)
            if (at < size) repeats |= uint64_t{data[at]} << (8 * i);
    }
    if (at > size) at = size;
    const uint8_t* bytes = data + at;
    uint64_t length = size - at;

    FuzzPlatform p;
    p.opens = opens;
    p.file.head = bytes;
    p.file.head_size = length < 64 ? length : 64;
    p.file.rest = bytes + p.file.head_size;
    p.file.rest_size = length - p.file.head_size;
    p.file.rest_length = p.file.rest_size + (p.file.rest_size >= 40 ? 40 * repeats : 0);
    p.file.placed = sparse && placed > 64 ? placed : 64;
    p.file.length = p.file.rest_size ? p.file.placed + p.file.rest_length : p.file.head_size;

    p.drain_piece = static_cast<uint16_t>(size % 7 == 0 ? 0 : size % 7 * 13);
    const ToolSettings tool = {marrick ? FileToVirtual : VirtualToFile,
                               marrick ? "Marrick" : "Ostrel", "2.5", "Fuzz", "Nov  7 2026",
                               "16:30:02"};
    PlatformServices io = {&p, fuzz_open, fuzz_read, fuzz_seek, fuzz_drain, eol.c_str(), terminal};
    const char* argv[] = {"tool", file_name, address.c_str(), "extra", nullptr};
    int status = translator_main(tool, io, arguments + 1, argv);

    Expected e = expect(p.file, marrick, arguments, opens, terminal, address.c_str(), eol);
    const std::string banner = std::string(marrick ? "Marrick" : "Ostrel") + " v2.5" + eol +
                               "By Pellam." + eol + "Fuzz Build Date:Nov  7 2026 16:30:02 GMT+01:00" +
                               eol + eol;

    if (status < success_status || status > section_cut_status)
        fail("a status no run whose output went out can end with", p, e.lines);
    if (!has_prefix(p.output, banner)) fail("the banner does not come first", p, e.lines);
    if (p.furthest_read > e.read_bound) fail("a read reached past the headers the run needed", p, e.lines);
    if (p.reads > e.read_calls) fail("more reads than the run needed", p, e.lines);
    const Text body = Text(p.output).substr(banner.size());
    // Off a terminal a name goes out raw and may hold a line end itself; the
    // lines then cannot be told apart by their shape alone.
    if (!body.empty() && !e.name_holds_line_end)
        check_shape(p, status, arguments >= 2, terminal != NoTerminal, body, eol, e.lines);
    if (status != e.status) fail(("status " + std::to_string(status) + ", expected " +
                                  std::to_string(e.status)).c_str(), p, e.lines);
    if (body != e.lines) fail("output differs from the expected run", p, e.lines);
    if (opens) check_library(p.file, address, size);
    return 0;
}
