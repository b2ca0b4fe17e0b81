// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Pellam
// Names between UTF-16 and the bytes of the logic (platform/wide.h), with
// char16_t standing in for Windows' wchar_t.
#include <gtest/gtest.h>

#include <string>

#include "platform/wide.h"

namespace {

std::string to_utf8(const std::u16string& units) {
    std::string bytes(3 * units.size() + 1, '\0');
    char* end = put_utf8(&bytes[0], units.c_str());
    bytes.resize(static_cast<size_t>(end - bytes.data()) - 1);  // without the NUL
    return bytes;
}

std::u16string to_wide(const std::string& bytes, uint32_t capacity = 4096) {
    std::u16string units(capacity, u'\0');
    int32_t count = get_wide(&units[0], capacity, bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (count < 0) return u"(does not fit)";
    EXPECT_EQ(units[static_cast<size_t>(count)], u'\0');
    units.resize(static_cast<size_t>(count));
    return units;
}

TEST(WideNames, EncodeAsUtf8AndLoneSurrogatesLikeAnyUnit) {
    struct Case {
        std::u16string units;
        std::string bytes;
    } cases[] = {
        {u"basic.exe", "basic.exe"},
        {u"caf\u00e9", "caf\xc3\xa9"},
        {u"\u6587\u4ef6.exe", "\xe6\x96\x87\xe4\xbb\xb6.exe"},
        {u"\U0001D518", "\xf0\x9d\x94\x98"},                        // a surrogate pair
        {u"\uFFFF\u0800\u07FF\u0080\u007F", "\xef\xbf\xbf\xe0\xa0\x80\xdf\xbf\xc2\x80\x7f"},
        {std::u16string(1, u'\xD800') + u"x", "\xed\xa0\x80x"},     // lone high surrogate
        {std::u16string(1, u'\xDC00'), "\xed\xb0\x80"},             // lone low surrogate
        {std::u16string{u'\xDC00', u'\xD800'}, "\xed\xb0\x80\xed\xa0\x80"},  // reversed pair
        {std::u16string{u'\xD800', u'\xD800', u'\xDC00'}, "\xed\xa0\x80\xf0\x90\x80\x80"},
        // The edges of a pair: a high surrogate pairs with U+DC00 to U+DFFF only.
        {std::u16string{u'\xD800', u'\xE000'}, "\xed\xa0\x80\xee\x80\x80"},
        {std::u16string{u'\xDBFF', u'\xDBFF'}, "\xed\xaf\xbf\xed\xaf\xbf"},
        {std::u16string{u'\xD7FF', u'\xDC00'}, "\xed\x9f\xbf\xed\xb0\x80"},
        {std::u16string{u'\xDC00', u'\xDC00'}, "\xed\xb0\x80\xed\xb0\x80"},
        {std::u16string{u'\xDBFF', u'\xDC00'}, "\xf4\x8f\xb0\x80"},
        {std::u16string{u'\xD800', u'\xDFFF'}, "\xf0\x90\x8f\xbf"},
        {std::u16string{u'\xDBFF', u'\xDFFF'}, "\xf4\x8f\xbf\xbf"},     // U+10FFFF, the last
    };
    for (const Case& c : cases) {
        EXPECT_EQ(to_utf8(c.units), c.bytes);
        EXPECT_TRUE(to_wide(c.bytes) == c.units) << c.bytes;
    }
}

TEST(WideNames, EveryUnitAndEveryPairComesBackTheSame) {
    for (uint32_t unit = 1; unit <= 0xFFFF; ++unit) {
        std::u16string units = {static_cast<char16_t>(unit), u'a', static_cast<char16_t>(unit)};
        ASSERT_TRUE(to_wide(to_utf8(units)) == units) << unit;
    }
    for (uint32_t high = 0xD800; high < 0xDC00; high += 0x3F)
        for (uint32_t low = 0xDC00; low < 0xE000; low += 0x3F) {
            std::u16string units = {static_cast<char16_t>(high), static_cast<char16_t>(low)};
            std::string bytes = to_utf8(units);
            ASSERT_EQ(bytes.size(), 4u);
            ASSERT_TRUE(to_wide(bytes) == units) << high << " " << low;
        }
}

TEST(WideNames, BytesThatStartNoSequenceStandForThemselves) {
    struct Case {
        std::string bytes;
        std::u16string units;
    } cases[] = {
        {"\x80", u"\u0080"},
        {"a\xc3", u"a\u00c3"},                          // cut short at the end
        {"\xe6\x96z", u"\u00e6\u0096z"},                // cut short before z
        {"\xc3\xc3", u"\u00c3\u00c3"},                  // a lead where the tail should be
        {"\xf8\x88\x80\x80", u"\u00f8\u0088\u0080\u0080"},  // no lead of 5 bytes
        {"\xff\xfe", u"\u00ff\u00fe"},
        // Beyond U+10FFFF: the replacement character.
        {"\xf4\x90\x80\x80", u"\uFFFD"},
        {"\xf5\x80\x80\x80", u"\uFFFD"},
    };
    for (const Case& c : cases) EXPECT_TRUE(to_wide(c.bytes) == c.units) << c.bytes;
}

TEST(WideNames, ANameThatDoesNotFitIsRefused) {
    EXPECT_TRUE(to_wide("abcd", 5) == u"abcd");
    EXPECT_TRUE(to_wide("abcd", 4) == u"(does not fit)");
    EXPECT_TRUE(to_wide("\xf0\x9d\x94\x98", 3) == u"\U0001D518");      // a pair and its NUL
    EXPECT_TRUE(to_wide("\xf0\x9d\x94\x98", 2) == u"(does not fit)");
}

}  // namespace
