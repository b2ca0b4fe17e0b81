// Number formatting of the output.
#include <gtest/gtest.h>

#include "memory_platform.h"
#include "translator/line.h"

namespace {

std::string hex(Address value) {
    Line line = {};
    line_text(line, "<");
    line_hex(line, value);
    return std::string(line.text, line.length);
}

std::string decimal(Count value) {
    Line line = {};
    line_text(line, "<");
    line_decimal(line, value);
    return std::string(line.text, line.length);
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
    line_hex(line, 0xFFFFFFF0);
    line_text(line, "-");
    line_hex(line, 0xFFFFFFFF);
    line_text(line, " Size:");
    line_hex(line, 0x10000000);
    line_text(line, " ");
    line_name(line, section, true);
    line_text(line, "\r\n");
    EXPECT_EQ(std::string(line.text, line.length),
              "FFFFFFF0-FFFFFFFF Size:10000000 ^[^[^[^[^[^[^[^[\r\n");
    EXPECT_LT(line.length, sizeof line.text);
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
