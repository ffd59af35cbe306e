// SPDX-License-Identifier: MIT
#include "cashout/Base64.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace gorlanth {
namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// RFC 4648, section 10.
TEST(Base64Test, Rfc4648Vectors) {
    const struct {
        const char* plain;
        const char* encoded;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Base64Encode(Bytes(c.plain)), c.encoded) << c.plain;
        EXPECT_EQ(Base64Decode(c.encoded), Bytes(c.plain)) << c.encoded;
    }
}

TEST(Base64Test, EveryByteValueRoundTripsThroughBothAlphabetEnds) {
    std::vector<std::uint8_t> all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<std::uint8_t>(b));
    const std::string text = Base64Encode(all);
    // 256 bytes make 85 full groups of 3 with one byte left over, so 86 groups of 4 characters:
    // 344.
    EXPECT_EQ(text.size(), 344u);
    EXPECT_NE(text.find('+'), std::string::npos);
    EXPECT_NE(text.find('/'), std::string::npos);
    EXPECT_EQ(Base64Decode(text), all);
    // Slices of 0 to 6 bytes, each ending at value 249, meet every remainder modulo 3 and so every
    // padding form. For n = 2 the slice is 248, 249 and its text ends in one "=".
    for (std::size_t n = 0; n < 7; ++n) {
        const std::vector<std::uint8_t> part(all.begin() + 250 - static_cast<long>(n), all.begin() + 250);
        EXPECT_EQ(Base64Decode(Base64Encode(part)), part) << n;
    }
}

TEST(Base64Test, SpacesAndLineBreaksAreIgnored) {
    EXPECT_EQ(Base64Decode(" Zm9v\r\nYmFy\n"), Bytes("foobar"));
    // White space may also split a group of four or stand between two padding signs.
    EXPECT_EQ(Base64Decode("Zm\t9vYg =\n="), Bytes("foob"));
    EXPECT_EQ(Base64Decode(" \n\t"), Bytes(""));
}

TEST(Base64Test, TextThatIsNotBase64SaysWhyAndWhere) {
    // The position counts from 0 and the message from 1, so '*' at index 4 is "character 5". A
    // wrong length reports the text's length as its position; bad padding reports the index of the
    // first "=".
    const struct {
        const char* text;
        const char* reason;
        std::size_t position;
    } cases[] = {
        {"Zm9v*mFy", "a character outside the Base64 alphabet ('*' at character 5)", 4},
        {"Zm9v-_Fy", "a character outside the Base64 alphabet ('-' at character 5)", 4},
        {"Zm9v\xc3\xa9", "a character outside the Base64 alphabet (0xC3 at character 5)", 4},
        {"Zm9vY", "a wrong length (5 Base64 characters, not a multiple of 4)", 5},
        {"Zm9", "a wrong length (3 Base64 characters, not a multiple of 4)", 3},
        {"Zg=", "a wrong length (3 Base64 characters, not a multiple of 4)", 3},
        {"Zg==Zm8=", "padding \"=\" before the end (character 3)", 2},
        {"Z=g=", "padding \"=\" before the end (character 2)", 1},
        {"Z===", "too much padding (3 \"=\" at the end)", 1},
        {"====", "too much padding (4 \"=\" at the end)", 0},
    };
    for (const auto& c : cases) {
        try {
            Base64Decode(c.text);
            ADD_FAILURE() << "decoded: " << c.text;
        } catch (const Base64Error& e) {
            EXPECT_EQ(std::string(e.what()), c.reason) << c.text;
            EXPECT_EQ(e.Position(), c.position) << c.text;
        }
    }
}

}  // namespace
}  // namespace gorlanth
