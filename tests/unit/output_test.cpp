// Number formatting of the output.
#include <gtest/gtest.h>

#include "memory_platform.h"
#include "translator/line.h"

namespace {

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
        end = line_name(end, section, true);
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
            EXPECT_LE(line_name(line.text, section, true) - line.text, 32) << byte << " " << next;
        }
}

// A text longer than one write's 16-bit count (a file name from the command
// line can be up to 128 KiB) goes out whole, in pieces; the count used to
// wrap at 65536 and never reach the text's end.
TEST(Output, TextLongerThanOneWriteGoesOutWhole) {
    for (size_t size : {size_t{0xFFFF}, size_t{0x10000}, size_t{0x1FFFF}}) {
        std::string text(size, 'n');
        text.back() = 'e';
        MemoryPlatform p;
        put_text(p.services(), text.c_str());
        EXPECT_EQ(p.output, text) << size;
    }
}

}  // namespace
