// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Pellam
// The form a full path is opened in on Windows (platform/long_path.h), with
// char16_t standing in for Windows' wchar_t.
#include <gtest/gtest.h>

#include <string>

#include "platform/long_path.h"

namespace {

// Units kept in front of the room the function may write into: they must
// stay as they are.
const std::u16string guard = u"##";

// What long_path makes of full: the path to open, or "(as given)".
std::u16string path_to_open(const std::u16string& full) {
    std::u16string buffer = guard + std::u16string(long_path_room, u'-') + full;
    buffer.push_back(u'\0');
    char16_t* start = &buffer[0];
    char16_t* given = start + guard.size() + long_path_room;
    const char16_t* opened = long_path(given, static_cast<uint32_t>(full.size()));
    EXPECT_EQ(buffer.substr(0, guard.size()), guard);
    if (opened == nullptr) return u"(as given)";
    EXPECT_GE(opened, start + guard.size());
    EXPECT_LE(opened, given);
    return std::u16string(opened);
}

TEST(LongPaths, FromMaxPathUnitsOnAFullPathOpensInTheLongForm) {
    // Each path is its start filled with x up to the length; what opens is
    // the expected start and the same filling.
    struct Case {
        std::u16string start;
        uint32_t length;
        std::u16string opens;
    } cases[] = {
        {u"", 0, u"(as given)"},  // a failed GetFullPathNameW gives 0
        {uR"(C:\dir\)", 259, u"(as given)"},
        {uR"(C:\dir\)", 260, uR"(\\?\C:\dir\)"},
        {uR"(C:\dir\)", 261, uR"(\\?\C:\dir\)"},
        {uR"(C:\dir\)", 32767, uR"(\\?\C:\dir\)"},
        {uR"(\\srv\share\)", 259, u"(as given)"},
        {uR"(\\srv\share\)", 260, uR"(\\?\UNC\srv\share\)"},
        {uR"(\\srv\share\)", 261, uR"(\\?\UNC\srv\share\)"},
        // Names of servers that start as a device or a prefixed path would.
        {uR"(\\.srv\share\)", 261, uR"(\\?\UNC\.srv\share\)"},
        {uR"(\\?srv\share\)", 261, uR"(\\?\UNC\?srv\share\)"},
        {uR"(\\..\share\)", 261, uR"(\\?\UNC\..\share\)"},
        {uR"(\\s\share\)", 261, uR"(\\?\UNC\s\share\)"},
        // A path from the root of no drive, which GetFullPathNameW does not
        // make: one backslash is not a network path's two.
        {uR"(\foo\)", 261, uR"(\\?\\foo\)"},
        // A device, and paths in the long form already.
        {uR"(\\.\)", 259, u"(as given)"},
        {uR"(\\.\PhysicalDrive0\)", 261, uR"(\\.\PhysicalDrive0\)"},
        {uR"(\\?\C:\dir\)", 261, uR"(\\?\C:\dir\)"},
        {uR"(\\?\UNC\srv\share\)", 261, uR"(\\?\UNC\srv\share\)"},
    };
    for (const Case& c : cases) {
        ASSERT_LE(c.start.size(), c.length);
        std::u16string filling(c.length - c.start.size(), u'x');
        std::u16string expected = c.opens == u"(as given)" ? c.opens : c.opens + filling;
        std::u16string opened = path_to_open(c.start + filling);
        EXPECT_TRUE(opened == expected)
            << std::string(c.start.begin(), c.start.end()) << " of " << c.length << " units";
    }
}

}  // namespace
