// The buffering that the POSIX and Win32 layers share: a file read through a
// read-ahead buffer at a position the layer keeps itself, and the standard
// output gathered in one buffer and written when full and at the end.
#ifndef PLATFORM_BUFFERS_H
#define PLATFORM_BUFFERS_H

#include "../translator/translator.h"

struct BufferedFile {
    bool seekable;      // false for a pipe or device: reads go in order, any seek fails
    int64_t position;   // where the next read starts
    int64_t cached_at;  // file position of cache[0]
    int64_t cached;     // bytes held in cache
    char cache[4096];
};

// Reads up to size bytes of the file at position into buffer (in order, for a
// file that is not seekable); returns how many arrived, 0 at the end or on an
// error.
typedef int64_t (*FillFunction)(int64_t position, char* buffer, int64_t size);

inline uint16_t buffered_read(BufferedFile& file, FillFunction fill, void* buffer,
                              uint16_t count) {
    char* into = static_cast<char*>(buffer);
    uint16_t delivered = 0;
    while (delivered < count) {
        int64_t offset = file.position - file.cached_at;
        if (offset < 0 || offset >= file.cached) {
            int64_t got = fill(file.position, file.cache, sizeof file.cache);
            if (got <= 0) break;  // what arrived so far is delivered
            file.cached_at = file.position;
            file.cached = got;
            offset = 0;
        }
        int64_t take = file.cached - offset;
        if (take > count - delivered) take = count - delivered;
        for (int64_t i = 0; i < take; ++i) into[delivered++] = file.cache[offset + i];
        file.position += take;
    }
    return delivered;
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
    char bytes[16384];
};

inline void buffered_flush(BufferedOutput& output, DrainFunction drain) {
    drain(output.bytes, output.used);  // on failure there is nowhere left to write to
    output.used = 0;
}

inline void buffered_write(BufferedOutput& output, DrainFunction drain, const char* text,
                           uint16_t length) {
    if (output.used + length > sizeof output.bytes) buffered_flush(output, drain);
    for (uint16_t i = 0; i < length; ++i) output.bytes[output.used++] = text[i];
}

#endif
