// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Pellam
// An in-memory file and a captured standard output for running the translator
// in tests. The file is sparse: chunks of bytes at offsets, zeros between them.
#ifndef TESTS_MEMORY_PLATFORM_H
#define TESTS_MEMORY_PLATFORM_H

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/read_ahead.h"
#include "translator/translator.h"

struct MemoryFile {
    std::map<uint64_t, std::string> chunks;
    uint64_t length = 0;

    void put(uint64_t offset, const std::string& bytes) {
        chunks[offset] = bytes;
        if (offset + bytes.size() > length) length = offset + bytes.size();
    }
    char at(uint64_t offset) const {
        auto it = chunks.upper_bound(offset);
        if (it == chunks.begin()) return 0;
        --it;
        uint64_t inside = offset - it->first;
        return inside < it->second.size() ? it->second[inside] : 0;
    }
};

// The file is read and sought through the read-ahead cache and the seek rule
// of the POSIX and Win32 layers (platform/read_ahead.h), over a fill from the
// memory file: at the position asked for, or, for a stream, in order and in
// pieces of at most stream_piece bytes, as a pipe delivers them.
//
// The output is drained into a string, by writes that may take only part of
// what they are given, take none at all for a while (a full pipe), report more
// than they took (some consoles) or fail.
struct MemoryPlatform {
    MemoryFile file;
    std::string expected_name;       // the name that opens; any other fails
    Terminal terminal = NoTerminal;
    std::string line_end = "\n";
    bool stream = false;             // the file is a pipe: its bytes come in order only
    int64_t stream_piece = 0;        // bytes a stream delivers at most per fill; 0: as asked
    uint64_t streamed = 0;           // bytes of the stream delivered so far
    std::unique_ptr<BufferedFile> buffered = std::make_unique<BufferedFile>();
    uint64_t furthest_read = 0;      // one past the last byte any read delivered
    int reads = 0;

    std::string output;
    uint32_t drain_most = 0xFFFFFFFF;  // bytes a drain takes at most
    int idle_every = 0;                // every nth drain takes none (0: never)
    size_t fails_at = std::string::npos;  // a drain that would pass this many bytes fails
    bool reports_double = false;       // takes all and says it took twice as much
    int drains = 0, drains_after_failure = 0, largest_drain = 0;
    std::vector<std::string> pieces;   // what each drain took
    bool drain_failed = false;

    PlatformServices services() {
        return {this, open, read, seek, drain, line_end.c_str(), terminal};
    }

    static MemoryPlatform& self(void* context) { return *static_cast<MemoryPlatform*>(context); }
    static int64_t fill(void* context, int64_t position, char* buffer, int64_t size) {
        MemoryPlatform& p = self(context);
        if (p.stream) {
            position = static_cast<int64_t>(p.streamed);
            if (p.stream_piece != 0 && size > p.stream_piece) size = p.stream_piece;
        }
        int64_t got = 0;
        while (got < size && static_cast<uint64_t>(position + got) < p.file.length) {
            buffer[got] = p.file.at(static_cast<uint64_t>(position + got));
            ++got;
        }
        p.streamed += static_cast<uint64_t>(got);
        return got;
    }
    static bool open(void* context, const char* name) {
        MemoryPlatform& p = self(context);
        if (p.expected_name != name) return false;
        *p.buffered = BufferedFile();
        p.buffered->seekable = !p.stream;
        return true;
    }
    static uint16_t read(void* context, void* buffer, uint16_t count) {
        MemoryPlatform& p = self(context);
        ++p.reads;
        uint16_t delivered = buffered_read(*p.buffered, fill, context, buffer, count);
        uint64_t position = static_cast<uint64_t>(buffered_position(*p.buffered));
        if (delivered > 0 && position > p.furthest_read) p.furthest_read = position;
        return delivered;
    }
    static bool seek(void* context, int32_t offset, SeekOrigin origin) {
        return buffered_seek(*self(context).buffered, offset, origin);
    }
    // Only the bytes a drain takes are copied: a drain of one byte at a time
    // stays cheap.
    int32_t take(const char* bytes, size_t given) {
        ++drains;
        if (drain_failed) ++drains_after_failure;
        if (given > static_cast<size_t>(largest_drain)) largest_drain = int(given);
        if (idle_every != 0 && drains % idle_every == 0) return 0;
        size_t size = std::min<size_t>(given, drain_most);
        if (output.size() + size > fails_at) {
            drain_failed = true;
            return -1;
        }
        output.append(bytes, size);
        pieces.emplace_back(bytes, size);
        return int32_t(reports_double ? 2 * size : size);
    }
    static int32_t drain(void* context, const char* bytes, uint16_t size) {
        return self(context).take(bytes, size);
    }
};

// Little-endian field writers for building images.
inline std::string le16(uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; }
inline std::string le32(uint32_t v) {
    return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF),
                       char(v >> 24)};
}

struct Section {
    std::string name;  // up to 8 bytes, NUL-padded
    uint32_t virtual_size, virtual_address, raw_size, raw_pointer;
};

inline std::string section_header(const Section& s) {
    std::string name = s.name;
    name.resize(8, '\0');
    return name + le32(s.virtual_size) + le32(s.virtual_address) + le32(s.raw_size) +
           le32(s.raw_pointer) + std::string(16, '\x7F');  // unexamined fields, never zero
}

// A PE image: DOS header, PE header at lfanew, an optional header of
// optional_size bytes, then the section table.
struct Image {
    uint32_t lfanew = 0x80;
    uint16_t optional_size = 0xE0;
    std::vector<Section> sections;
    int section_count = -1;  // NumberOfSections if not the number of sections given

    uint64_t table_offset() const { return uint64_t{lfanew} + 24 + optional_size; }

    MemoryFile file() const {
        MemoryFile f;
        std::string dos(64, '\0');
        dos[0] = 'M';
        dos[1] = 'Z';
        std::memcpy(&dos[60], le32(lfanew).data(), 4);
        f.put(0, dos);
        uint16_t count = section_count >= 0 ? uint16_t(section_count) : uint16_t(sections.size());
        std::string pe = std::string("PE\0\0", 4) + le16(0x14C) + le16(count) + le32(0) +
                         le32(0) + le32(0) + le16(optional_size) + le16(0x102);
        f.put(lfanew, pe + std::string(optional_size, '\xAA'));
        std::string table;
        for (const Section& s : sections) table += section_header(s);
        f.put(table_offset(), table);
        return f;
    }
};

struct RunResult {
    int status;
    std::string output;  // everything after the banner
    std::string whole;   // everything
    uint64_t furthest_read;
};

inline const ToolSettings& settings(TranslationDirection d) {
    static const ToolSettings ostrel = {VirtualToFile, "Ostrel", "2.5", "Test", "Nov  7 2026",
                                        "16:30:02"};
    static const ToolSettings marrick = {FileToVirtual, "Marrick", "2.5", "Test", "Nov  7 2026",
                                         "16:30:02"};
    return d == VirtualToFile ? ostrel : marrick;
}

inline std::string banner(TranslationDirection d) {
    return std::string(d == VirtualToFile ? "Ostrel" : "Marrick") +
           " v2.5\nBy Pellam.\nTest Build Date:Nov  7 2026 16:30:02 GMT+01:00\n\n";
}

inline RunResult run_tool(TranslationDirection d, MemoryPlatform& platform,
                    std::vector<const char*> args) {
    args.insert(args.begin(), "tool");
    PlatformServices io = platform.services();
    int status = translator_main(settings(d), io, int(args.size()), args.data());
    std::string rest = platform.output;
    std::string head;
    for (char c : banner(d)) head += c == '\n' ? platform.line_end : std::string(1, c);
    if (rest.compare(0, head.size(), head) == 0) rest.erase(0, head.size());
    return {status, rest, platform.output, platform.furthest_read};
}

// How the file comes: a seekable file, or a stream in pieces of at most
// stream_piece bytes (0: as many as asked).
struct FileKind {
    bool stream;
    int64_t stream_piece;
};
const FileKind seekable_file = {false, 0};
const FileKind file_kinds[] = {seekable_file, {true, 0}, {true, 1}, {true, 7}, {true, 4096}};

inline std::string describe(const FileKind& kind) {
    return kind.stream ? "stream in pieces of " + std::to_string(kind.stream_piece) : "file";
}

inline RunResult run_tool(TranslationDirection d, const MemoryFile& file,
                    std::vector<const char*> args, FileKind kind = seekable_file) {
    MemoryPlatform platform;
    platform.stream = kind.stream;
    platform.stream_piece = kind.stream_piece;
    platform.file = file;
    platform.expected_name = "image.exe";
    args.insert(args.begin(), "image.exe");
    return run_tool(d, platform, args);
}

// A GoogleTest name for a case of a table: letters and digits kept, every run
// of anything else one underscore. Each case's own name, so that a single case
// can be picked out with ctest -R or --gtest_filter.
inline std::string case_name(const std::string& text) {
    std::string name;
    for (char c : text) {
        bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (plain)
            name += c;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    return name;
}

#endif
