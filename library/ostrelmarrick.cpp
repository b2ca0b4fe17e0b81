// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Pellam
// The library: the tools' header walk and section test (translator/walk.h)
// over an image that the caller names by its path, hands over in memory or
// streams through a read function, each read through the read-ahead cache
// and under the seek rule of the tools' own layers (platform/read_ahead.h).
// Everything a walk keeps is in the caller's om_image.
#include <unistd.h>

#include "../platform/posix_file.h"
#include "../translator/line.h"
#include "../translator/walk.h"
#include "ostrelmarrick.h"

namespace {

// The system calls of a path's file: the constant table, as the tools' own
// layer has it.
const PosixCalls system_calls = {open, fstat, close, lseek, pread, read, write, poll, isatty};

enum Source { FromPath, FromMemory, FromRead };

// What om_image holds.
struct Image {
    PosixFile posix;  // the descriptor of a path's file, and the read-ahead cache of every source
    HeaderBuffer header;
    Source source;
    const char* path;
    const uint8_t* data;
    size_t size;
    om_read_function read;
    void* read_context;
    // The last outcome, for om_message: its status, and what fills its message.
    om_status status;
    Address address;
    Count index;
};
static_assert(sizeof(Image) <= OM_IMAGE_SIZE, "om_image holds the state");
static_assert(alignof(Image) <= alignof(om_image), "om_image is aligned for the state");

Image& self(om_image* image) { return *reinterpret_cast<Image*>(image->opaque.bytes); }
const Image& self(const om_image* image) {
    return *reinterpret_cast<const Image*>(image->opaque.bytes);
}
Image& self(void* context) { return *static_cast<Image*>(context); }

// ---- Reading ----

int64_t fill(void* context, int64_t position, char* buffer, int64_t size) {
    Image& image = self(context);
    switch (image.source) {
    case FromPath:
        return posix_file_fill(system_calls, image.posix, position, buffer, size);
    case FromMemory: {
        if (static_cast<uint64_t>(position) >= image.size) return 0;
        size_t left = image.size - static_cast<size_t>(position);
        size_t taken = left < static_cast<size_t>(size) ? left : static_cast<size_t>(size);
        __builtin_memcpy(buffer, image.data + position, taken);
        return static_cast<int64_t>(taken);
    }
    case FromRead:
        break;
    }
    long got = image.read(image.read_context, buffer, static_cast<size_t>(size));
    return got < 0 ? 0 : (got > size ? size : got);
}

uint16_t image_read(void* context, void* buffer, uint16_t count) {
    return buffered_read(self(context).posix.file, fill, context, buffer, count);
}

bool image_seek(void* context, int32_t offset, SeekOrigin origin) {
    return buffered_seek(self(context).posix.file, offset, origin);
}

void set_up(om_image* image, Source source) {
    Image& state = self(image);
    state.source = source;
    state.path = nullptr;
    state.data = nullptr;
    state.size = 0;
    state.read = nullptr;
    state.read_context = nullptr;
    state.status = om_success;
    state.address = 0;
    state.index = 0;
}

// ---- The walk ----

// Opens the image for a walk from its start: its file for a path; the read
// function's stream carries on where it is.
om_status open_image(Image& image) {
    BufferedFile& file = image.posix.file;
    file.seekable = image.source != FromRead;
    file.cached_at = 0;
    file.inside = 0;
    file.cached = 0;
    file.fill_size = 0;
    if (image.source != FromPath) return om_success;
    if (image.path == nullptr) return om_no_file_name;
    return posix_file_open(system_calls, image.posix, image.path) ? om_success : om_cannot_open;
}

void close_image(Image& image) {
    if (image.source == FromPath) system_calls.close(image.posix.descriptor);
}

om_status ended(Image& image, om_status status) {
    image.status = status;
    return status;
}

// Walks the image to its section table and hands each section to visit
// (bool visit(const SectionHeader&, Count)) until it returns true; the
// outcome is the walk's, or om_not_found where visit never stopped it and
// a lookup asked (end_status).
template <typename Visit>
om_status walk(Image& image, om_status end_status, Visit visit) {
    om_status status = open_image(image);
    if (status != om_success) return ended(image, status);
    const PlatformServices io = {&image, nullptr, image_read, image_seek, nullptr, "", NoTerminal};
    Count section_count;
    status = static_cast<om_status>(walk_to_sections(io, image.header, section_count));
    if (status == om_success) {
        status = end_status;
        for (Count index = 0; index < section_count; ++index) {
            if (!next_section(io, image.header)) {
                image.index = index;
                status = om_section_cut;
                break;
            }
            if (visit(image.header.section, index)) {
                status = om_success;
                break;
            }
        }
    }
    close_image(image);
    return ended(image, status);
}

om_range range(const Little32& start, const Little32& length) {
    return {start.value(), start.value() + length.value() - 1u, length.value()};
}

om_status translate(om_image* image, TranslationDirection direction, Address address,
                    om_match* match) {
    Image& state = self(image);
    state.address = address;
    const DirectionProfile& profile = direction_profile(direction);
    return walk(state, om_not_found, [&](const SectionHeader& section, Count index) {
        Address translated;
        if (!section_holds(profile, address, section, translated)) return false;
        match->address = translated;
        match->index = index;
        __builtin_memcpy(match->name, section.Name, sizeof match->name);
        return true;
    });
}

// Appends text to the message being made, as much as fits before the NUL.
struct Message {
    char* buffer;
    size_t size;
    size_t length;
    void put(const char* text, size_t count) {
        for (size_t i = 0; i < count; ++i, ++length)
            if (length + 1 < size) buffer[length] = text[i];
    }
    void put(const char* text) { put(text, __builtin_strlen(text)); }
};

}  // namespace

extern "C" {

const char* om_version(void) { return OSTRELMARRICK_VERSION; }

void om_image_path(om_image* image, const char* path) {
    set_up(image, FromPath);
    self(image).path = path;
}

void om_image_memory(om_image* image, const void* data, size_t size) {
    set_up(image, FromMemory);
    self(image).data = static_cast<const uint8_t*>(data);
    self(image).size = data == nullptr ? 0 : size;
}

void om_image_read(om_image* image, om_read_function read, void* context) {
    set_up(image, FromRead);
    self(image).read = read;
    self(image).read_context = context;
}

om_status om_sections(om_image* image, om_section_function visit, void* context) {
    return walk(self(image), om_success, [&](const SectionHeader& section, Count index) {
        om_section record;
        __builtin_memcpy(record.name, section.Name, sizeof record.name);
        record.virtual_size = section.VirtualSize.value();
        record.virtual_address = section.VirtualAddress.value();
        record.size_of_raw_data = section.SizeOfRawData.value();
        record.pointer_to_raw_data = section.PointerToRawData.value();
        record.file_range = range(section.PointerToRawData, section.SizeOfRawData);
        record.memory_range = range(section.VirtualAddress, section.VirtualSize);
        return visit(context, &record, index) != 0;
    });
}

uint32_t om_address(const char* text) { return convert_address(text); }

om_status om_rva_to_offset(om_image* image, uint32_t rva, om_match* match) {
    return translate(image, VirtualToFile, rva, match);
}

om_status om_offset_to_rva(om_image* image, uint32_t offset, om_match* match) {
    return translate(image, FileToVirtual, offset, match);
}

size_t om_message(const om_image* image, char* buffer, size_t size) {
    const Image& state = self(image);
    Message message = {buffer, size, 0};
    message.put(fault_message(state.status));
    char fill[16];
    switch (state.status) {
    case om_not_found:
        message.put(fill, static_cast<size_t>(line_hex(fill, state.address) - fill));
        message.put(not_found_message_end);
        break;
    case om_cannot_open:
        message.put(state.path);
        message.put(cannot_open_message_end);
        break;
    case om_section_cut:
        message.put(fill, static_cast<size_t>(line_decimal(fill, state.index) - fill));
        message.put(section_cut_message_end);
        break;
    default:
        break;
    }
    if (size > 0) buffer[message.length < size ? message.length : size - 1] = '\0';
    return message.length;
}

}  // extern "C"
