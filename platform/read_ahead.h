// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Pellam
// The read-ahead that the POSIX, Win32 and browser layers share: the file
// read through a cache at a position the layer keeps itself. A listing reads
// once per section header, which in the usual case costs a copy of a few bytes
// and no system call. It needs no C library: its copies are the compiler's
// own, so it builds freestanding too (the browser's).
#ifndef PLATFORM_READ_AHEAD_H
#define PLATFORM_READ_AHEAD_H

#include <stddef.h>

#include "../translator/services.h"

// The first fill of the cache fetches a page, which holds the headers of a
// usual image; each fill that carries on where the one before ended fetches
// twice as much, up to the whole cache, so that a long section table costs
// few system calls.
const int64_t first_fill = 4096;

// The file position is kept as an offset from the cache's start, so that the
// usual read needs one comparison: inside is negative, or beyond what the
// cache holds, when the next read must fill it first.
struct BufferedFile {
    bool seekable;      // false for a pipe or FIFO: its bytes come in order only
    int64_t cached_at;  // file position of cache[0]
    int64_t inside;     // where the next read starts, from cache[0]
    int64_t cached;     // bytes held in cache
    int64_t fill_size;  // bytes the next fill asks for
    char cache[65536];
};

inline int64_t buffered_position(const BufferedFile& file) { return file.cached_at + file.inside; }

// Reads up to size bytes of the file at position into buffer (in order, for a
// file that is not seekable, where position is always where the last fill
// ended); returns how many arrived, 0 at the end or on an error. context is
// the platform's own, as for its services.
typedef int64_t (*FillFunction)(void* context, int64_t position, char* buffer, int64_t size);

// Fills the cache so that it holds the byte at the file position, or comes
// nearer to it; false at the end of the file or on an error.
//
// A seekable file is read at the position, over what the cache held. A stream
// gives its bytes in order only: each fill adds to what the cache holds, so
// that a seek back can be served from it, and starts the cache over only when
// it is full. A position beyond what has arrived is reached by reading on and
// dropping the bytes before it.
inline bool buffered_fill(BufferedFile& file, FillFunction fill, void* context) {
    int64_t target = buffered_position(file);
    int64_t ended_at = file.cached_at + file.cached;
    if (!file.seekable && file.cached == static_cast<int64_t>(sizeof file.cache)) {
        file.cached_at = ended_at;
        file.cached = 0;
        file.inside = target - ended_at;  // the position stays, also if the fill fails
    }
    int64_t position = file.seekable ? target : ended_at;
    int64_t room = static_cast<int64_t>(sizeof file.cache) - (file.seekable ? 0 : file.cached);
    bool carries_on = file.fill_size != 0 && position == ended_at;
    if (!carries_on)
        file.fill_size = first_fill;
    else if (file.fill_size < static_cast<int64_t>(sizeof file.cache))
        file.fill_size *= 2;
    int64_t size = file.fill_size < room ? file.fill_size : room;
    char* into = file.seekable ? file.cache : file.cache + file.cached;
    int64_t got = fill(context, position, into, size);
    if (got <= 0) return false;
    if (file.seekable) {
        file.cached_at = position;
        file.cached = got;
    } else {
        file.cached += got;
    }
    file.inside = target - file.cached_at;
    return true;
}

// A read that the cache cannot serve whole.
__attribute__((noinline)) inline uint16_t buffered_read_through(BufferedFile& file,
                                                                FillFunction fill, void* context,
                                                                void* buffer, uint16_t count) {
    char* into = static_cast<char*>(buffer);
    uint16_t delivered = 0;
    while (delivered < count) {
        if (file.inside < 0 || file.inside >= file.cached) {
            if (!buffered_fill(file, fill, context)) break;  // what arrived so far is delivered
            continue;
        }
        int64_t take = file.cached - file.inside;
        if (take > count - delivered) take = count - delivered;
        __builtin_memcpy(into + delivered, file.cache + file.inside, static_cast<size_t>(take));
        delivered = static_cast<uint16_t>(delivered + take);
        file.inside += take;
    }
    return delivered;
}

// Copies a record of at most longest_read bytes without a call: two copies
// of a fixed size that overlap cover every length from that size to twice it.
inline void copy_record(void* buffer, const char* from, uint16_t count) {
    char* into = static_cast<char*>(buffer);
    static_assert(longest_read <= 64, "two copies of 32 bytes cover a record");
    if (count >= 32) {
        __builtin_memcpy(into, from, 32);
        __builtin_memcpy(into + count - 32, from + count - 32, 32);
    } else if (count >= 16) {
        __builtin_memcpy(into, from, 16);
        __builtin_memcpy(into + count - 16, from + count - 16, 16);
    } else if (count >= 8) {
        __builtin_memcpy(into, from, 8);
        __builtin_memcpy(into + count - 8, from + count - 8, 8);
    } else {
        for (uint16_t i = 0; i < count; ++i) into[i] = from[i];
    }
}

inline uint16_t buffered_read(BufferedFile& file, FillFunction fill, void* context,
                              void* buffer, uint16_t count) {
    int64_t inside = file.inside;
    // A negative inside wraps to far beyond what the cache holds.
    if (count > longest_read || static_cast<uint64_t>(inside) + count > static_cast<uint64_t>(file.cached))
        return buffered_read_through(file, fill, context, buffer, count);
    file.inside = inside + count;  // the usual case
    copy_record(buffer, file.cache + inside, count);
    return count;
}

// File positions are signed 32-bit: a seek that would end below 0 or above
// 0x7FFFFFFF fails. On a stream, a seek back to before what the cache holds
// fails too; any other is served by the next read (see buffered_fill).
inline bool buffered_seek(BufferedFile& file, int32_t offset, SeekOrigin origin) {
    int64_t target = origin == SeekFromStart ? offset : buffered_position(file) + offset;
    if (target < 0 || target > 0x7FFFFFFF) return false;
    if (!file.seekable && target < file.cached_at) return false;
    file.inside = target - file.cached_at;
    return true;
}

#endif
