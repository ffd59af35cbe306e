// SPDX-License-Identifier: MIT
#include "platform/util/TimeSpan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace gorlanth {
namespace {

// The quotes make each colon literal text; a bare one is rejected, as the last test shows.
constexpr const char* kLong = "hh':'mm':'ss";
constexpr const char* kShort = "mm':'ss";

// The last row is about range: 1e300 seconds is capped, not overflowed, and shows as 104166666
// days, roughly 9e12 seconds.
TEST(TimeSpanTest, BoostPatterns) {
    const struct {
        double seconds;
        const char* pattern;
        const char* text;
    } cases[] = {
        {3601, kLong, "01:00:01"},
        {3600, kLong, "01:00:00"},
        {3599, kLong, "00:59:59"},
        // The short pattern drops whole hours: a full hour shows as 00:00.
        {3600, kShort, "00:00"},
        {3599, kShort, "59:59"},
        {3661, kShort, "01:01"},
        {30, kShort, "00:30"},
        {0, kShort, "00:00"},
        // The long pattern drops whole days: 25 hours show as 01:00:00.
        {90000, kLong, "01:00:00"},
        {86399, kLong, "23:59:59"},
        {86400, kLong, "00:00:00"},
        // Fields are floored after rounding to the millisecond.
        {59.9, kShort, "00:59"},
        {0.999, kShort, "00:00"},
        {59.9996, kShort, "01:00"},
        // Below zero or undefined is shown as zero.
        {-5, kLong, "00:00:00"},
        {-0.4, kShort, "00:00"},
        {std::nan(""), kShort, "00:00"},
        {1e300, "dddddddd", "104166666"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatTimeSpan(c.seconds, c.pattern), c.text) << c.seconds << " " << c.pattern;
    }
}

// 90061.5 is 86400 + 3600 + 60 + 1 + 0.5, so each field gets a distinct share. 59.9f has no exact
// binary form, and rounding to the millisecond is what gives 900.
TEST(TimeSpanTest, FloatToTimeSplitsToTheMillisecond) {
    const struct {
        float seconds;
        long long days;
        int hours, minutes, secs, millis;
    } cases[] = {
        {90061.5f, 1, 1, 1, 1, 500}, {3600.f, 0, 1, 0, 0, 0}, {0.25f, 0, 0, 0, 0, 250},
        {59.9f, 0, 0, 0, 59, 900},   {-30.f, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const TimeSpan t = FloatToTime(c.seconds);
        EXPECT_EQ(t.Days(), c.days) << c.seconds;
        EXPECT_EQ(t.Hours(), c.hours) << c.seconds;
        EXPECT_EQ(t.Minutes(), c.minutes) << c.seconds;
        EXPECT_EQ(t.Seconds(), c.secs) << c.seconds;
        EXPECT_EQ(t.Milliseconds(), c.millis) << c.seconds;
    }
}

TEST(TimeSpanTest, OtherPatternParts) {
    const TimeSpan t = FloatToTime(90061.5f);
    // After C++ unescaping the pattern holds one backslash before the dot, which makes the dot
    // literal.
    EXPECT_EQ(t.Format("d\\.hh':'mm':'ss'.'fff"), "1.01:01:01.500");
    // A single letter is not padded, and a single f keeps only the first digit of 500
    // milliseconds.
    EXPECT_EQ(t.Format("h\\:m\\:s\\.f"), "1:1:1.5");
    EXPECT_EQ(t.Format("ddd' days'"), "001 days");
    EXPECT_EQ(t.Format("\"[\"ff\"]\""), "[50]");
}

TEST(TimeSpanTest, RejectsMalformedPatterns) {
    // In order: a bare colon, too many hour letters, an unclosed quote, more fraction digits than
    // milliseconds have, an unknown letter, and a backslash with nothing to escape.
    const TimeSpan t = FloatToTime(10.f);
    // An unquoted ':' is not a time-span pattern character.
    for (const char* pattern : {"hh:mm", "hhh", "mm'ss", "ffff", "x", "ss\\"}) {
        EXPECT_THROW(t.Format(pattern), std::invalid_argument) << pattern;
    }
}

}  // namespace
}  // namespace gorlanth
