// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Pellam
// The output: number formatting, line sizes, and the one output block and
// the loop that drains it.
#include <gtest/gtest.h>

#include "memory_platform.h"
#include "translator/line.h"

namespace {

struct Line {
    char text[line_room];
};

std::string hex(Address value) {
    Line line = {};
    char* end = line_text(line.text, "<");
    end = line_hex(end, value);
    return std::string(line.text, end);
}

std::string decimal(Count value) {
    Line line = {};
    char* end = line_text(line.text, "<");
    end = line_decimal(end, value);
    return std::string(line.text, end);
}

TEST(Output, HexIsUppercaseWithoutPrefixOrLeadingZeros) {
    EXPECT_EQ(hex(0), "<0");
    EXPECT_EQ(hex(0xA), "<A");
    EXPECT_EQ(hex(0x10), "<10");
    EXPECT_EQ(hex(0xABCDEF01), "<ABCDEF01");
    EXPECT_EQ(hex(0xFFFFFFFF), "<FFFFFFFF");
    EXPECT_EQ(hex(0x80000000), "<80000000");
}

TEST(Output, DecimalCoversTheWholeUnsignedCount) {
    EXPECT_EQ(decimal(0), "<0");
    EXPECT_EQ(decimal(9), "<9");
    EXPECT_EQ(decimal(10), "<10");
    EXPECT_EQ(decimal(32768), "<32768");
    EXPECT_EQ(decimal(65535), "<65535");
}

TEST(Output, LineHoldsTheLongestLineWithRoomToSpare) {
    // A listing line at its longest: three 8-digit numbers and a name of
    // eight C1 control bytes each shown as <XX> (longer than carets or
    // escaped UTF-8), ended by CR LF.
    for (uint8_t fill : {uint8_t{0x1B}, uint8_t{0x9B}}) {
        SectionHeader section = {};
        for (uint8_t& byte : section.Name) byte = fill;
        Line line = {};
        char* end = line_hex(line.text, 0xFFFFFFF0);
        end = line_text(end, "-");
        end = line_hex(end, 0xFFFFFFFF);
        end = line_text(end, " Size:");
        end = line_hex(end, 0x10000000);
        end = line_text(end, " ");
        end = line_name(end, section, Utf8Terminal);
        end = line_text(end, "\r\n");
        EXPECT_EQ(std::string(line.text, end),
                  fill == 0x1B ? "FFFFFFF0-FFFFFFFF Size:10000000 ^[^[^[^[^[^[^[^[\r\n"
                               : "FFFFFFF0-FFFFFFFF Size:10000000 "
                                 "<9B><9B><9B><9B><9B><9B><9B><9B>\r\n");
        // line_hex and line_name store eight bytes whole wherever they start.
        EXPECT_LE(end - line.text + 8, line_room);
    }
    // No name takes more: every byte shows as at most four.
    for (int byte = 1; byte < 256; ++byte)
        for (int next = 0; next < 256; next += 0x11) {
            SectionHeader section = {};
            for (int i = 0; i < 8; ++i) section.Name[i] = uint8_t(i % 2 == 0 ? byte : next);
            Line line = {};
            EXPECT_LE(line_name(line.text, section, Utf8Terminal) - line.text, 32) << byte << " " << next;
        }
}

std::string pattern(size_t size, size_t start) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(1 + (i * 7 + start + i / 251) % 255);
    return bytes;
}

// Texts of every size against the block: small ones gathered, ones that pass
// its end, ones longer than the block and than one drain's 16-bit count (a
// file name from the command line can be up to 128 KiB).
std::string put_texts(MemoryPlatform& p) {
    PlatformServices io = p.services();
    output_start();
    std::string all;
    for (size_t i = 0; i < 80; ++i) {
        size_t length = i % 5 == 0   ? 30000 + i
                        : i % 5 == 1 ? output_block_size - 1 + i % 3
                        : i % 5 == 2 ? 1 + i * 37
                        : i % 5 == 3 ? 3990 + i  // texts of about 4,000 bytes one after another
                                     : size_t{0xFFFF} + (i / 5 % 3) * 0x8000u;
        std::string text = pattern(length, i);
        put_text(io, text.c_str());
        all += text;
    }
    EXPECT_EQ(output_finish(io, 0), p.drain_failed ? output_failed_status : 0);
    return all;
}

// Texts of about 4,000 bytes one after another, none of them long enough to
// pass the block whole: each that passes the block's end is split across two
// drains, and all come out whole and in order.
TEST(Output, TextsOfAFewKibibytesInARowComeOutWholeAndInOrder) {
    MemoryPlatform p;
    PlatformServices io = p.services();
    output_start();
    std::string all;
    for (size_t i = 0; i < 100; ++i) {
        std::string text = pattern(3990 + i % 21, i);
        put_text(io, text.c_str());
        all += text;
    }
    EXPECT_EQ(output_finish(io, 0), 0);
    EXPECT_TRUE(p.output == all) << p.output.size() << " of " << all.size();
    EXPECT_GT(p.drains, int(all.size() / output_block_size) - 1);
}

TEST(Output, ShortDrainsAndWaitsLoseNothingAndRepeatNothing) {
    for (uint32_t most : {1u, 7u, 4096u, 0xFFFFFFFFu})
        for (int idle_every : {0, 2, 3}) {
            if (most == 1 && idle_every != 0) continue;  // the same paths, just slower
            MemoryPlatform p;
            p.drain_most = most;
            p.idle_every = idle_every;
            std::string all = put_texts(p);
            EXPECT_FALSE(output.failed) << most << " " << idle_every;
            EXPECT_TRUE(p.output == all) << most << " " << idle_every << ": " << p.output.size()
                                         << " of " << all.size();
            EXPECT_LE(p.largest_drain, int(output_block_size));
        }
}

// Some consoles report more bytes than they were given: the writing never
// steps past the text, nor sends any of it twice.
TEST(Output, ADrainReportedLargerThanAskedEndsThatText) {
    MemoryPlatform p;
    p.reports_double = true;
    std::string all = put_texts(p);
    EXPECT_FALSE(output.failed);
    EXPECT_TRUE(p.output == all) << p.output.size() << " of " << all.size();
}

TEST(Output, TheFirstFailureEndsTheOutput) {
    for (size_t fails_at : {size_t{0}, size_t{1}, size_t{8191}, size_t{65536}, size_t{1000000}})
        for (uint32_t most : {7u, 0xFFFFFFFFu}) {
            MemoryPlatform p;
            p.drain_most = most;
            p.fails_at = fails_at;
            std::string all = put_texts(p);
            EXPECT_TRUE(output.failed) << fails_at;
            EXPECT_EQ(p.drains_after_failure, 0) << fails_at;
            EXPECT_LE(p.output.size(), fails_at);
            EXPECT_TRUE(p.output == all.substr(0, p.output.size())) << fails_at;
        }
}

// A run whose output fails ends with status 11 in place of 0; a fault's
// status stays, and nothing goes to the output after the failure.
TEST(Output, AFailedOutputReplacesSuccessOnly) {
    Image listing;
    for (int i = 0; i < 3000; ++i) listing.sections.push_back({"s", 0x10, 0x1000, 0x10, 0x400});
    Image cut = listing;
    cut.section_count = 4000;
    struct {
        const char* label;
        Image image;
        std::vector<const char*> args;
        int status;
    } cases[] = {
        {"listing", listing, {}, 0},
        {"lookup found", listing, {"1000"}, 0},
        {"lookup not found", listing, {"0"}, 1},
        {"cut table", cut, {}, 10},
    };
    auto run_with = [](const Image& image, std::vector<const char*> args, size_t fails_at,
                       MemoryPlatform& p) {
        p.file = image.file();
        p.expected_name = "image.exe";
        p.fails_at = fails_at;
        p.drain_most = 1000;
        args.insert(args.begin(), "image.exe");
        return run_tool(VirtualToFile, p, args);
    };
    for (const auto& c : cases) {
        MemoryPlatform whole;
        RunResult full = run_with(c.image, c.args, std::string::npos, whole);
        ASSERT_EQ(full.status, c.status) << c.label;
        for (size_t fails_at : {size_t{0}, size_t{100}, size_t{40000}, full.whole.size() - 1,
                                full.whole.size()}) {
            MemoryPlatform p;
            RunResult run = run_with(c.image, c.args, fails_at, p);
            bool fails = fails_at < full.whole.size();
            EXPECT_EQ(p.drain_failed, fails) << c.label << " " << fails_at;
            EXPECT_EQ(run.status, fails && c.status == 0 ? output_failed_status : c.status)
                << c.label << " " << fails_at;
            EXPECT_EQ(p.drains_after_failure, 0) << c.label << " " << fails_at;
            EXPECT_EQ(run.whole, full.whole.substr(0, run.whole.size())) << c.label;
        }
    }
}

}  // namespace
