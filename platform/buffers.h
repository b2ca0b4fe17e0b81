// The buffering that the POSIX and Win32 layers share: a file read through a
// read-ahead buffer at a position the layer keeps itself, and the standard
// output gathered in one buffer and written when full and at the end.
//
// A listing reads once per section header and writes once per line, so both
// are cheap in the usual case: a copy of a few bytes, no system call.
#ifndef PLATFORM_BUFFERS_H
#define PLATFORM_BUFFERS_H

#include <string.h>

#include "../translator/translator.h"

// The first fill of the cache fetches a page, which holds the headers of a
// usual image; each fill that carries on where the one before ended fetches
// twice as much, up to the whole cache, so that a long section table costs
// few system calls.
const int64_t first_fill = 4096;

struct BufferedFile {
    bool seekable;      // false for a pipe or device: reads go in order, any seek fails
    int64_t position;   // where the next read starts
    int64_t cached_at;  // file position of cache[0]
    int64_t cached;     // bytes held in cache
    int64_t fill_size;  // bytes the next fill asks for
    char cache[65536];
};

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
        int64_t offset = file.position - file.cached_at;
        if (offset < 0 || offset >= file.cached) {
            bool carries_on = file.cached > 0 && offset == file.cached;
            if (!carries_on || file.fill_size == 0)
                file.fill_size = first_fill;
            else if (file.fill_size < static_cast<int64_t>(sizeof file.cache))
                file.fill_size *= 2;
            int64_t got = fill(file.position, file.cache, file.fill_size);
            if (got <= 0) break;  // what arrived so far is delivered
            file.cached_at = file.position;
            file.cached = got;
            offset = 0;
        }
        int64_t take = file.cached - offset;
        if (take > count - delivered) take = count - delivered;
        memcpy(into + delivered, file.cache + offset, static_cast<size_t>(take));
        delivered = static_cast<uint16_t>(delivered + take);
        file.position += take;
    }
    return delivered;
}

inline uint16_t buffered_read(BufferedFile& file, FillFunction fill, void* buffer,
                              uint16_t count) {
    int64_t inside = file.position - file.cached_at;
    if (inside < 0 || inside + count > file.cached)
        return buffered_read_through(file, fill, buffer, count);
    memcpy(buffer, file.cache + inside, count);  // the usual case
    file.position += count;
    return count;
}

// File positions are signed 32-bit: a seek that would end below 0 or above
// 0x7FFFFFFF fails, as does any seek on a file that is not seekable.
inline bool buffered_seek(BufferedFile& file, int32_t offset, SeekOrigin origin) {
    if (!file.seekable) return false;
    int64_t target = origin == SeekFromStart ? offset : file.position + offset;
    if (target < 0 || target > 0x7FFFFFFF) return false;
    file.position = target;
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

inline void buffered_write(BufferedOutput& output, DrainFunction drain, const char* text,
                           uint16_t length) {
    if (length > sizeof output.bytes - output.used)
        return buffered_write_through(output, drain, text, length);
    memcpy(output.bytes + output.used, text, length);  // the usual case
    output.used += length;
}

#endif
