// The buffering that the POSIX and Win32 layers share: a file read through a
// read-ahead buffer at a position the layer keeps itself, and the standard
// output gathered in one buffer and written when full and at the end.
//
// A listing reads once per section header, which in the usual case costs a
// copy of a few bytes and no system call; it writes its lines a block at a
// time, which goes out without a copy.
#ifndef PLATFORM_BUFFERS_H
#define PLATFORM_BUFFERS_H

#include <string.h>

#include "../translator/translator.h"

// The first fill of the cache fetches a page, which holds the headers of a
// usual image; each fill that carries on where the one before ended fetches
// twice as much, up to the whole cache, so that a long section table costs
// few system calls.
const int64_t first_fill = 4096;

// The file position is kept as an offset from the cache's start, so that the
// usual read needs one comparison: inside is negative, or beyond what the
// cache holds, when the next read must fill it first.
struct BufferedFile {
    bool seekable;      // false for a pipe or device: reads go in order, any seek fails
    int64_t cached_at;  // file position of cache[0]
    int64_t inside;     // where the next read starts, from cache[0]
    int64_t cached;     // bytes held in cache
    int64_t fill_size;  // bytes the next fill asks for
    char cache[65536];
};

inline int64_t buffered_position(const BufferedFile& file) { return file.cached_at + file.inside; }

// Reads up to size bytes of the file at position into buffer (in order, for a
// file that is not seekable); returns how many arrived, 0 at the end or on an
// error.
typedef int64_t (*FillFunction)(int64_t position, char* buffer, int64_t size);

// A read that the cache cannot serve whole.
__attribute__((noinline)) inline uint16_t buffered_read_through(BufferedFile& file,
                                                                FillFunction fill, void* buffer,
                                                                uint16_t count) {
    char* into = static_cast<char*>(buffer);
    uint16_t delivered = 0;
    while (delivered < count) {
        if (file.inside < 0 || file.inside >= file.cached) {
            bool carries_on = file.cached > 0 && file.inside == file.cached;
            if (!carries_on || file.fill_size == 0)
                file.fill_size = first_fill;
            else if (file.fill_size < static_cast<int64_t>(sizeof file.cache))
                file.fill_size *= 2;
            int64_t position = buffered_position(file);
            int64_t got = fill(position, file.cache, file.fill_size);
            if (got <= 0) break;  // what arrived so far is delivered
            file.cached_at = position;
            file.inside = 0;
            file.cached = got;
        }
        int64_t take = file.cached - file.inside;
        if (take > count - delivered) take = count - delivered;
        memcpy(into + delivered, file.cache + file.inside, static_cast<size_t>(take));
        delivered = static_cast<uint16_t>(delivered + take);
        file.inside += take;
    }
    return delivered;
}

// The longest record the logic reads: its header buffer.
const uint16_t longest_record = sizeof(HeaderBuffer);

// Copies a record of at most longest_record bytes without a call: two copies
// of a fixed size that overlap cover every length from that size to twice it.
inline void copy_record(void* buffer, const char* from, uint16_t count) {
    char* into = static_cast<char*>(buffer);
    static_assert(longest_record <= 64, "two copies of 32 bytes cover a record");
    if (count >= 32) {
        memcpy(into, from, 32);
        memcpy(into + count - 32, from + count - 32, 32);
    } else if (count >= 16) {
        memcpy(into, from, 16);
        memcpy(into + count - 16, from + count - 16, 16);
    } else if (count >= 8) {
        memcpy(into, from, 8);
        memcpy(into + count - 8, from + count - 8, 8);
    } else {
        for (uint16_t i = 0; i < count; ++i) into[i] = from[i];
    }
}

inline uint16_t buffered_read(BufferedFile& file, FillFunction fill, void* buffer,
                              uint16_t count) {
    int64_t inside = file.inside;
    // A negative inside wraps to far beyond what the cache holds.
    if (count > longest_record || static_cast<uint64_t>(inside) + count > static_cast<uint64_t>(file.cached))
        return buffered_read_through(file, fill, buffer, count);
    file.inside = inside + count;  // the usual case
    copy_record(buffer, file.cache + inside, count);
    return count;
}

// File positions are signed 32-bit: a seek that would end below 0 or above
// 0x7FFFFFFF fails, as does any seek on a file that is not seekable.
inline bool buffered_seek(BufferedFile& file, int32_t offset, SeekOrigin origin) {
    if (!file.seekable) return false;
    int64_t target = origin == SeekFromStart ? offset : buffered_position(file) + offset;
    if (target < 0 || target > 0x7FFFFFFF) return false;
    file.inside = target - file.cached_at;
    return true;
}

// Writes all of size bytes to the standard output; false if it cannot.
typedef bool (*DrainFunction)(const char* bytes, uint32_t size);

struct BufferedOutput {
    uint32_t used;
    char bytes[65536];
};

inline void buffered_flush(BufferedOutput& output, DrainFunction drain) {
    drain(output.bytes, output.used);  // on failure there is nowhere left to write to
    output.used = 0;
}

// Text of any length goes out whole and in order: what does not fit is passed
// through the buffer in parts.
__attribute__((noinline)) inline void buffered_write_through(BufferedOutput& output,
                                                             DrainFunction drain,
                                                             const char* text, uint16_t length) {
    while (length > sizeof output.bytes - output.used) {
        uint32_t part = static_cast<uint32_t>(sizeof output.bytes) - output.used;
        memcpy(output.bytes + output.used, text, part);
        output.used += part;
        buffered_flush(output, drain);
        text += part;
        length = static_cast<uint16_t>(length - part);
    }
    memcpy(output.bytes + output.used, text, length);
    output.used += length;
}

// A text of direct_size bytes or more (a block of listing lines) is not
// copied: what the buffer holds goes out first, then the text, each with one
// write.
const uint16_t direct_size = 8192;

inline void buffered_write(BufferedOutput& output, DrainFunction drain, const char* text,
                           uint16_t length) {
    if (length >= direct_size) {
        if (output.used != 0) buffered_flush(output, drain);
        drain(text, length);  // on failure there is nowhere left to write to
        return;
    }
    if (length > sizeof output.bytes - output.used)
        return buffered_write_through(output, drain, text, length);
    memcpy(output.bytes + output.used, text, length);  // the usual case
    output.used += length;
}

#endif
