// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gorlanth {

/// A non-negative length of time to the millisecond, split into days, hours of the day, and so on.
struct TimeSpan {
    std::int64_t totalMilliseconds = 0;

    /// `seconds` rounded to the nearest millisecond (halves away from zero). Negative and NaN give 0;
    /// anything past about 285,000 years is held at that.
    static TimeSpan FromSeconds(double seconds);

    std::int64_t Days() const { return totalMilliseconds / 86'400'000; }
    int Hours() const { return static_cast<int>(totalMilliseconds / 3'600'000 % 24); }
    int Minutes() const { return static_cast<int>(totalMilliseconds / 60'000 % 60); }
    int Seconds() const { return static_cast<int>(totalMilliseconds / 1000 % 60); }
    int Milliseconds() const { return static_cast<int>(totalMilliseconds % 1000); }

    /// Written with a custom time-span pattern: d to dddddddd (whole days), h/hh (hours of the day),
    /// m/mm (minutes of the hour), s/ss (seconds of the minute), f/ff/fff (tenths to milliseconds), 'quoted'
    /// literals and \ escapes. Each field is truncated, never rounded: 59.9 s shows 59 seconds. Other
    /// characters throw std::invalid_argument, as does an unterminated quote.
    std::string Format(std::string_view pattern) const;

    friend bool operator==(const TimeSpan&, const TimeSpan&) = default;
};

/// The time span of `sec` seconds (to the millisecond); see TimeSpan::FromSeconds for the clamping.
TimeSpan FloatToTime(float sec);

/// `TimeSpan::FromSeconds(seconds).Format(pattern)`: the boost timers use "hh':'mm':'ss" and "mm':'ss".
std::string FormatTimeSpan(double seconds, std::string_view pattern);

}  // namespace gorlanth
