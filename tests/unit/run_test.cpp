// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Pellam
// The run as a whole: banner, command line, header walk, faults and listing.
#include <gtest/gtest.h>

#include "memory_platform.h"

namespace {

const Section text = {".text", 0x200, 0x1000, 0x200, 0x400};
const Section data = {".data", 0x80, 0x2000, 0x200, 0x600};
const Section bss = {".bss", 0x100, 0x3000, 0, 0};

Image sample() {
    Image image;
    image.sections = {text, data, bss};
    return image;
}

TEST(Banner, OpensEveryRunEvenWithoutArguments) {
    MemoryPlatform platform;
    RunResult run = run_tool(VirtualToFile, platform, {});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.whole,
              "Ostrel v2.5\nBy Pellam.\nTest Build Date:Nov  7 2026 16:30:02 GMT+01:00\n\n"
              "No filename specified.\n");
}

TEST(Banner, NamesTheToolAndUsesThePlatformLineEnd) {
    MemoryPlatform platform;
    platform.line_end = "\r\n";
    RunResult run = run_tool(FileToVirtual, platform, {});
    EXPECT_EQ(run.whole,
              "Marrick v2.5\r\nBy Pellam.\r\nTest Build Date:Nov  7 2026 16:30:02 GMT+01:00\r\n"
              "\r\nNo filename specified.\r\n");
}

TEST(Open, FailureNamesTheFileAsGiven) {
    MemoryPlatform platform;
    platform.expected_name = "other.exe";
    RunResult run = run_tool(VirtualToFile, platform, {"C:\\dir\\some file.exe", "1000"});
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.output, "Can't open the file C:\\dir\\some file.exe.\n");
}

TEST(Open, FailureNamesAFileNameLongerThanOneWrite) {
    MemoryPlatform platform;
    std::string name(70000, 'x');
    RunResult run = run_tool(VirtualToFile, platform, {name.c_str()});
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.output, "Can't open the file " + name + ".\n");
}

// Each fault of the header walk, with its one message and status.
struct FaultCase {
    const char* label;
    MemoryFile (*make)();
    int status;
    const char* message;
};

MemoryFile with_dos_bytes(std::string bytes) {
    MemoryFile f;
    f.put(0, bytes);
    return f;
}

MemoryFile mz64(uint32_t lfanew) {
    std::string dos(64, '\0');
    dos[0] = 'M';
    dos[1] = 'Z';
    std::memcpy(&dos[60], le32(lfanew).data(), 4);
    return with_dos_bytes(dos);
}

const FaultCase fault_cases[] = {
    {"empty file", [] { return MemoryFile{}; }, 4, "The file is too small.\n"},
    {"63 bytes", [] { return with_dos_bytes("MZ" + std::string(61, '\0')); }, 4,
     "The file is too small.\n"},
    {"ZM instead of MZ", [] { return with_dos_bytes("ZM" + std::string(62, '\0')); }, 5,
     "No MZ header found, this is not a executable.\n"},
    {"M only", [] { return with_dos_bytes("MX" + std::string(62, '\0')); }, 5,
     "No MZ header found, this is not a executable.\n"},
    {"lfanew 0x80000000", [] { return mz64(0x80000000u); }, 6,
     "Error during seek to PE header.\n"},
    {"lfanew 0xFFFFFFFF", [] { return mz64(0xFFFFFFFFu); }, 6,
     "Error during seek to PE header.\n"},
    {"64 bytes, lfanew at the end", [] { return mz64(64); }, 7,
     "The file is cutoff before the first part of the PE header.\n"},
    {"lfanew far past the end", [] { return mz64(0x7FFFFFFF); }, 7,
     "The file is cutoff before the first part of the PE header.\n"},
    {"23 bytes at lfanew",
     [] {
         MemoryFile f = mz64(64);
         f.put(64, std::string("PE\0\0", 4) + std::string(19, '\0'));
         return f;
     },
     7, "The file is cutoff before the first part of the PE header.\n"},
    {"lfanew 0 reads the DOS header", [] { return mz64(0); }, 8,
     "No PE header found, this is not a PE executable.\n"},
    {"lfanew inside the DOS header", [] { return mz64(2); }, 8,
     "No PE header found, this is not a PE executable.\n"},
    {"P without E",
     [] {
         MemoryFile f = mz64(64);
         f.put(64, std::string("PX\0\0", 4) + std::string(20, '\0'));
         return f;
     },
     8, "No PE header found, this is not a PE executable.\n"},
    {"PE without the two NULs",
     [] {
         MemoryFile f = mz64(64);
         f.put(64, std::string("PE\0X", 4) + std::string(20, '\0'));
         return f;
     },
     8, "No PE header found, this is not a PE executable.\n"},
    {"optional header passes 0x7FFFFFFF",
     [] {
         Image image = sample();
         image.lfanew = 0x7FFFFFFFu - 24 - 0xE0 + 1;
         return image.file();
     },
     9, "Error during seek to section table.\n"},
    {"no section header at all",
     [] {
         Image image = sample();
         MemoryFile f = image.file();
         f.length = image.table_offset();
         return f;
     },
     10, "The file is cutoff in section 0.\n"},
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.label; }

class Faults : public ::testing::TestWithParam<FaultCase> {};

// From a file, and from a stream (a pipe) unless the file is too big to pass
// through one byte by byte here: the same message and status.
TEST_P(Faults, PrintOneMessageAfterTheBannerAndNothingElse) {
    MemoryFile file = GetParam().make();
    for (const FileKind& kind : file_kinds) {
        if (kind.stream && file.length > 1000000) continue;
        for (TranslationDirection d : {VirtualToFile, FileToVirtual}) {
            for (bool lookup : {false, true}) {
                std::vector<const char*> args;
                if (lookup) args.push_back("1000");
                RunResult run = run_tool(d, file, args, kind);
                EXPECT_EQ(run.status, GetParam().status) << GetParam().label << ", " << describe(kind);
                EXPECT_EQ(run.output, GetParam().message) << GetParam().label << ", " << describe(kind);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Statuses, Faults, ::testing::ValuesIn(fault_cases),
                         [](const ::testing::TestParamInfo<FaultCase>& test) {
                             return case_name(test.param.label);
                         });

TEST(Faults, TheFirstFaultWins) {
    // Too small and not MZ: the size is checked first.
    EXPECT_EQ(run_tool(VirtualToFile, with_dos_bytes("ZM"), {}).status, 4);
    // A negative lfanew and no PE anywhere: the seek fails first.
    EXPECT_EQ(run_tool(VirtualToFile, mz64(0x90000000u), {}).status, 6);
    // The section table is cut, but the address is not even parsed before the walk.
    Image image = sample();
    MemoryFile f = image.file();
    f.length = image.table_offset() + 39;
    EXPECT_EQ(run_tool(VirtualToFile, f, {"zzz"}).output, "The file is cutoff in section 0.\n");
}

TEST(Walk, HeadersJustBelowTwoGibibytesWork) {
    Image image = sample();
    image.lfanew = 0x7FFFFFFFu - 24 - 0xE0;  // the section table starts at 0x7FFFFFFF
    RunResult run = run_tool(VirtualToFile, image.file(), {});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "400-5FF Size:200 .text\n600-7FF Size:200 .data\n0 .bss\n");
}

TEST(Walk, OptionalHeaderIsSkippedByItsDeclaredSizeAlone) {
    for (uint16_t size : std::initializer_list<uint16_t>{0, 1, 0xF0, 0xFFFF}) {
        Image image = sample();
        image.optional_size = size;
        EXPECT_EQ(run_tool(FileToVirtual, image.file(), {}).output,
                  "1000-11FF Size:200 .text\n2000-207F Size:80 .data\n3000-30FF Size:100 .bss\n")
            << size;
    }
}

TEST(Listing, EachDirectionListsTheSpaceItTranslatesInto) {
    EXPECT_EQ(run_tool(VirtualToFile, sample().file(), {}).output,
              "400-5FF Size:200 .text\n600-7FF Size:200 .data\n0 .bss\n");
    EXPECT_EQ(run_tool(FileToVirtual, sample().file(), {}).output,
              "1000-11FF Size:200 .text\n2000-207F Size:80 .data\n3000-30FF Size:100 .bss\n");
}

TEST(Listing, LineShapes) {
    struct {
        Section section;
        const char* line;
    } cases[] = {
        {{".text", 0, 0, 0x200, 0x400}, "400-5FF Size:200 .text\n"},
        {{".bss", 0, 0, 0, 0}, "0 .bss\n"},
        {{"empty", 0, 0, 0, 0xABC}, "ABC empty\n"},
        {{"one", 0, 0, 1, 0xFFFFFFFF}, "FFFFFFFF-FFFFFFFF Size:1 one\n"},
        {{"wraps", 0, 0, 0x20, 0xFFFFFFF0}, "FFFFFFF0-F Size:20 wraps\n"},
        {{"whole", 0, 0, 0xFFFFFFFF, 1}, "1-FFFFFFFF Size:FFFFFFFF whole\n"},
        {{"ABCDEFGH", 0, 0, 0x10, 0}, "0-F Size:10 ABCDEFGH\n"},
        {{std::string(8, '\0'), 0, 0, 0x10, 0}, "0-F Size:10 \n"},
        {{std::string(8, '\0'), 0, 0, 0, 0}, "0 \n"},
        {{std::string("ab\0cd", 5), 0, 0, 0, 0}, "0 ab\n"},
        {{"\x1b[2J\x7f\xff\n", 0, 0, 0, 0}, "0 \x1b[2J\x7f\xff\n\n"},
    };
    for (const auto& c : cases) {
        Image image;
        image.sections = {c.section};
        EXPECT_EQ(run_tool(VirtualToFile, image.file(), {}).output, c.line) << c.line;
    }
}

TEST(Listing, NameOfEightBytesDoesNotRunIntoTheNextField) {
    Image image;
    image.sections = {{"12345678", 0x41414141, 0, 0, 0}};  // VirtualSize bytes are "AAAA"
    EXPECT_EQ(run_tool(VirtualToFile, image.file(), {}).output, "0 12345678\n");
}

TEST(Listing, ControlBytesOfNamesAreCaretsOnATerminalOnly) {
    Image image;
    image.sections = {{std::string("\x1b[31m\x7f\x01\x1f", 8), 0, 0, 0, 0},
                      {"\x80\xfe.x", 0, 0, 0, 0}};
    MemoryPlatform terminal;
    terminal.file = image.file();
    terminal.expected_name = "image.exe";
    terminal.terminal = Utf8Terminal;
    EXPECT_EQ(run_tool(VirtualToFile, terminal, {"image.exe"}).output,
              "0 ^[[31m^?^A^_\n0 <80>\xfe.x\n");

    MemoryPlatform pipe;
    pipe.file = image.file();
    pipe.expected_name = "image.exe";
    EXPECT_EQ(run_tool(VirtualToFile, pipe, {"image.exe"}).output,
              "0 \x1b[31m\x7f\x01\x1f\n0 \x80\xfe.x\n");
}

// Names on a terminal, byte by byte. On one that reads UTF-8: C0 controls and
// DEL in caret notation, C1 controls (bare bytes 0x80 to 0x9F, and U+0080 to
// U+009F in UTF-8) and bidirectional controls as <XX> per byte, printable text
// and well-formed UTF-8 as stored. On a DOS code page, whose bytes 0x80 to
// 0x9F are letters: C0 controls and DEL in caret notation, every other byte as
// stored.
TEST(Listing, NamesOnATerminal) {
    struct {
        std::string name;
        std::string shown;      // on a UTF-8 terminal
        std::string code_page;  // on a code-page terminal
    } cases[] = {
        {"a b", "a b", "a b"},                           // a space is printable
        {" \x1f!~\x7f", " ^_!~^?", " ^_!~^?"},           // the edges of the printable range
        {"\xc2\x9b" "2J", "<C2><9B>2J", "\xc2\x9b" "2J"},    // U+009B, CSI
        {"\xc2\x80\xc2\x9f\xc2\xa0", "<C2><80><C2><9F>\xc2\xa0", "\xc2\x80\xc2\x9f\xc2\xa0"},
        {"\x9b" "2J", "<9B>2J", "\x9b" "2J"},               // a bare CSI
        {"\x80\x9f\xa0\xff", "<80><9F>\xa0\xff", "\x80\x9f\xa0\xff"},
        {"M\x9aLLER", "M<9A>LLER", "M\x9aLLER"},          // CP437's capital U with diaeresis
        {"\x1b\x9a\x7f", "^[<9A>^?", "^[\x9a^?"},
        {"\xe2\x82\xac\xe6\x97\xa5", "\xe2\x82\xac\xe6\x97\xa5", "\xe2\x82\xac\xe6\x97\xa5"},  // euro, CJK
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},  // four bytes
        {"\xe0\x80\x9b", "\xe0<80><9B>", "\xe0\x80\x9b"},  // an overlong ESC is no character
        {"\xc0\x9b\xc1\x9b", "\xc0<9B>\xc1<9B>", "\xc0\x9b\xc1\x9b"},  // nor are C0 and C1 leads
        {"\xed\xa0\x80", "\xed\xa0<80>", "\xed\xa0\x80"},  // nor a surrogate
        {"\xed\x9f\xbf", "\xed\x9f\xbf", "\xed\x9f\xbf"},  // U+D7FF, just below them
        {"\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},  // U+10FFFF, the last
        {"\xf4\x90\x80\x80", "\xf4<90><80><80>", "\xf4\x90\x80\x80"},  // above U+10FFFF
        {"\xf5\x80\x80\x80", "\xf5<80><80><80>", "\xf5\x80\x80\x80"},  // F5 leads nothing
        {"\xf0\x8f\xbf\xbf", "\xf0<8F>\xbf\xbf", "\xf0\x8f\xbf\xbf"},  // an overlong U+FFFF
        {"\xe2\x82", "\xe2<82>", "\xe2\x82"},            // a sequence cut by the name's end
        {"\x9b\x9b\x9b\x9b\x9b\x9b\x9b\x9b", "<9B><9B><9B><9B><9B><9B><9B><9B>",
         "\x9b\x9b\x9b\x9b\x9b\x9b\x9b\x9b"},
        {"abcdefg\xc2", "abcdefg\xc2", "abcdefg\xc2"},      // the next field is not part of the name
        // The bidirectional controls, each byte shown, and their neighbours as stored.
        {"a\xe2\x80\xaez", "a<E2><80><AE>z", "a\xe2\x80\xaez"},  // U+202E, right-to-left override
        {"\xe2\x80\xaa\xe2\x80\xab", "<E2><80><AA><E2><80><AB>", "\xe2\x80\xaa\xe2\x80\xab"},
        {"\xe2\x80\xac\xe2\x80\xad", "<E2><80><AC><E2><80><AD>", "\xe2\x80\xac\xe2\x80\xad"},
        {"\xe2\x81\xa6\xe2\x81\xa9", "<E2><81><A6><E2><81><A9>", "\xe2\x81\xa6\xe2\x81\xa9"},
        {"\xe2\x81\xa7\xe2\x81\xa8", "<E2><81><A7><E2><81><A8>", "\xe2\x81\xa7\xe2\x81\xa8"},
        {"\xe2\x80\x8e\xe2\x80\x8f", "<E2><80><8E><E2><80><8F>", "\xe2\x80\x8e\xe2\x80\x8f"},
        {"\xd8\x9c.exe", "<D8><9C>.exe", "\xd8\x9c.exe"},  // U+061C, Arabic letter mark
        {"\xe2\x80\xa9\xe2\x80\xaf", "\xe2\x80\xa9\xe2\x80\xaf", "\xe2\x80\xa9\xe2\x80\xaf"},
        {"\xe2\x81\xa5\xe2\x81\xaa", "\xe2\x81\xa5\xe2\x81\xaa", "\xe2\x81\xa5\xe2\x81\xaa"},
        {"\xe2\x80\x8d\xe2\x80\x90", "\xe2\x80\x8d\xe2\x80\x90", "\xe2\x80\x8d\xe2\x80\x90"},
        {"\xd8\x9b\xd8\x9d", "\xd8\x9b\xd8\x9d", "\xd8\x9b\xd8\x9d"},
    };
    for (const auto& c : cases) {
        Image image;
        // VirtualSize 0x9B9B9B9B follows the name: a C2 in its eighth byte must
        // not be read as the start of U+009B.
        image.sections = {{c.name, 0x9B9B9B9Bu, 0, 0, 0}};
        for (Terminal kind : {Utf8Terminal, CodePageTerminal}) {
            auto on_terminal = [&](std::vector<const char*> args) {
                MemoryPlatform terminal;
                terminal.file = image.file();
                terminal.expected_name = "image.exe";
                terminal.terminal = kind;
                args.insert(args.begin(), "image.exe");
                return run_tool(VirtualToFile, terminal, args).output;
            };
            const std::string& shown = kind == Utf8Terminal ? c.shown : c.code_page;
            EXPECT_EQ(on_terminal({}), "0 " + shown + "\n") << shown;
            EXPECT_EQ(on_terminal({"9B9B9B9A"}), "9B9B9B9A in " + shown + "\n") << shown;
        }
        // Into a pipe or a file, the name goes out as stored.
        EXPECT_EQ(run_tool(VirtualToFile, image.file(), {}).output, "0 " + c.name + "\n");
    }
}

// The file name in the open failure follows the same rule on a terminal, also
// where the name is longer than one write, and only there.
TEST(Open, FailureShowsControlsOfTheNameOnATerminalOnly) {
    std::string long_start(70000, 'x');
    struct {
        std::string name;
        std::string shown;
    } cases[] = {
        {"\x1b[31mred.exe", "^[[31mred.exe"},
        {"a b\xc2\x9b" "2J\x9b\x7f.exe", "a b<C2><9B>2J<9B>^?.exe"},
        {"\xe6\x97\xa5\xe2\x82\xac.exe", "\xe6\x97\xa5\xe2\x82\xac.exe"},
        {"end\xc2", "end\xc2"},
        {"invoice\xe2\x80\xaegpj.exe", "invoice<E2><80><AE>gpj.exe"},  // shows as invoiceexe.jpg
        {"\xe2\x81\xa7x\xe2\x81\xa9\xe2\x80\x8f", "<E2><81><A7>x<E2><81><A9><E2><80><8F>"},
        {long_start + "\xc2\x9b" + long_start + "\x1b", long_start + "<C2><9B>" + long_start + "^["},
    };
    for (const auto& c : cases) {
        MemoryPlatform terminal;
        terminal.terminal = Utf8Terminal;
        RunResult run = run_tool(VirtualToFile, terminal, {c.name.c_str()});
        EXPECT_EQ(run.status, 3);
        EXPECT_EQ(run.output, "Can't open the file " + c.shown + ".\n") << c.shown.substr(0, 40);
        MemoryPlatform pipe;
        run = run_tool(VirtualToFile, pipe, {c.name.c_str()});
        EXPECT_EQ(run.output, "Can't open the file " + c.name + ".\n") << c.shown.substr(0, 40);
    }
}

// On a DOS console the code page's letters 0x80 to 0x9F of a file name show
// as they are; its controls do not.
TEST(Open, TheNameOnACodePageTerminal) {
    MemoryPlatform console;
    console.terminal = CodePageTerminal;
    RunResult run = run_tool(VirtualToFile, console, {"M\x9aLLER\x1b\x85.EXE"});
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.output, "Can't open the file M\x9aLLER^[\x85.EXE.\n");
}

// The byte of a drain's end that cuts a UTF-8 sequence, or npos: a terminal
// that takes text (the Windows console) must get whole characters.
size_t cut_sequence(const std::string& piece) {
    for (size_t back = 1; back <= 3 && back <= piece.size(); ++back) {
        uint8_t byte = static_cast<uint8_t>(piece[piece.size() - back]);
        if (byte < 0x80) return std::string::npos;
        if (byte >= 0xC0) {
            size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
            return length > back ? piece.size() - back : std::string::npos;
        }
    }
    return std::string::npos;
}

// On a terminal every drain ends between characters: the file name goes out
// in whole characters and the listing in whole lines, wherever the output
// block fills.
TEST(Output, OnATerminalNoDrainCutsACharacter) {
    Image image;
    for (int i = 0; i < 3000; ++i)
        image.sections.push_back({"\xe6\x97\xa5\xe2\x82\xac", 0x10, 0x1000, 0x10, 0x400});
    for (size_t lead : {0, 1, 2, 3}) {
        std::string name(lead, 'x');
        while (name.size() < 70000) name += "\xf0\x9d\x94\x98\xe6\x96\x87\xd0\xb6";
        MemoryPlatform console;
        console.terminal = Utf8Terminal;
        console.drain_most = 0xFFFF;
        EXPECT_EQ(run_tool(VirtualToFile, console, {name.c_str()}).output,
                  "Can't open the file " + name + ".\n");
        MemoryPlatform listing;
        listing.terminal = Utf8Terminal;
        listing.file = image.file();
        listing.expected_name = "image.exe";
        EXPECT_EQ(run_tool(VirtualToFile, listing, {"image.exe"}).status, 0);
        for (auto* p : {&console, &listing}) {
            EXPECT_GT(p->pieces.size(), 2u);
            EXPECT_LE(p->largest_drain, int(output_block_size));  // never past the block's end
            for (const std::string& piece : p->pieces)
                EXPECT_EQ(cut_sequence(piece), std::string::npos) << lead << " " << piece.size();
        }
    }
}

// Names dense with C1 and bidirectional controls, which show as up to 12
// bytes a character, across the block's end at every alignment: the file name
// and a listing. No drain is larger than the block, and no byte is written
// past it (the unit tests run under AddressSanitizer, where the compiler has
// it).
TEST(Output, ControlsShownAcrossTheBlockEndStayInsideIt) {
    const struct {
        const char* bytes;
        const char* shown;
    } controls[] = {{"\xe2\x80\xae", "<E2><80><AE>"}, {"\xc2\x9b", "<C2><9B>"},
                    {"\xe2\x81\xa9", "<E2><81><A9>"}, {"\x9b", "<9B>"},
                    {"\xd8\x9c", "<D8><9C>"}, {"\x1b", "^["}};
    const char* const section_name = "\xe2\x80\xae\xe2\x80\x8f\xc2\x85";
    const std::string section_shown = "<E2><80><AE><E2><80><8F><C2><85>";
    // The controls above show as 46 bytes together: a lead of 0 to 45 bytes
    // puts every one of them at every place of the block's end.
    for (size_t lead = 0; lead < 46; ++lead) {
        std::string name(lead, 'x'), shown(lead, 'x');
        for (size_t i = 0; name.size() < 40000; ++i) {
            name += controls[i % 6].bytes;
            shown += controls[i % 6].shown;
        }
        MemoryPlatform console;
        console.terminal = Utf8Terminal;
        EXPECT_EQ(run_tool(VirtualToFile, console, {name.c_str()}).output,
                  "Can't open the file " + shown + ".\n") << lead;
        EXPECT_LE(console.largest_drain, int(output_block_size)) << lead;

        Image image;
        image.sections.push_back({std::string(lead % 8 + 1, 'x'), 0x10, 0x1000, 0x10, 0x400});
        for (int i = 0; i < 2000; ++i) image.sections.push_back({section_name, 0x10, 0x1000, 0x10, 0x400});
        MemoryPlatform listing;
        listing.terminal = Utf8Terminal;
        listing.file = image.file();
        listing.expected_name = "image.exe";
        RunResult run = run_tool(VirtualToFile, listing, {"image.exe"});
        std::string want = "400-40F Size:10 " + std::string(lead % 8 + 1, 'x') + "\n";
        for (int i = 0; i < 2000; ++i) want += "400-40F Size:10 " + section_shown + "\n";
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(run.output == want) << lead;
        EXPECT_LE(listing.largest_drain, int(output_block_size)) << lead;
    }
}

TEST(Listing, NoSectionsListsNothing) {
    Image image;
    RunResult run = run_tool(VirtualToFile, image.file(), {});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "");
}

TEST(Listing, CutTableKeepsTheLinesBeforeTheCut) {
    Image image = sample();
    MemoryFile f = image.file();
    f.length = image.table_offset() + 2 * 40 + 39;
    RunResult run = run_tool(VirtualToFile, f, {});
    EXPECT_EQ(run.status, 10);
    EXPECT_EQ(run.output,
              "400-5FF Size:200 .text\n600-7FF Size:200 .data\nThe file is cutoff in section 2.\n");
}

TEST(Listing, CountAboveSignedRangeIsUnsigned) {
    // 65535 sections declared, 40000 present: a signed count would list none.
    Image image;
    image.section_count = 0xFFFF;
    image.sections.assign(40000, Section{".s", 0, 0, 0, 0x10});
    RunResult run = run_tool(VirtualToFile, image.file(), {});
    EXPECT_EQ(run.status, 10);
    std::string last = "10 .s\nThe file is cutoff in section 40000.\n";
    ASSERT_GE(run.output.size(), last.size());
    EXPECT_EQ(run.output.substr(run.output.size() - last.size()), last);
    std::string expected;
    for (int i = 0; i < 40000; ++i) expected += "10 .s\n";
    EXPECT_EQ(run.output, expected + "The file is cutoff in section 40000.\n");
}

TEST(Listing, AllOf65535SectionsAreListed) {
    Image image;
    std::string expected;
    for (uint32_t i = 0; i < 65535; ++i) {
        std::string name = "s" + std::to_string(i % 1000);
        image.sections.push_back(Section{name, 0, 0, 0x10 + i % 7, i * 0x10});
        char numbers[40];
        std::snprintf(numbers, sizeof numbers, "%X-%X Size:%X ", i * 0x10,
                      i * 0x10 + 0x10 + i % 7 - 1, 0x10 + i % 7);
        expected += numbers + name + "\n";
    }
    RunResult run = run_tool(VirtualToFile, image.file(), {});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, expected);
}

// Lines gather in blocks before they are written: lines of every length, the
// longest among them (eight carets and a CR LF), go out whole and in order
// across many blocks, and so does the cut-off message after them.
TEST(Listing, LongListingGoesOutWholeAndInOrder) {
    for (bool on_terminal : {false, true}) {
        Image image;
        std::string expected;
        for (uint32_t i = 0; i < 1000; ++i) {
            uint32_t start = 0xFFFFFFFFu - i * 0x01234567u, length = i % 9 == 0 ? 0 : 0x10000000u >> (i % 29);
            std::string name(i % 9, char(i % 3 == 0 ? 0x1B : 'a' + i % 26));
            image.sections.push_back({name, 0, 0, length, start});
            char numbers[40];
            if (length == 0)
                std::snprintf(numbers, sizeof numbers, "%X ", start);
            else
                std::snprintf(numbers, sizeof numbers, "%X-%X Size:%X ", start, start + length - 1, length);
            expected += numbers;
            for (char c : name) expected += on_terminal && c == 0x1B ? std::string("^[") : std::string(1, c);
            expected += "\r\n";
        }
        image.section_count = 1001;
        MemoryPlatform platform;
        platform.file = image.file();
        platform.expected_name = "image.exe";
        platform.terminal = on_terminal ? Utf8Terminal : NoTerminal;
        platform.line_end = "\r\n";
        RunResult run = run_tool(VirtualToFile, platform, {"image.exe"});
        EXPECT_EQ(run.status, 10);
        EXPECT_EQ(run.output, expected + "The file is cutoff in section 1000.\r\n") << on_terminal;
    }
}

// An image that comes through a pipe, a FIFO or process substitution gives the
// file's result byte for byte: the seek to the PE header goes back into the
// read-ahead (lfanew below 64) or forward by reading on, also across many
// refills of the cache, and the section table is read across them too.
TEST(Streams, GiveTheFilesResult) {
    std::vector<Image> images;
    for (uint32_t lfanew : {0u, 2u, 40u, 64u, 0x80u, 0xFFF0u, 0x10000u, 0x2345Bu}) {
        Image image = sample();
        image.lfanew = lfanew;
        images.push_back(image);
    }
    Image long_table;
    for (uint32_t i = 0; i < 5000; ++i)
        long_table.sections.push_back(Section{"t" + std::to_string(i), 0x100, i * 0x1000, 0x80, i * 0x200});
    long_table.section_count = 5001;
    images.push_back(long_table);
    for (const Image& image : images)
        for (TranslationDirection d : {VirtualToFile, FileToVirtual})
            for (std::vector<const char*> args : {std::vector<const char*>{},
                                                  std::vector<const char*>{"2010"},
                                                  std::vector<const char*>{"FFFFFF"}}) {
                RunResult from_file = run_tool(d, image.file(), args);
                for (const FileKind& kind : file_kinds) {
                    RunResult run = run_tool(d, image.file(), args, kind);
                    EXPECT_EQ(run.status, from_file.status) << image.lfanew << ", " << describe(kind);
                    EXPECT_EQ(run.output, from_file.output) << image.lfanew << ", " << describe(kind);
                }
            }
}

TEST(Reads, NothingPastTheLastSectionHeader) {
    Image image = sample();
    MemoryFile f = image.file();
    f.put(f.length, std::string(4096, 'x'));  // section data after the table
    uint64_t table_end = image.table_offset() + 3 * 40;
    EXPECT_EQ(run_tool(VirtualToFile, f, {}).furthest_read, table_end);
    EXPECT_EQ(run_tool(VirtualToFile, f, {"FFFF"}).furthest_read, table_end);
}

}  // namespace
