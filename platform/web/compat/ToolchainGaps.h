// SPDX-License-Identifier: MIT
#pragma once

// What the browser's tool chain (emscripten 3.1.6, its libc++) lacks of C++20, filled in one place so the
// game's code stays standard. The build puts this folder first on the include path: <coroutine> and
// <charconv> here forward to this header. Native builds never see it.

#include <experimental/coroutine>

// The coroutine types under their standard names.
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::noop_coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std

#include_next <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <system_error>

#define FMT_HEADER_ONLY 1
#include <fast_float/fast_float.h>
#include <fmt/format.h>

// Floating-point text, shortest round trip as the standard asks: the digits from fmt's Dragonbox, the
// reading from fast_float. (std::chars_format is there already.)
namespace gorlanth::toolchain {

inline std::to_chars_result Put(char* first, char* last, std::string_view text) {
    if (static_cast<std::size_t>(last - first) < text.size()) return {last, std::errc::value_too_large};
    std::memcpy(first, text.data(), text.size());
    return {first + text.size(), std::errc{}};
}

/// `value` in its shortest round-trip digits: plain picks the shorter of fixed and scientific (fixed on a
/// tie), as std::to_chars without a format does.
template <class T>
std::to_chars_result Shortest(char* first, char* last, T value, int form /*0 plain, 1 scientific, 2 fixed*/) {
    std::string out;
    if (value != value) return Put(first, last, "nan");
    if (std::signbit(value)) {
        out += '-';
        value = -value;
    }
    if (value == static_cast<T>(1) / static_cast<T>(0)) return Put(first, last, out + "inf");
    std::string digits = "0";
    int exponent = 0;  // value = digits x 10^exponent
    if (value != 0) {
        const auto dec = fmt::detail::dragonbox::to_decimal(value);
        digits = std::to_string(dec.significand);
        exponent = dec.exponent;
    }
    const int n = static_cast<int>(digits.size());
    std::string sci = digits.substr(0, 1);
    if (n > 1) sci += "." + digits.substr(1);
    const int e10 = value == 0 ? 0 : exponent + n - 1;
    char expText[8];
    std::snprintf(expText, sizeof expText, "e%c%02d", e10 < 0 ? '-' : '+', e10 < 0 ? -e10 : e10);
    sci += expText;
    std::string fixed;
    if (exponent >= 0) {
        fixed = digits + std::string(static_cast<std::size_t>(value == 0 ? 0 : exponent), '0');
    } else if (n + exponent > 0) {
        fixed = digits.substr(0, static_cast<std::size_t>(n + exponent)) + "." +
                digits.substr(static_cast<std::size_t>(n + exponent));
    } else {
        fixed = "0." + std::string(static_cast<std::size_t>(-(n + exponent)), '0') + digits;
    }
    if (form == 1) return Put(first, last, out + sci);
    if (form == 2) return Put(first, last, out + fixed);
    return Put(first, last, out + (sci.size() < fixed.size() ? sci : fixed));
}

inline std::to_chars_result Printed(char* first, char* last, double value, std::chars_format format,
                                    int precision) {
    const char* pattern = format == std::chars_format::fixed        ? "%.*f"
                          : format == std::chars_format::scientific ? "%.*e"
                          : format == std::chars_format::hex        ? "%.*a"
                                                                    : "%.*g";
    const int room = static_cast<int>(last - first);
    const int wanted = std::snprintf(first, static_cast<std::size_t>(room), pattern, precision, value);
    if (wanted < 0 || wanted >= room) return {last, std::errc::value_too_large};
    return {first + wanted, std::errc{}};
}

inline int FormOf(std::chars_format format) {
    return format == std::chars_format::scientific ? 1 : format == std::chars_format::fixed ? 2 : 0;
}

template <class T>
std::from_chars_result Read(const char* first, const char* last, T& value, std::chars_format format) {
    const auto ff = format == std::chars_format::fixed        ? fast_float::chars_format::fixed
                    : format == std::chars_format::scientific ? fast_float::chars_format::scientific
                                                              : fast_float::chars_format::general;
    T read = 0;
    const auto r = fast_float::from_chars(first, last, read, ff);
    if (r.ec != std::errc{}) return {r.ptr, r.ec};
    // fast_float gives infinity or zero for what the type cannot hold; the standard calls that out of
    // range and leaves the value as it was.
    const char* digits = first + (first < r.ptr && *first == '-' ? 1 : 0);
    const bool named =
        digits < r.ptr && (*digits == 'i' || *digits == 'I' || *digits == 'n' || *digits == 'N');
    bool nonzero = false;
    for (const char* p = digits; p < r.ptr && *p != 'e' && *p != 'E'; ++p)
        nonzero = nonzero || (*p >= '1' && *p <= '9');
    if ((std::isinf(read) && !named) || (read == 0 && nonzero))
        return {r.ptr, std::errc::result_out_of_range};
    value = read;
    return {r.ptr, r.ec};
}

}  // namespace gorlanth::toolchain

_LIBCPP_BEGIN_NAMESPACE_STD

inline to_chars_result to_chars(char* first, char* last, float value) {
    return gorlanth::toolchain::Shortest(first, last, value, 0);
}
inline to_chars_result to_chars(char* first, char* last, double value) {
    return gorlanth::toolchain::Shortest(first, last, value, 0);
}
inline to_chars_result to_chars(char* first, char* last, float value, chars_format format) {
    return gorlanth::toolchain::Shortest(first, last, value, gorlanth::toolchain::FormOf(format));
}
inline to_chars_result to_chars(char* first, char* last, double value, chars_format format) {
    return gorlanth::toolchain::Shortest(first, last, value, gorlanth::toolchain::FormOf(format));
}
inline to_chars_result to_chars(char* first, char* last, float value, chars_format format, int precision) {
    return gorlanth::toolchain::Printed(first, last, static_cast<double>(value), format, precision);
}
inline to_chars_result to_chars(char* first, char* last, double value, chars_format format, int precision) {
    return gorlanth::toolchain::Printed(first, last, value, format, precision);
}
inline from_chars_result from_chars(const char* first, const char* last, float& value,
                                    chars_format format = chars_format::general) {
    return gorlanth::toolchain::Read(first, last, value, format);
}
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format format = chars_format::general) {
    return gorlanth::toolchain::Read(first, last, value, format);
}

_LIBCPP_END_NAMESPACE_STD
