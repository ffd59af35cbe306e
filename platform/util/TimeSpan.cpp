// SPDX-License-Identifier: MIT
#include "platform/util/TimeSpan.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace gorlanth {
namespace {

// Turns a number of seconds into whole milliseconds and writes that as text from a pattern of
// field letters. Clamping and rounding happen once, on the way in; after that the fields are cut
// from one integer total, so they agree with each other. Formatting walks the pattern from left to
// right, copying quoted and escaped text and turning each run of one letter into a zero-padded
// field. The cap keeps seconds * 1000 at 9.0e15, under 2^53, where a double still holds every
// whole number.
constexpr double kMaxSeconds = 9.0e12;

// `width` is a minimum: 123 days under "dd" gives "123", while 5 gives "05".
void AppendPadded(std::string& out, std::int64_t value, std::size_t width) {
    char buf[24];
    const auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
    const auto digits = static_cast<std::size_t>(end - buf);
    if (digits < width) out.append(width - digits, '0');
    out.append(buf, end);
}

}  // namespace

TimeSpan TimeSpan::FromSeconds(double seconds) {
    // Boost timers never run below zero; a negative or undefined time shows as zero rather than a sign.
    if (!(seconds > 0.0)) return {};
    // Infinity is caught here too; casting it to an integer would be undefined.
    if (seconds > kMaxSeconds) seconds = kMaxSeconds;
    // 0.0625 s is 62.5 ms; adding 0.5 and flooring gives 63.
    return {static_cast<std::int64_t>(std::floor(seconds * 1000.0 + 0.5))};
}

std::string TimeSpan::Format(std::string_view pattern) const {
    std::string out;
    for (std::size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        if (c == '\'' || c == '"') {
            // Only the same kind of quote closes, so the other kind and backslashes are copied as
            // they stand.
            const std::size_t close = pattern.find(c, i + 1);
            if (close == std::string_view::npos) throw std::invalid_argument("unterminated quote in pattern");
            out.append(pattern.substr(i + 1, close - i - 1));
            i = close + 1;
            continue;
        }
        if (c == '\\') {
            if (i + 1 >= pattern.size()) throw std::invalid_argument("pattern ends in an escape");
            out += pattern[i + 1];
            i += 2;
            continue;
        }
        std::size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c) ++run;
        switch (c) {
            case 'd':
                if (run > 8) throw std::invalid_argument("too many d in pattern");
                AppendPadded(out, Days(), run);
                break;
            case 'h':
            case 'm':
            case 's': {
                if (run > 2) throw std::invalid_argument("too many h, m or s in pattern");
                const int field = c == 'h' ? Hours() : c == 'm' ? Minutes() : Seconds();
                AppendPadded(out, field, run);
                break;
            }
            case 'f': {
                if (run > 3) throw std::invalid_argument("fractions finer than milliseconds are not kept");
                // With 45 ms, f gives 0, ff gives 4 padded to "04", and fff gives "045".
                const int divisor = run == 1 ? 100 : run == 2 ? 10 : 1;
                AppendPadded(out, Milliseconds() / divisor, run);
                break;
            }
            default:
                throw std::invalid_argument("unsupported time-span pattern character");
        }
        i += run;
    }
    return out;
}

TimeSpan FloatToTime(float sec) {
    return TimeSpan::FromSeconds(static_cast<double>(sec));
}

std::string FormatTimeSpan(double seconds, std::string_view pattern) {
    return TimeSpan::FromSeconds(seconds).Format(pattern);
}

}  // namespace gorlanth
