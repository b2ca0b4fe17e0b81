// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Pellam
// The read-ahead cache that the POSIX and Win32 layers share, against a plain
// file image held in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/read_ahead.h"

namespace {

std::string contents;  // the file the fill below reads
int fills = 0;
std::vector<int64_t> asked;  // the size each fill asked for, in order

int64_t fill_from_contents(void*, int64_t position, char* buffer, int64_t size) {
    ++fills;
    asked.push_back(size);
    if (position >= static_cast<int64_t>(contents.size())) return 0;
    int64_t got = std::min<int64_t>(size, static_cast<int64_t>(contents.size()) - position);
    std::memcpy(buffer, contents.data() + position, static_cast<size_t>(got));
    return got;
}

std::string pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
    return bytes;
}

BufferedFile file;  // 64 KiB: kept out of the stack

void open_contents(const std::string& bytes) {
    contents = bytes;
    file = BufferedFile();
    file.seekable = true;
    fills = 0;
    asked.clear();
}

// Every record length up to the largest header, at every alignment, from the
// cache: exactly the bytes asked for arrive and nothing beyond them changes.
TEST(BufferedRead, RecordsOfEveryLengthArriveExactly) {
    open_contents(pattern(4096));
    for (uint16_t count = 0; count <= 64; ++count)
        for (int32_t offset = 0; offset < 40; ++offset) {
            ASSERT_TRUE(buffered_seek(file, offset, SeekFromStart));
            char buffer[80];
            std::memset(buffer, '#', sizeof buffer);
            ASSERT_EQ(buffered_read(file, fill_from_contents, nullptr, buffer, count), count);
            EXPECT_EQ(std::string(buffer, count), contents.substr(offset, count))
                << count << " at " << offset;
            EXPECT_EQ(std::string(buffer + count, sizeof buffer - count),
                      std::string(sizeof buffer - count, '#'))
                << count << " at " << offset;
            EXPECT_EQ(buffered_position(file), offset + count);
        }
    EXPECT_EQ(fills, 1);  // one page served them all
}

// A section table read one header after another, across fills that grow up to
// the whole cache, and a read cut by the end of the file.
TEST(BufferedRead, LongRunsAcrossFillsAndTheEndOfTheFile) {
    open_contents(pattern(300000));
    ASSERT_TRUE(buffered_seek(file, 1000, SeekFromStart));
    std::string read_back;
    char record[40];
    uint16_t got;
    while ((got = buffered_read(file, fill_from_contents, nullptr, record, sizeof record)) == sizeof record)
        read_back.append(record, sizeof record);
    read_back.append(record, got);
    EXPECT_EQ(got, (300000 - 1000) % 40);
    EXPECT_EQ(read_back, contents.substr(1000));
    EXPECT_LT(fills, 12);
}

TEST(BufferedRead, LongerThanTheCacheArrivesWhole) {
    open_contents(pattern(200000));
    ASSERT_TRUE(buffered_seek(file, 3, SeekFromStart));
    static char big[0xFFFF];
    ASSERT_EQ(buffered_read(file, fill_from_contents, nullptr, big, sizeof big), sizeof big);
    EXPECT_EQ(std::string(big, sizeof big), contents.substr(3, sizeof big));
}

// A stream (a pipe): a seek forward is served by reading on, a seek back by
// the read-ahead while it still holds the byte; one further back fails, as
// does any seek outside 0 to 0x7FFFFFFF, exactly as for a file.
int64_t streamed = 0;
int64_t stream_from_contents(void*, int64_t, char* buffer, int64_t size) {
    size = std::min<int64_t>(size, 1000);  // a pipe hands over what it holds
    int64_t got = fill_from_contents(nullptr, streamed, buffer, size);
    streamed += got;
    return got;
}

TEST(BufferedRead, StreamsSeekForwardByReadingAndBackWithinTheReadAhead) {
    open_contents(pattern(300000));
    file.seekable = false;
    streamed = 0;
    char record[40];
    auto read_at = [&](int32_t offset, SeekOrigin origin) {
        if (!buffered_seek(file, offset, origin)) return std::string("seek failed");
        uint16_t got = buffered_read(file, stream_from_contents, nullptr, record, sizeof record);
        return std::string(record, got);
    };
    EXPECT_EQ(read_at(0, SeekFromStart), contents.substr(0, 40));
    EXPECT_EQ(read_at(3, SeekFromStart), contents.substr(3, 40));       // back
    EXPECT_EQ(read_at(5000, SeekFromStart), contents.substr(5000, 40)); // on, across fills
    EXPECT_LT(streamed, 5040 + sizeof file.cache);  // reading on takes what it needs, no more
    EXPECT_EQ(read_at(0, SeekFromStart), contents.substr(0, 40));       // all still held
    EXPECT_EQ(read_at(200000, SeekFromStart), contents.substr(200000, 40));  // past a full cache
    EXPECT_EQ(read_at(-1000, SeekFromCurrent), contents.substr(199040, 40));
    EXPECT_EQ(read_at(0, SeekFromStart), "seek failed");  // dropped long ago
    EXPECT_EQ(read_at(100, SeekFromStart), "seek failed");
    EXPECT_EQ(read_at(-1, SeekFromStart), "seek failed");
    EXPECT_EQ(read_at(0x7FFFFFFF, SeekFromStart), "");  // past the end: the read comes up short
    EXPECT_EQ(read_at(1, SeekFromCurrent), "seek failed");  // beyond 0x7FFFFFFF
}

// A seek back to before what the cache holds, on a file that can seek: the
// bytes are read again from there, from the start and from the position.
TEST(BufferedRead, AFileIsReadAgainBeforeWhatTheCacheHolds) {
    open_contents(pattern(300000));
    struct Step {
        int32_t offset;
        SeekOrigin origin;
        int64_t at;  // the position the read starts at
    };
    const Step steps[] = {{100000, SeekFromStart, 100000}, {10, SeekFromStart, 10},
                          {100000, SeekFromStart, 100000}, {-99990, SeekFromCurrent, 50}};
    for (const Step& step : steps) {
        char record[40];
        ASSERT_TRUE(buffered_seek(file, step.offset, step.origin)) << step.at;
        ASSERT_EQ(buffered_read(file, fill_from_contents, nullptr, record, sizeof record),
                  sizeof record) << step.at;
        EXPECT_EQ(std::string(record, sizeof record), contents.substr(step.at, sizeof record))
            << step.at;
        EXPECT_EQ(buffered_position(file), step.at + 40);
    }
}

// Fills grow only while each carries on where the one before ended: after a
// jump, forward or back, the next fill asks for a page again, and grows from
// there.
TEST(BufferedRead, AJumpStartsTheFillsOverAtAPage) {
    open_contents(pattern(1000000));
    static char big[0xFFFF];
    auto read_at = [&](int32_t offset, uint16_t count) {
        EXPECT_TRUE(buffered_seek(file, offset, SeekFromStart));
        EXPECT_EQ(buffered_read(file, fill_from_contents, nullptr, big, count), count);
        EXPECT_EQ(std::string(big, count), contents.substr(offset, count)) << offset;
    };
    const int64_t whole = sizeof file.cache;
    read_at(0, 61441);  // fills of 1, 2, 4, 8 and 16 pages
    EXPECT_EQ(asked, (std::vector<int64_t>{first_fill, 2 * first_fill, 4 * first_fill,
                                           8 * first_fill, whole}));
    read_at(61441, 0xFFFF);  // carries on: whole caches
    EXPECT_EQ(asked.back(), whole);
    asked.clear();
    read_at(700000, 40);  // a jump forward
    read_at(700040, 5000);  // on from there, across the end of that fill
    read_at(20, 40);  // a jump back
    EXPECT_EQ(asked, (std::vector<int64_t>{first_fill, 2 * first_fill, first_fill}));
}

// A read that comes up short at the end of the file, just as the cache is
// full, leaves the position at the end, where the bytes stopped: on a file
// (whose fills grew to the whole cache) and on a stream (whose cache is then
// started over).
TEST(BufferedRead, ThePositionStaysRightAfterAFailedReadOnAFullCache) {
    struct Kind {
        bool seekable;
        size_t size;  // a file whose last bytes fill the cache
    };
    const Kind kinds[] = {{true, 4096 + 8192 + 16384 + 32768 + 65536}, {false, 2 * 65536}};
    for (const Kind& kind : kinds) {
        open_contents(pattern(kind.size));
        file.seekable = kind.seekable;
        streamed = 0;
        FillFunction fill = kind.seekable ? fill_from_contents : stream_from_contents;
        char record[40];
        int64_t cached_before;
        uint16_t got;
        do {
            cached_before = file.cached;
            got = buffered_read(file, fill, nullptr, record, sizeof record);
        } while (got == sizeof record);
        EXPECT_EQ(cached_before, static_cast<int64_t>(sizeof file.cache)) << kind.seekable;
        EXPECT_EQ(got, kind.size % sizeof record) << kind.seekable;
        EXPECT_EQ(std::string(record, got), contents.substr(kind.size - got)) << kind.seekable;
        EXPECT_EQ(buffered_position(file), static_cast<int64_t>(kind.size)) << kind.seekable;
        EXPECT_EQ(buffered_read(file, fill, nullptr, record, sizeof record), 0) << kind.seekable;
        EXPECT_EQ(buffered_position(file), static_cast<int64_t>(kind.size)) << kind.seekable;
    }
}

}  // namespace
