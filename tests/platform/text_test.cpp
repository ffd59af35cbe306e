// SPDX-License-Identifier: MIT
#include "platform/util/Text.h"

#include <gtest/gtest.h>

#include <string>

namespace gorlanth {
namespace {

TEST(TextTest, AsciiLowerLowersOnlyAToZ) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"", ""},
        {"FRIEND2024", "friend2024"},
        {"Content-Type", "content-type"},
        {"@AZ[`az{", "@az[`az{"},                          // the neighbours of A, Z, a and z stay
        {"\xC3\x84nDER\xD0\x91", "\xC3\x84nder\xD0\x91"},  // UTF-8 bytes pass through untouched
        {std::string("A\0B", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : cases) EXPECT_EQ(AsciiLower(c.in), c.out) << c.in;
    static_assert(AsciiLower('Q') == 'q' && AsciiLower('q') == 'q' && AsciiLower('\xC3') == '\xC3');
}

TEST(TextTest, PercentEncodeKeepsOnlyTheUnreservedCharacters) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"", ""},
        {"AZaz09-._~", "AZaz09-._~"},
        {"a b&c=d/e?f+g%", "a%20b%26c%3Dd%2Fe%3Ff%2Bg%25"},
        {"@[`{", "%40%5B%60%7B"},  // the neighbours of the letter and digit ranges are escaped
        {"\xD0\x91\xFF", "%D0%91%FF"},
        {std::string("\0\x0F", 2), "%00%0F"},
    };
    for (const Case& c : cases) EXPECT_EQ(PercentEncode(c.in), c.out) << c.in;
}

TEST(TextTest, Utf8LengthCountsCodePointsAndEachStrayByteAsOne) {
    struct Case {
        std::string in;
        std::size_t length;
    };
    const Case cases[] = {
        {"", 0},
        {"41111", 5},
        {"\xD1\x91", 1},                          // ё
        {"\xD0\xB6\xD1\x91\xD0\xB6\xD0\xB8", 4},  // жёжи: eight bytes
        {"\xE2\x82\xAC\xF0\x9F\x98\x80", 2},      // a euro sign and an emoji
        {"\xD1", 1},                              // a sequence cut short
        {"\xE2\x82x", 3},                         // a sequence broken by a plain letter
        {"\x80\xBF\xFF\xC0\xAF", 5},              // bytes that start nothing
        {std::string("a\0b", 3), 3},
    };
    for (const Case& c : cases) EXPECT_EQ(Utf8Length(c.in), c.length) << c.in;
}

TEST(TextTest, OctalShowsThePermissionBitsOfAModeInFourDigits) {
    struct Case {
        unsigned mode;
        const char* text;
    };
    const Case cases[] = {
        {0, "0000"},      {0700, "0700"},  {0100644, "0644"},  // a regular file's type bits are left out
        {040777, "0777"}, {04755, "4755"},
    };
    for (const Case& c : cases) EXPECT_EQ(Octal(c.mode), c.text) << c.mode;
}

}  // namespace
}  // namespace gorlanth
