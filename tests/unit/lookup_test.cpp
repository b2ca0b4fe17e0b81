// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Pellam
// Address lookup: the conversion of the address argument and the section test.
#include <gtest/gtest.h>

#include "memory_platform.h"
#include "translator/walk.h"

namespace {

// The expected values fix the parsing rules: blanks are skipped only before the sign, a sign must
// touch the digits, and conversion stops at the first character that is not a hexadecimal digit,
// so "10 00" gives 0x10. Text without a leading number gives 0, not an error. A minus negates
// modulo 2^32, so "-FFFFFFFF" is 1, but a magnitude too big for 32 bits gives 0xFFFFFFFF whatever
// its sign, as for "-100000000".
TEST(ConvertAddress, AlwaysHexadecimal) {
    struct {
        const char* text;
        Address value;
    } cases[] = {
        {"1000", 0x1000},
        {"0x1000", 0x1000},
        {"0X1000", 0x1000},
        {"  \t\n\v\f\r1000", 0x1000},
        {"1000h", 0x1000},
        {"10 00", 0x10},
        {"abcDEF", 0xABCDEF},
        {"+1000", 0x1000},
        {"+0x1000", 0x1000},
        {"-1", 0xFFFFFFFF},
        {"-0x10", 0xFFFFFFF0},
        {"-0", 0},
        {"xyz", 0},
        {"", 0},
        {"0x", 0},
        {"0xg", 0},
        {"+", 0},
        {"--1", 0},
        {"+-1", 0},
        {"x10", 0},
        {"FFFFFFFF", 0xFFFFFFFF},
        {"00000000FFFFFFFF", 0xFFFFFFFF},
        {"100000000", 0xFFFFFFFF},
        {"123456789ABCDEF", 0xFFFFFFFF},
        {"-100000000", 0xFFFFFFFF},
        {"-FFFFFFFF", 0x1},
        {"- 1", 0},
        {" -1", 0xFFFFFFFF},
    };
    for (const auto& c : cases) EXPECT_EQ(convert_address(c.text), c.value) << '"' << c.text << '"';
}

// Covers addresses 1000 to 11FF in memory and 400 to 5FF in the file, so 1010 converts to 1010 -
// 1000 + 400 = 410.
const Section text = {".text", 0x200, 0x1000, 0x200, 0x400};

// One run of the tool: status is its exit status, 0 for a match and 1 for none, and output is what
// it prints after the banner.
struct LookupCase {
    TranslationDirection direction;
    std::vector<Section> sections;
    const char* address;
    int status;
    const char* output;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it the
// struct would be shown as raw bytes.
std::ostream& operator<<(std::ostream& os, const LookupCase& c) { return os << c.address; }

class Lookup : public ::testing::TestWithParam<LookupCase> {};

// Runs the whole translator on an image built in memory, so argument conversion, header reading
// and message text are tested along with the range check.
TEST_P(Lookup, TranslatesThroughTheFirstSectionThatHoldsTheAddress) {
    Image image;
    image.sections = GetParam().sections;
    RunResult run = run_tool(GetParam().direction, image.file(), {GetParam().address});
    EXPECT_EQ(run.status, GetParam().status);
    EXPECT_EQ(run.output, GetParam().output);
}

// The length that counts is the one on the source side: virtual_size from memory to file, raw_size
// the other way. Thus 2FFF in .data lies FFF into its 1000 bytes and gives 600 + FFF = 15FF,
// although the raw size is only 200. The sum is kept to 32 bits: in "hi", 20 + FFFFFFF0 gives 10.
const LookupCase lookup_cases[] = {
    {VirtualToFile, {text}, "1010", 0, "410 in .text\n"},
    {FileToVirtual, {text}, "410", 0, "1010 in .text\n"},
    {VirtualToFile, {text}, "1000", 0, "400 in .text\n"},
    {VirtualToFile, {text}, "11FF", 0, "5FF in .text\n"},
    {VirtualToFile, {text}, "1200", 1, "Specified fileaddress 1200 not found in section table.\n"},
    {VirtualToFile, {text}, "FFF", 1, "Specified fileaddress FFF not found in section table.\n"},
    {FileToVirtual, {text}, "3FF", 1, "Specified fileaddress 3FF not found in section table.\n"},
    {FileToVirtual, {text}, "5FF", 0, "11FF in .text\n"},
    {FileToVirtual, {text}, "600", 1, "Specified fileaddress 600 not found in section table.\n"},
    // Headers lie before every section.
    {VirtualToFile, {text}, "0", 1, "Specified fileaddress 0 not found in section table.\n"},
    // A source length of zero never matches.
    {VirtualToFile, {{"z", 0, 0x1000, 0x200, 0x400}}, "1000", 1,
     "Specified fileaddress 1000 not found in section table.\n"},
    {FileToVirtual, {{".bss", 0x100, 0x3000, 0, 0}}, "0", 1,
     "Specified fileaddress 0 not found in section table.\n"},
    // A range that wraps past 0xFFFFFFFF never matches, even at its start.
    {VirtualToFile, {{"wrap", 0x20, 0xFFFFFFF0, 0x20, 0x400}}, "FFFFFFF0", 1,
     "Specified fileaddress FFFFFFF0 not found in section table.\n"},
    {VirtualToFile, {{"wrap", 0x20, 0xFFFFFFF0, 0x20, 0x400}}, "5", 1,
     "Specified fileaddress 5 not found in section table.\n"},
    // A range ending exactly at 2^32 wraps to 0 and never matches either.
    {VirtualToFile, {{"top", 0x10, 0xFFFFFFF0, 0x10, 0x400}}, "FFFFFFF5", 1,
     "Specified fileaddress FFFFFFF5 not found in section table.\n"},
    // The first section in table order wins.
    {VirtualToFile, {{"first", 0x100, 0x1000, 0, 0x400}, {"second", 0x200, 0x1000, 0, 0x800}},
     "1080", 0, "480 in first\n"},
    {VirtualToFile, {{"first", 0x100, 0x1000, 0, 0x400}, {"second", 0x200, 0x1000, 0, 0x800}},
     "1180", 0, "980 in second\n"},
    // No check against the target range: past the raw data, or wrapping.
    {VirtualToFile, {{".data", 0x1000, 0x2000, 0x200, 0x600}}, "2FFF", 0, "15FF in .data\n"},
    {FileToVirtual, {{".data", 0x80, 0x2000, 0x200, 0x600}}, "7FF", 0, "21FF in .data\n"},
    {VirtualToFile, {{"hi", 0x100, 0x1000, 0x100, 0xFFFFFFF0}}, "1020", 0, "10 in hi\n"},
    // The address argument is always hexadecimal; -1 is the top of the space.
    {VirtualToFile, {{"top", 0x10, 0xFFFFFFF0, 0x10, 0x400}}, "-1", 1,
     "Specified fileaddress FFFFFFFF not found in section table.\n"},
    {VirtualToFile, {{"low", 0x10, 0, 0x10, 0x400}}, "xyz", 0, "400 in low\n"},
    {VirtualToFile, {{std::string(8, '\0'), 0x10, 0, 0x10, 0x400}}, "5", 0, "405 in \n"},
    {VirtualToFile, {}, "5", 1, "Specified fileaddress 5 not found in section table.\n"},
};

// Named by position, tool and address: the same address comes back on other images.
INSTANTIATE_TEST_SUITE_P(Table, Lookup, ::testing::ValuesIn(lookup_cases),
                         [](const ::testing::TestParamInfo<LookupCase>& test) {
                             // GoogleTest needs unique names made of letters, digits and
                             // underscores. The index makes them unique, and case_name turns "0
                             // ostrel 1010" into "0_ostrel_1010".
                             return case_name(std::to_string(test.index) + " " +
                                              (test.param.direction == VirtualToFile ? "ostrel "
                                                                                     : "marrick ") +
                                              test.param.address);
                         });

// Plain tests run as Lookup.*, while the table's cases run as Table/Lookup.*, so a filter for one
// does not select the other.
TEST(Lookup, StopsReadingAtTheMatch) {
    // The table claims five sections but holds one: the cut goes unnoticed.
    Image image;
    image.sections = {text};
    // Changes only the count written in the PE header; the table still gets one entry per element
    // of sections, and the file ends after it.
    image.section_count = 5;
    RunResult run = run_tool(VirtualToFile, image.file(), {"1010"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "410 in .text\n");
    // A section header takes 40 bytes: 8 of name, 16 of sizes and addresses, 16 unexamined. With
    // the default headers the table starts at 128 + 24 + 224 = 376, so reading ends at 416.
    EXPECT_EQ(run.furthest_read, image.table_offset() + 40);
    // Without a match the cut is reported.
    run = run_tool(VirtualToFile, image.file(), {"5000"});
    // Address 5000 is outside .text, so the search goes on to the second header, which the message
    // numbers 1 because sections count from 0.
    EXPECT_EQ(run.status, 10);
    EXPECT_EQ(run.output, "The file is cutoff in section 1.\n");
}

TEST(Lookup, ArgumentsAfterTheAddressAreIgnored) {
    Image image;
    image.sections = {text};
    RunResult run = run_tool(FileToVirtual, image.file(), {"410", "extra", "1"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "1010 in .text\n");
}

TEST(Lookup, ResultNameUsesCaretsOnATerminal) {
    Image image;
    // These bytes are a terminal's command to set its title. Each control byte is shown as a caret
    // and the character 0x40 above it: 1B becomes ^[ and 07 becomes ^G.
    image.sections = {{"\x1b]0;x\x07", 0x10, 0, 0x10, 0x400}};
    // Set up by hand because the run_tool overload that takes a file leaves terminal at
    // NoTerminal. That overload also supplies the image name, so here expected_name and the first
    // argument must agree or the open fails.
    MemoryPlatform terminal;
    terminal.file = image.file();
    terminal.expected_name = "image.exe";
    terminal.terminal = Utf8Terminal;
    EXPECT_EQ(run_tool(VirtualToFile, terminal, {"image.exe", "1"}).output, "401 in ^[]0;x^G\n");
}

}  // namespace
