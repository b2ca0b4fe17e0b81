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
    // eight control bytes shown as carets, ended by CR LF.
    SectionHeader section = {};
    for (uint8_t& byte : section.Name) byte = 0x1B;
    Line line = {};
    char* end = line_hex(line.text, 0xFFFFFFF0);
    end = line_text(end, "-");
    end = line_hex(end, 0xFFFFFFFF);
    end = line_text(end, " Size:");
    end = line_hex(end, 0x10000000);
    end = line_text(end, " ");
    end = line_name(end, section, true);
    end = line_text(end, "\r\n");
    EXPECT_EQ(std::string(line.text, end), "FFFFFFF0-FFFFFFFF Size:10000000 ^[^[^[^[^[^[^[^[\r\n");
    // line_hex and line_name store eight bytes whole wherever they start.
    EXPECT_LE(end - line.text + 8, line_room);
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
