// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "platform/ui/RichText.h"
#include "platform/ui/TextLayout.h"

namespace gorlanth::testing {
namespace {

struct RichCase {
    const char* name;
    const char* text;
    // The expected runs in order; the label's own size is 20 in every row, so a run of 20 is text
    // outside any accepted tag.
    std::vector<TextRun> runs;
};
/// A case prints as its name in test listings, not as its bytes.
void PrintTo(const RichCase& c, std::ostream* os) {
    *os << c.name;
}

class RichTextTest : public ::testing::TestWithParam<RichCase> {};

TEST_P(RichTextTest, SplitsIntoRunsBySize) {
    const RichCase& c = GetParam();
    EXPECT_EQ(ParseRichText(c.text, 20), c.runs);
}

// A closing tag pairs with the nearest open one. In InnerUnclosedOuterClosed the single closing
// tag ends the 50, so "y" is a run of 50, while the opening 30 is never closed and stays as text
// of size 20. A size that is no number, zero or too large leaves both its tags in the text.
INSTANTIATE_TEST_SUITE_P(
    Tags, RichTextTest,
    ::testing::Values(
        RichCase{"Plain", "+30 for a kill", {{"+30 for a kill", 20}}},
        RichCase{"OneTag", "<size=40>+15</size> for a kill", {{"+15", 40}, {" for a kill", 20}}},
        // Closing the inner tag returns to the outer size, not the label's.
        RichCase{"Nested",
                 "a<size=30>b<size=50>c</size>d</size>e",
                 {{"a", 20}, {"b", 30}, {"c", 50}, {"d", 30}, {"e", 20}}},
        RichCase{"UnclosedIsText", "<size=40>+15 for a kill", {{"<size=40>+15 for a kill", 20}}},
        RichCase{"StrayCloseIsText", "+15</size> kill", {{"+15</size> kill", 20}}},
        RichCase{"InnerUnclosedOuterClosed", "<size=30>x<size=50>y</size>", {{"<size=30>x", 20}, {"y", 50}}},
        RichCase{"BadNumberIsText", "<size=abc>x</size>", {{"<size=abc>x</size>", 20}}},
        RichCase{"ZeroSizeIsText", "<size=0>x</size>", {{"<size=0>x</size>", 20}}},
        RichCase{"HugeSizeIsText", "<size=99999999999>x</size>", {{"<size=99999999999>x</size>", 20}}},
        RichCase{"LoneAngle", "1 < 2 > 0", {{"1 < 2 > 0", 20}}},
        RichCase{"NoClosingBracket", "<size=40", {{"<size=40", 20}}},
        RichCase{"Cyrillic", "<size=30>+15</size> за убийство", {{"+15", 30}, {" за убийство", 20}}}),
    [](const auto& info) { return info.param.name; });

TEST(RichTextTest, WithoutRichTextTagsAreText) {
    EXPECT_EQ(ParseRichText("<size=40>+15</size>", 20, false),
              (std::vector<TextRun>{{"<size=40>+15</size>", 20}}));
}

/// Every character as wide as half its size; lines 1.2 sizes tall.
class FixedWidth : public TextMeasurer {
  public:
    // Counts characters, not bytes: UTF-8 continuation bytes (10xxxxxx) are skipped, so a Cyrillic
    // letter counts once. Multiplying before dividing keeps odd sizes exact to the last half: 3
    // characters at 15 give 45 / 2 = 22, not 21.
    int Width(std::string_view text, int size, bool) override {
        int chars = 0;
        for (unsigned char c : text)
            if ((c & 0xC0) != 0x80) ++chars;
        ++measured;
        return chars * size / 2;
    }
    int LineHeight(int size) override { return size * 6 / 5; }
    int Ascent(int size) override { return size; }
    // Calls to Width() only; the test of measuring cost reads it.
    int measured = 0;
};

TEST(TextLayoutTest, ATaggedRunIsWiderAndSitsOnTheSameBaseline) {
    FixedWidth m;
    const TextLayout l =
        LayOutText(ParseRichText("<size=40>+15</size> kill", 20), 400, 100, 0, false, false, m);
    ASSERT_EQ(l.runs.size(), 2u);
    EXPECT_EQ(l.lines, 1);
    EXPECT_EQ(l.runs[0].width, 3 * 20);  // "+15" at 40
    EXPECT_EQ(l.runs[1].text, "kill");
    EXPECT_FLOAT_EQ(l.runs[1].x, 60 + 10);  // after the space at 20
    // Baselines line up: the small run's top is lower by the difference of ascents.
    EXPECT_FLOAT_EQ(l.runs[1].y - l.runs[0].y, 40 - 20);
    // The tallest run sets the line's height: 40 * 6 / 5.
    EXPECT_FLOAT_EQ(l.height, 48);
}

TEST(TextLayoutTest, WrapsAtSpacesAndAligns) {
    FixedWidth m;
    // "aaaa bbbb cc" at 10 per char into 100 wide: "aaaa bbbb" is 90, "cc" goes down.
    const TextLayout l = LayOutText({{"aaaa bbbb cc", 20}}, 100, 200, 1, false, false, m);
    ASSERT_EQ(l.runs.size(), 2u);
    EXPECT_EQ(l.lines, 2);
    // The space where the line wraps belongs to neither line, otherwise this run would be 100 wide
    // and start at 0.
    EXPECT_EQ(l.runs[0].text, "aaaa bbbb");
    EXPECT_FLOAT_EQ(l.runs[0].x, 5);  // centred: (100 - 90) / 2
    EXPECT_EQ(l.runs[1].text, "cc");
    // Each line is centred by its own width: "cc" is 20 wide, so (100 - 20) / 2.
    EXPECT_FLOAT_EQ(l.runs[1].x, 40);
    EXPECT_FLOAT_EQ(l.runs[1].y - l.runs[0].y, 24);
    EXPECT_TRUE(l.fits);
}

TEST(TextLayoutTest, LineBreaksStartNewLines) {
    FixedWidth m;
    const TextLayout l = LayOutText({{"one\ntwo", 20}}, 400, 200, 0, false, false, m);
    ASSERT_EQ(l.runs.size(), 2u);
    EXPECT_EQ(l.lines, 2);
    EXPECT_FLOAT_EQ(l.runs[0].x, 0);
    EXPECT_FLOAT_EQ(l.runs[1].x, 0);
}

TEST(TextLayoutTest, BestFitShrinksUntilTheTextFits) {
    FixedWidth m;
    // One word 20 characters long at 20 is 200 wide; the box is 120.
    const std::vector<TextRun> runs{{"Автокликерщикамиииии", 20}};
    // There is no space to wrap at, so only a smaller size helps: at 12 the word is 20 * 12 / 2 =
    // 120 wide and just fits, at 13 it is 130.
    const TextLayout shrunk = LayOutText(runs, 120, 30, 1, false, true, m);
    EXPECT_TRUE(shrunk.fits);
    EXPECT_LT(shrunk.scale, 1.f);
    EXPECT_LE(shrunk.width, 120);
    // The same runs without best fit keep the asked size and report the overflow through `fits`.
    const TextLayout asked = LayOutText(runs, 120, 30, 1, false, false, m);
    EXPECT_FALSE(asked.fits);
    EXPECT_FLOAT_EQ(asked.scale, 1.f);
}

TEST(TextLayoutTest, EachWordIsMeasuredOncePerTry) {
    FixedWidth m;
    std::string text;
    for (int i = 0; i < 200; ++i) text += "word ";
    // Six words and five spaces make 290 of the 300, so the text wraps many times; best fit is
    // off, so this is a single try.
    LayOutText({{text, 20}}, 300, 10000, 0, false, false, m);
    // Linear in the words (a word, a space and the merged run per word at most), never quadratic.
    EXPECT_LT(m.measured, 200 * 4);
}

TEST(TextLayoutTest, EmptyTextHasNoRuns) {
    FixedWidth m;
    // Best fit is on here: with nothing to measure it must still end and report a fit.
    const TextLayout l = LayOutText({}, 100, 40, 1, false, true, m);
    EXPECT_TRUE(l.runs.empty());
    EXPECT_TRUE(l.fits);
}

}  // namespace
}  // namespace gorlanth::testing
