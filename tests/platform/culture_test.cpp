// SPDX-License-Identifier: MIT
#include "platform/util/Culture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>

namespace gorlanth {
namespace {

using namespace std::chrono;

// FormatN0 takes no culture: its dots match neither the "," of en-US nor the no-break space of
// ru-RU. Groups are counted from the right over digits alone, so -999 stays "-999" and does not
// become "-.999". LLONG_MIN is in the table because its magnitude does not fit a long long, so
// simply negating it before taking the digits would overflow.
TEST(CultureTest, FormatN0GroupsWithDots) {
    const struct {
        long long value;
        const char* text;
    } cases[] = {
        {1234567, "1.234.567"},
        {999, "999"},
        {1000, "1.000"},
        {0, "0"},
        {-1500, "-1.500"},
        {-999, "-999"},
        {100000, "100.000"},
        {INT32_MAX, "2.147.483.647"},
        {INT32_MIN, "-2.147.483.648"},
        {LLONG_MAX, "9.223.372.036.854.775.807"},
        {LLONG_MIN, "-9.223.372.036.854.775.808"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatN0(c.value), c.text) << c.value;
}

TEST(CultureTest, FormatNumberPerCulture) {
    const struct {
        // Held as a double but printed with float precision. 16777217 is 2^24 + 1, which no float
        // can hold, so "16777216" is expected. 123456789 becomes the float 123456792, whose
        // shortest digits are 12345679, and a zero fills the last place: "123456790".
        double value;
        const char* enUS;
        const char* ruRU;
    } cases[] = {
        {169.0, "169", "169"},
        {0.5, "0.5", "0,5"},
        {-3.0, "-3", "-3"},
        {7.0, "7", "7"},
        {0.0, "0", "0"},
        {-0.0, "0", "0"},
        // The float's shortest digits, not the double's: 0.1f is not shown as 0.100000001.
        {0.1f, "0.1", "0,1"},
        {1234.5, "1234.5", "1234,5"},
        {-0.25, "-0.25", "-0,25"},
        {0.0001, "0.0001", "0,0001"},
        {0.00001, "1E-05", "1E-05"},
        {1.5e-7, "1.5E-07", "1,5E-07"},
        {100000000.0, "100000000", "100000000"},
        {123456789.0, "123456790", "123456790"},
        {1e9, "1E+09", "1E+09"},
        {1e10, "1E+10", "1E+10"},
        {-2.5e12, "-2.5E+12", "-2,5E+12"},
        {16777217.0, "16777216", "16777216"},
        {3.4028235e38, "3.4028235E+38", "3,4028235E+38"},
        {std::numeric_limits<double>::infinity(), "\u221e", "\u221e"},
        {-std::numeric_limits<double>::infinity(), "-\u221e", "-\u221e"},
        {std::nan(""), "NaN", "NaN"},
    };
    // The rows also fix where exponents start: 0.0001 and 100000000 are written plainly, 0.00001
    // and 1e9 are not. Exponents carry a sign and at least two digits, and thousands are not
    // grouped in either culture.
    for (const auto& c : cases) {
        EXPECT_EQ(Culture::EnUS().FormatNumber(c.value), c.enUS) << c.value;
        EXPECT_EQ(Culture::RuRU().FormatNumber(c.value), c.ruRU) << c.value;
    }
}

TEST(CultureTest, FormatFixedPerCulture) {
    const struct {
        double value;
        // Digits after the separator, padded with zeros: 1.5 with 2 gives "1.50". With 0 the
        // separator goes too, so 12.0 gives "12". Rounding may carry into a new leading digit, as
        // 9.9996 with 3 gives "10.000".
        int decimals;
        const char* enUS;
        const char* ruRU;
    } cases[] = {
        {1.5, 2, "1.50", "1,50"},
        {0.0, 3, "0.000", "0,000"},
        {12.0, 0, "12", "12"},
        {0.0625, 3, "0.063", "0,063"},
        // Exact halves go away from zero, not to even.
        {0.125, 2, "0.13", "0,13"},
        {-0.125, 2, "-0.13", "-0,13"},
        {2.5, 0, "3", "3"},
        // The float's exact value decides: 0.025f lies just above the half, 2.675f just below it.
        {0.025f, 2, "0.03", "0,03"},
        {2.675f, 2, "2.67", "2,67"},
        {9.9996, 3, "10.000", "10,000"},
        {999.999, 2, "1000.00", "1000,00"},
        {-3.25, 3, "-3.250", "-3,250"},
        // Nothing but zeros left: no sign.
        {-0.0001, 3, "0.000", "0,000"},
        {-0.0, 2, "0.00", "0,00"},
        {1234567.0, 2, "1234567.00", "1234567,00"},
        {3.4e38, 1, "339999995214436424907732413799364296704.0", "339999995214436424907732413799364296704,0"},
        {1e-40, 3, "0.000", "0,000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Culture::EnUS().FormatFixed(c.value, c.decimals), c.enUS) << c.value << " " << c.decimals;
        EXPECT_EQ(Culture::RuRU().FormatFixed(c.value, c.decimals), c.ruRU) << c.value << " " << c.decimals;
    }
    // NaN and the infinities have no digits to round, so the number of decimals adds nothing to
    // them: no ".00" follows.
    EXPECT_EQ(Culture::EnUS().FormatFixed(std::nan(""), 2), "NaN");
    EXPECT_EQ(Culture::EnUS().FormatFixed(-std::numeric_limits<double>::infinity(), 2), "-\u221e");
    // The value 1 is harmless in itself, so the exception can only come from the number of
    // decimals. A count out of range is refused, not clamped to the nearest allowed one.
    EXPECT_THROW(Culture::EnUS().FormatFixed(1, -1), std::invalid_argument);
    EXPECT_THROW(Culture::EnUS().FormatFixed(1, 16), std::invalid_argument);
}

// Unlike FormatN0, this writes no group separators, even for ru-RU, which has one of its own.
TEST(CultureTest, FormatIntIsPlain) {
    EXPECT_EQ(Culture::RuRU().FormatInt(1234567), "1234567");
    EXPECT_EQ(Culture::EnUS().FormatInt(-21), "-21");
    EXPECT_EQ(Culture::EnUS().FormatInt(LLONG_MIN), "-9223372036854775808");
}

// Builds the moment as whole days since 1970 plus the time of day, with no time zone involved.
// Utc(1969, 12, 31, 23, 59, 59) is therefore one second before the epoch, a negative count. The
// parts are not checked here, so rows must give real dates.
system_clock::time_point Utc(int y, unsigned mo, unsigned d, int h, int mi, int s, int ms = 0) {
    return sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s} + milliseconds{ms};
}

// An unquoted "/" or ":" stands for the culture's own separator, which is why ru-RU turns "dd/MM"
// into "22.12". Text in quotes or after a backslash is copied as it is, so 'a/b:c' keeps its slash
// in both. The lower-case h runs on a 12-hour clock: 00:05 gives 12 and 13:05 gives 1, or 01 as
// "hh".
TEST(CultureTest, FormatDateTimePerCulture) {
    constexpr const char* kPattern = "dd/MM/yyyy HH:mm:ss";
    const struct {
        system_clock::time_point utc;
        const char* pattern;
        const char* enUS;
        const char* ruRU;
    } cases[] = {
        {Utc(2026, 12, 22, 19, 30, 5), kPattern, "22/12/2026 19:30:05", "22.12.2026 19:30:05"},
        {Utc(2026, 1, 5, 3, 4, 9), kPattern, "05/01/2026 03:04:09", "05.01.2026 03:04:09"},
        {Utc(1970, 1, 1, 0, 0, 0), kPattern, "01/01/1970 00:00:00", "01.01.1970 00:00:00"},
        // Before the epoch the day must still be floored, not truncated towards 1970.
        {Utc(1969, 12, 31, 23, 59, 59), kPattern, "31/12/1969 23:59:59", "31.12.1969 23:59:59"},
        {Utc(2024, 2, 29, 12, 0, 0), kPattern, "29/02/2024 12:00:00", "29.02.2024 12:00:00"},
        {Utc(2009, 7, 8, 0, 5, 0, 250), "d/M/yy h:m:s.fff", "8/7/09 12:5:0.250", "8.7.09 12:5:0.250"},
        {Utc(2009, 7, 8, 13, 5, 0), "yyyy'-'MM'-'dd\\THH'h'", "2009-07-08T13h", "2009-07-08T13h"},
        {Utc(2009, 7, 8, 13, 5, 0), "'a/b:c' hh", "a/b:c 01", "a/b:c 01"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Culture::EnUS().FormatDateTime(c.utc, c.pattern), c.enUS) << c.pattern;
        EXPECT_EQ(Culture::RuRU().FormatDateTime(c.utc, c.pattern), c.ruRU) << c.pattern;
    }
}

TEST(CultureTest, FormatDateTimeRejectsWhatItCannotWrite) {
    // A valid moment, so each refusal below is due to the pattern: a field that needs words, a run
    // of letters with no meaning, or a quote that is never closed.
    const auto utc = Utc(2026, 12, 22, 19, 30, 5);
    for (const char* pattern : {"dddd", "MMM", "hh tt", "HHH", "'open"}) {
        EXPECT_THROW(Culture::EnUS().FormatDateTime(utc, pattern), std::invalid_argument) << pattern;
    }
}

// Case, "-" or "_", and an encoding after a dot make no difference, and a bare language is enough.
// A region that is given must match, though: "EN" is found but "en-GB" is not. Nor is the language
// matched by prefix, so "rus" is unknown.
TEST(CultureTest, FromNameAcceptsLocaleSpellings) {
    const struct {
        const char* name;
        const char* culture;  // nullptr: unknown
    } cases[] = {
        {"en-US", "en-US"},
        {"en_us", "en-US"},
        {"EN", "en-US"},
        {"ru-RU", "ru-RU"},
        {"ru_RU", "ru-RU"},
        {"ru", "ru-RU"},
        {"RU_ru", "ru-RU"},
        {"ru_RU.UTF-8", "ru-RU"},
        {"C", "invariant"},
        {"POSIX", "invariant"},
        {"invariant", "invariant"},
        {"C.UTF-8", "invariant"},
        {"de_DE", nullptr},
        {"", nullptr},
        {"rus", nullptr},
        {"en-GB", nullptr},
    };
    for (const auto& c : cases) {
        const auto culture = Culture::FromName(c.name);
        if (c.culture == nullptr) {
            EXPECT_FALSE(culture.has_value()) << c.name;
        } else {
            // ASSERT, not EXPECT: the next line reads through the optional, which must not happen
            // when it is empty.
            ASSERT_TRUE(culture.has_value()) << c.name;
            EXPECT_EQ(culture->name, c.culture) << c.name;
        }
    }
}

TEST(CultureTest, NamedCulturesHaveTheirSeparators) {
    // The extra parentheses keep the commas inside the braces from being taken as separate macro
    // arguments.
    EXPECT_EQ(Culture::EnUS(), (Culture{"en-US", ".", ",", "/", ":"}));
    EXPECT_EQ(Culture::RuRU(), (Culture{"ru-RU", ",", "\u00a0", ".", ":"}));
    EXPECT_EQ(Culture::Invariant(), (Culture{"invariant", ".", ",", "/", ":"}));
}

// The order is LC_ALL, LC_NUMERIC, LANG, and an empty variable counts as unset. "C" and "POSIX"
// end up as en-US here, although FromName turns the same names into the invariant culture.
TEST(CultureTest, FromEnvironmentTakesFirstNonEmptyVariable) {
    const struct {
        std::map<std::string, std::string> env;
        const char* culture;
    } cases[] = {
        {{}, "en-US"},
        {{{"LANG", "ru_RU.UTF-8"}}, "ru-RU"},
        {{{"LC_ALL", "en_US.UTF-8"}, {"LANG", "ru_RU.UTF-8"}}, "en-US"},
        {{{"LC_ALL", "ru_RU"}, {"LANG", "en_US"}}, "ru-RU"},
        {{{"LC_ALL", ""}, {"LC_NUMERIC", "ru_RU.UTF-8"}, {"LANG", "en_US"}}, "ru-RU"},
        {{{"LC_ALL", ""}, {"LC_NUMERIC", ""}, {"LANG", "ru_RU.UTF-8"}}, "ru-RU"},
        {{{"LC_NUMERIC", "en_US"}, {"LANG", "ru_RU"}}, "en-US"},
        {{{"LANG", "C"}}, "en-US"},
        {{{"LANG", "POSIX"}}, "en-US"},
        // An unknown culture in a variable that is set is not passed over for a later one.
        {{{"LC_ALL", "de_DE.UTF-8"}, {"LANG", "ru_RU.UTF-8"}}, "en-US"},
        {{{"LANG", "xx"}}, "en-US"},
    };
    for (const auto& c : cases) {
        // Stands in for getenv, so the test neither reads nor changes the real environment. Null
        // means unset; other pointers lead into the row's own map, which outlives the call.
        const auto culture = Culture::FromEnvironment([&](const char* variable) -> const char* {
            const auto it = c.env.find(variable);
            return it == c.env.end() ? nullptr : it->second.c_str();
        });
        // The guard matters: begin() of the empty first row must not be dereferenced just to build
        // a message.
        EXPECT_EQ(culture.name, c.culture) << (c.env.empty() ? "(empty)" : c.env.begin()->second);
    }
}

TEST(CultureTest, CurrentFollowsSetCurrent) {
    // A copy, taken before the change, since the current culture outlives this test and others may
    // format with it. The check below is an EXPECT so that a failure still reaches the line that
    // restores it.
    const Culture previous = Culture::Current();
    Culture::SetCurrent(Culture::RuRU());
    EXPECT_EQ(Culture::Current().FormatNumber(0.5), "0,5");
    Culture::SetCurrent(previous);
}

}  // namespace
}  // namespace gorlanth
