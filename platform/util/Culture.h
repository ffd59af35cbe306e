// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace gorlanth {

/// Number and date conventions of one culture: the separators the game's texts are written with.
/// Formatting never touches iostreams or the C locale, so it is cheap enough for every tick.
struct Culture {
    std::string name;              ///< "en-US", "ru-RU" or "invariant".
    std::string decimalSeparator;  ///< Between whole and fractional digits.
    std::string groupSeparator;    ///< Between groups of three digits (ru-RU: U+00A0, as UTF-8).
    std::string dateSeparator;     ///< Replaces "/" in date patterns.
    std::string timeSeparator;     ///< Replaces ":" in date patterns.

    static const Culture& EnUS();
    static const Culture& RuRU();
    static const Culture& Invariant();

    /// The named culture; case-insensitive, "_" and "-" alike, a ".codeset" or "@modifier" tail ignored.
    /// Knows "en", "en-US", "ru", "ru-RU", "invariant", "C" and "POSIX" (the last three: invariant).
    static std::optional<Culture> FromName(std::string_view name);

    /// The device culture from LC_ALL, then LC_NUMERIC, then LANG (the first that is set and not empty),
    /// read through `getEnv` (same contract as std::getenv). "C", "POSIX", unknown or none: en-US.
    static Culture FromEnvironment(const std::function<const char*(const char*)>& getEnv);
    /// FromEnvironment over the process environment.
    static Culture FromEnvironment();

    /// The culture the game formats with; en-US until SetCurrent. Main thread only.
    static const Culture& Current();
    static void SetCurrent(const Culture& culture);

    /// The default text of a float value: the shortest digits that read back as the same float (`value`
    /// is narrowed to float first), no group separators, "-" for negatives. Exponent form past 9 whole
    /// digits or below 0.0001 ("1E+10", "1E-05"); negative zero prints "0"; NaN "NaN", infinities "∞", "-∞".
    std::string FormatNumber(double value) const;

    /// A whole number, plain digits with a leading "-" when negative.
    std::string FormatInt(long long value) const;

    /// Fixed-point text with exactly `decimals` digits after the decimal separator (0 to 15), no group
    /// separators: the "f3" and "0.00" forms. `value` is narrowed to float first and its exact value rounded
    /// half away from zero (0.125 with 2 decimals gives "0.13"); a result of all zeros has no "-".
    /// NaN and infinities print as in FormatNumber. Throws std::invalid_argument for other `decimals`.
    std::string FormatFixed(double value, int decimals) const;

    /// `utc` written with a custom date pattern: d, dd, M, MM, y, yy, yyyy (more y pad further), H, HH,
    /// h, hh, m, mm, s, ss, f to fffffff, 't' quoted literals, \ escapes; "/" and ":" become the date and
    /// time separators; other characters are copied. Names of days and months, AM/PM and zones are not
    /// supported: they throw std::invalid_argument, as does an unterminated quote.
    std::string FormatDateTime(std::chrono::system_clock::time_point utc, std::string_view pattern) const;

    friend bool operator==(const Culture&, const Culture&) = default;
};

/// The balance text: whole number grouped by three with "." ("N0" of en-US, "," swapped for ".").
/// 1234567 gives "1.234.567", -1500 gives "-1.500". Independent of the current culture on purpose.
std::string FormatN0(long long value);

}  // namespace gorlanth
