// SPDX-License-Identifier: MIT
#include "platform/util/Culture.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "platform/util/Text.h"

namespace gorlanth {
namespace {

// Turns numbers and UTC times into text with a culture's separators, and picks a culture by name
// or from the locale variables. The formatters build the text themselves, adding sign, padding and
// separators to plain digits, so no C locale is involved. FormatNumber and FormatFixed both narrow
// to float before they look at the value. The current culture is one unlocked static behind
// Current and SetCurrent; the formatters read the object they are called on instead, and FormatN0
// reads no culture at all.
void AppendUnsigned(std::string& out, unsigned long long value, int minDigits = 1) {
    char buf[24];
    const auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
    for (auto digits = static_cast<int>(end - buf); digits < minDigits; ++digits) out += '0';
    out.append(buf, end);
}

// Magnitude of a signed value without overflowing at the most negative one.
unsigned long long Magnitude(long long value) {
    // Converting before negating keeps this in unsigned arithmetic, which wraps: -5 becomes 2^64 -
    // 5, and 0 minus that is 5.
    return value < 0 ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
}

// `at` must lie inside the pattern. The result is then at least 1, so FormatDateTime moves forward
// on each letter run.
std::size_t RunLength(std::string_view pattern, std::size_t at) {
    std::size_t end = at;
    while (end < pattern.size() && pattern[end] == pattern[at]) ++end;
    return end - at;
}

// Copies a quoted literal starting at the opening quote; returns the index just past the closing one.
std::size_t AppendQuoted(std::string& out, std::string_view pattern, std::size_t at) {
    const char quote = pattern[at];
    std::size_t i = at + 1;
    for (; i < pattern.size() && pattern[i] != quote; ++i) {
        // Inside quotes a backslash makes the next character literal, so an escaped quote does not
        // end the text. A backslash at the very end is copied, and the missing quote then throws
        // below.
        if (pattern[i] == '\\' && i + 1 < pattern.size()) ++i;
        out += pattern[i];
    }
    if (i >= pattern.size()) throw std::invalid_argument("unterminated quote in pattern");
    return i + 1;
}

}  // namespace

const Culture& Culture::EnUS() {
    static const Culture culture{"en-US", ".", ",", "/", ":"};
    return culture;
}

const Culture& Culture::RuRU() {
    static const Culture culture{"ru-RU", ",", "\u00a0", ".", ":"};
    return culture;
}

const Culture& Culture::Invariant() {
    static const Culture culture{"invariant", ".", ",", "/", ":"};
    return culture;
}

std::optional<Culture> Culture::FromName(std::string_view name) {
    // POSIX locale names carry a codeset and modifier ("ru_RU.UTF-8@euro"); only language and region count.
    name = name.substr(0, name.find_first_of(".@"));
    std::string key;
    key.reserve(name.size());
    // The keys compared below are lower case with "-", so "ru_RU" is looked up as "ru-ru".
    for (char c : name) key += c == '_' ? '-' : AsciiLower(c);

    if (key == "en" || key == "en-us") return EnUS();
    if (key == "ru" || key == "ru-ru") return RuRU();
    if (key == "invariant" || key == "c" || key == "posix") return Invariant();
    return std::nullopt;
}

Culture Culture::FromEnvironment(const std::function<const char*(const char*)>& getEnv) {
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* value = getEnv(variable);
        // An empty variable counts as unset and the next one is asked.
        if (value == nullptr || *value == '\0') continue;
        // The first variable set decides, even when it names nothing we know: that is how the C library reads
        // it.
        const auto culture = FromName(value);
        // "C.UTF-8" is known but names the invariant culture, so it ends as en-US just like an
        // unknown name. With LC_ALL=de_DE and LANG=ru_RU the result is en-US too, since LANG is
        // not reached.
        if (culture && culture->name != Invariant().name) return *culture;
        return EnUS();
    }
    return EnUS();
}

Culture Culture::FromEnvironment() {
    return FromEnvironment([](const char* variable) -> const char* { return std::getenv(variable); });
}

namespace {
Culture& CurrentCulture() {
    // This is a copy, so SetCurrent changes it without touching the EnUS constant. A reference
    // taken from Current() shows the new culture after a later SetCurrent.
    static Culture current = Culture::EnUS();
    return current;
}
}  // namespace

const Culture& Culture::Current() {
    return CurrentCulture();
}

void Culture::SetCurrent(const Culture& culture) {
    CurrentCulture() = culture;
}

std::string Culture::FormatNumber(double value) const {
    // The digits must be the shortest for a float: 0.1f widened to double would print as
    // 0.10000000149011612.
    const float f = static_cast<float>(value);
    if (std::isnan(f)) return "NaN";
    if (std::isinf(f)) return f < 0 ? "-\u221e" : "\u221e";
    // Negative zero compares equal to zero and leaves here too; further down it would get a "-".
    if (f == 0.0f) return "0";

    // Shortest round-trip digits in exponent form, e.g. "-1.69e+02", then laid out the way the game shows
    // them.
    char buf[32];
    const auto end = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::scientific).ptr;
    const std::string_view text(buf, static_cast<std::size_t>(end - buf));
    const bool negative = text.front() == '-';
    const std::size_t ePos = text.find('e');
    // The shortest form of a float needs at most 9 significant digits, so 16 places are enough.
    char digits[16];
    std::size_t count = 0;
    for (char c : text.substr(negative ? 1 : 0, ePos - (negative ? 1 : 0)))
        if (c != '.') digits[count++] = c;
    int exponent = 0;
    const char* expBegin = text.data() + ePos + 1;
    // std::from_chars accepts a leading "-" but not a "+", so the plus has to be skipped by hand.
    if (*expBegin == '+') ++expBegin;
    std::from_chars(expBegin, text.data() + text.size(), exponent);

    std::string out;
    if (negative) out += '-';
    // For "-1.69e+02" the digits are "169" and the exponent is 2, so scale is 3 and the text is
    // "-169".
    const int scale = exponent + 1;  // digits before the decimal point
    const std::string_view all(digits, count);
    // Plain form covers scale -3 to 9: 0.0001 has scale -3 and stays plain, 0.00001 has -4 and
    // becomes "1E-05", and 1e9 has 10 and becomes "1E+09".
    if (scale > 9 || scale < -3) {
        out += all.front();
        if (count > 1) {
            out += decimalSeparator;
            out.append(all.substr(1));
        }
        out += exponent < 0 ? "E-" : "E+";
        AppendUnsigned(out, static_cast<unsigned long long>(exponent < 0 ? -exponent : exponent), 2);
    } else if (scale <= 0) {
        out += '0';
        out += decimalSeparator;
        // A scale of zero or less counts the zeros after the separator: 0.05 has digit "5" and
        // scale -1, hence one zero before the 5.
        out.append(static_cast<std::size_t>(-scale), '0');
        out.append(all);
    } else if (static_cast<std::size_t>(scale) >= count) {
        out.append(all);
        // The shortest digits drop trailing zeros, which are put back here: 1500 arrives as "15"
        // with scale 4 and gets two.
        out.append(static_cast<std::size_t>(scale) - count, '0');
    } else {
        out.append(all.substr(0, static_cast<std::size_t>(scale)));
        out += decimalSeparator;
        out.append(all.substr(static_cast<std::size_t>(scale)));
    }
    return out;
}

std::string Culture::FormatInt(long long value) const {
    char buf[24];
    const auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
    return std::string(buf, end);
}

std::string Culture::FormatFixed(double value, int decimals) const {
    // The upper bound also keeps the look at the next digit below inside the 149 decimals that are
    // written.
    if (decimals < 0 || decimals > 15) throw std::invalid_argument("decimals must be from 0 to 15");
    const float f = static_cast<float>(value);
    if (std::isnan(f)) return "NaN";
    if (std::isinf(f)) return f < 0 ? "-\u221e" : "\u221e";

    // A float's exact decimal expansion has at most 149 fractional digits, so rounding it by hand sees true
    // halves only (to_chars at `decimals` would round them to even: 0.125 to "0.12").
    constexpr int kExact = 149;
    // The largest float has 39 whole digits, so 48 extra bytes hold them and the point. The sign
    // is removed first, so the text starts with a digit.
    char buf[48 + kExact];
    const auto end = std::to_chars(buf, buf + sizeof buf, std::fabs(static_cast<double>(f)),
                                   std::chars_format::fixed, kExact)
                         .ptr;
    const std::string_view text(buf, static_cast<std::size_t>(end - buf));
    const std::size_t point = text.find('.');
    std::string digits(text.substr(0, point));
    digits.append(text.substr(point + 1, static_cast<std::size_t>(decimals)));
    // The expansion is exact, so this one digit decides: 5 or more means at least half. For 0.125
    // with 2 decimals the digits are "012", the next is 5, and they become "013".
    if (text[point + 1 + static_cast<std::size_t>(decimals)] >= '5') {
        std::size_t i = digits.size();
        while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
        // Every digit was 9 and is now 0, so the number grows by one place: 9.99 with 1 decimal
        // goes from "99" to "100" and prints "10.0".
        if (i == 0)
            digits.insert(digits.begin(), '1');
        else
            ++digits[i - 1];
    }

    std::string out;
    // The sign is decided after rounding: -0.04 with 1 decimal leaves only zeros and prints "0.0".
    if (f < 0 && digits.find_first_not_of('0') != std::string::npos) out += '-';
    // Counted from the right, because a carry may have added a whole digit.
    const std::size_t whole = digits.size() - static_cast<std::size_t>(decimals);
    out.append(digits, 0, whole);
    if (decimals > 0) {
        out += decimalSeparator;
        out.append(digits, whole, std::string::npos);
    }
    return out;
}

std::string Culture::FormatDateTime(std::chrono::system_clock::time_point utc,
                                    std::string_view pattern) const {
    using namespace std::chrono;
    using Ticks = duration<long long, std::ratio<1, 10'000'000>>;
    // Floor rather than truncation: a time before 1970 falls on the earlier day, which keeps the
    // time of day from going negative.
    const auto day = floor<days>(utc);
    const year_month_day date{day};
    const hh_mm_ss<Ticks> time{duration_cast<Ticks>(utc - day)};
    const long long year = static_cast<int>(date.year());
    const unsigned month = static_cast<unsigned>(date.month());
    const unsigned dayOfMonth = static_cast<unsigned>(date.day());
    const auto hour = static_cast<unsigned>(time.hours().count());
    const auto minute = static_cast<unsigned>(time.minutes().count());
    const auto second = static_cast<unsigned>(time.seconds().count());
    const auto ticks = static_cast<unsigned long long>(time.subseconds().count());

    std::string out;
    out.reserve(pattern.size() + 8);
    for (std::size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        const std::size_t run = RunLength(pattern, i);
        // The run length doubles as the minimum digit count: on the 7th, "d" gives "7" and "dd"
        // gives "07".
        const int width = static_cast<int>(run);
        switch (c) {
            case 'd':
                if (run > 2) throw std::invalid_argument("day names are not supported");
                AppendUnsigned(out, dayOfMonth, width);
                break;
            case 'M':
                if (run > 2) throw std::invalid_argument("month names are not supported");
                AppendUnsigned(out, month, width);
                break;
            case 'y':
                if (year < 0) out += '-';
                // One or two y keep the last two digits, so 2005 gives "5" for "y" and "05" for
                // "yy"; "yyyyy" gives "02005".
                AppendUnsigned(out, run <= 2 ? Magnitude(year) % 100 : Magnitude(year), width);
                break;
            case 'H':
                if (run > 2) throw std::invalid_argument("too many H in pattern");
                AppendUnsigned(out, hour, width);
                break;
            case 'h':
                if (run > 2) throw std::invalid_argument("too many h in pattern");
                // Hours 0 and 12 both show as 12, and 13 shows as 1.
                AppendUnsigned(out, hour % 12 == 0 ? 12 : hour % 12, width);
                break;
            case 'm':
                if (run > 2) throw std::invalid_argument("too many m in pattern");
                AppendUnsigned(out, minute, width);
                break;
            case 's':
                if (run > 2) throw std::invalid_argument("too many s in pattern");
                AppendUnsigned(out, second, width);
                break;
            case 'f': {
                if (run > 7) throw std::invalid_argument("too many f in pattern");
                unsigned long long fraction = ticks;
                // Ticks are 100 ns, seven digits to a second. "fff" divides 1234567 four times and
                // leaves 123. The rest is cut, not rounded, so a fraction cannot carry into the
                // seconds already written.
                for (std::size_t k = run; k < 7; ++k) fraction /= 10;
                AppendUnsigned(out, fraction, width);
                break;
            }
            case 't':
            case 'z':
            case 'K':
            case 'g':
            case 'F':
                throw std::invalid_argument("unsupported date pattern letter");
            case '/':
                out += dateSeparator;
                // Separators advance by one and skip the run step at the bottom, so "//" gives two
                // separators.
                i += 1;
                continue;
            case ':':
                out += timeSeparator;
                i += 1;
                continue;
            case '\'':
            case '"':
                i = AppendQuoted(out, pattern, i);
                continue;
            case '\\':
                // A backslash that ends the pattern writes nothing, and the index then passes the
                // end and stops the loop.
                if (i + 1 < pattern.size()) out += pattern[i + 1];
                i += 2;
                continue;
            case '%':
                // "%d" is the single-letter form of "d"; the letter itself follows.
                i += 1;
                continue;
            default:
                out += c;
                i += 1;
                continue;
        }
        i += run;
    }
    return out;
}

std::string FormatN0(long long value) {
    // Filled from the right: digits with a '.' after every third, then the sign.
    char buf[32];
    // The longest result has 19 digits, 6 dots and a sign, 26 characters in all, so the buffer
    // cannot run out.
    char* p = buf + sizeof buf;
    unsigned long long rest = Magnitude(value);
    int inGroup = 0;
    do {
        // The dot is written only when another digit follows, so 123 gets none in front. The loop
        // body runs once even for zero, which gives "0".
        if (inGroup == 3) {
            *--p = '.';
            inGroup = 0;
        }
        *--p = static_cast<char>('0' + rest % 10);
        rest /= 10;
        ++inGroup;
    } while (rest != 0);
    if (value < 0) *--p = '-';
    return std::string(p, buf + sizeof buf);
}

}  // namespace gorlanth
