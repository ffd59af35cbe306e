// SPDX-License-Identifier: MIT
// Built by the browser build (make web) and run under node by ctest: what platform/web/compat/ fills in
// for the browser's tool chain gives the standard's answers.
#include <charconv>
#include <coroutine>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Compares results as text: values are written by std::to_chars through Text, and Expect counts
// and prints each mismatch without stopping, so one run reports them all. The reading checks also
// go through Text, so a fault in writing can make them fail too. A small coroutine is then stepped
// by hand to its result. main turns the count kept here into the exit status.
int failures = 0;

void Expect(const std::string& got, const std::string& want, const char* what) {
    if (got == want) return;
    ++failures;
    std::printf("FAIL %s: got \"%s\", want \"%s\"\n", what, got.c_str(), want.c_str());
}

// The pack picks the to_chars overload: nothing for the shortest form, a chars_format, or a format
// with a precision.
template <class T, class... Format>
std::string Text(T value, Format... format) {
    // Ample for the values used here. The largest double in fixed form has 309 digits and would
    // come back as "error".
    char buf[256];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, format...);
    if (r.ec != std::errc{}) return "error";
    // to_chars writes no terminating null, so the end comes from r.ptr.
    return std::string(buf, r.ptr);
}

// A bare handle with no destructor. Copies share one coroutine frame, and whoever holds it must
// call destroy exactly once.
struct Task {
    struct promise_type {
        int value = 0;
        Task get_return_object() { return {std::coroutine_handle<promise_type>::from_promise(*this)}; }
        // The body does not start until the first resume.
        std::suspend_always initial_suspend() noexcept { return {}; }
        // Stopping here keeps the frame alive, so done() and the promise's value can still be
        // read. Without this stop the frame would free itself on finishing, and the later destroy
        // would free it twice.
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_value(int v) { value = v; }
        // An exception is swallowed: the coroutine would still end as done, with value left at 0.
        void unhandled_exception() {}
    };
    std::coroutine_handle<promise_type> handle;
};

Task Twice(int n) {
    // A stop in the middle of the body, so the argument has to survive in the frame between two
    // resumes.
    co_await std::suspend_always{};
    co_return n * 2;
}

}  // namespace

int main() {
    // Shortest round trip, fixed or exponent form, whichever is shorter (fixed on a tie).
    struct Case {
        double value;
        const char* plain;
        const char* scientific;
    };
    // 0.001 is the tie: "0.001" and "1e-03" both take five characters, so fixed wins. 100 takes
    // three against five, while 1e20 would need 21 digits against five characters.
    // 12345678901234567 has no exact double, as the spacing there is 2, so the neighbour ending in
    // 568 is printed.
    const std::vector<Case> doubles = {
        {0.0, "0", "0e+00"},
        {-0.0, "-0", "-0e+00"},
        {0.1, "0.1", "1e-01"},
        {1e20, "1e+20", "1e+20"},
        {123.456, "123.456", "1.23456e+02"},
        {1e-7, "1e-07", "1e-07"},
        {100.0, "100", "1e+02"},
        {-2.5, "-2.5", "-2.5e+00"},
        {1e16, "1e+16", "1e+16"},
        {12345678901234567.0, "12345678901234568", "1.2345678901234568e+16"},
        {5e-324, "5e-324", "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308", "1.7976931348623157e+308"},
        {0.001, "0.001", "1e-03"},
        {1234.5, "1234.5", "1.2345e+03"},
    };
    for (const Case& c : doubles) {
        Expect(Text(c.value), c.plain, "double plain");
        Expect(Text(c.value, std::chars_format::scientific), c.scientific, "double scientific");
    }
    // Shortest for a float, not for its double value: widened first, it would print as
    // 0.10000000149011612.
    Expect(Text(0.1f), "0.1", "float plain");
    Expect(Text(16777216.0f), "16777216", "float plain");
    Expect(Text(3.4028235e38f, std::chars_format::scientific), "3.4028235e+38", "float scientific");
    Expect(Text(-1.69e2f, std::chars_format::scientific), "-1.69e+02", "float scientific");
    // 0.125 is exact in binary, so this is a true tie between 0.12 and 0.13, and the even digit is
    // kept. 2.5 goes to 2 in the same way.
    Expect(Text(0.125, std::chars_format::fixed, 2), "0.12", "fixed, rounded to even as printf does");
    Expect(Text(2.5, std::chars_format::fixed, 0), "2", "fixed 0");
    Expect(Text(1.0 / 3.0, std::chars_format::fixed, 5), "0.33333", "fixed 5");
    // "123.5" needs five characters and only three are there.
    char small[3];
    Expect(std::to_chars(small, small + sizeof small, 123.5).ec == std::errc::value_too_large ? "too large"
                                                                                              : "fit",
           "too large", "no room");

    // Reading: the longest number at the start, nothing else consumed; errors as the standard's.
    const std::string text = "3.25x";
    double d = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), d);
    Expect(std::to_string(r.ptr - text.data()) + " " + Text(d), "4 3.25", "from_chars stops at x");
    float f = 0;
    // Fits a double but is beyond the float limit of about 3.4e38, so the check must be made
    // against the target type.
    const std::string big = "1e60";
    r = std::from_chars(big.data(), big.data() + big.size(), f);
    Expect(r.ec == std::errc::result_out_of_range ? "out of range" : "in range", "out of range",
           "float overflow");
    Expect(Text(f), "0", "the value is left as it was");
    // Below the smallest double, about 5e-324.
    const std::string tiny = "1e-400";
    r = std::from_chars(tiny.data(), tiny.data() + tiny.size(), d);
    Expect(r.ec == std::errc::result_out_of_range ? "out of range" : "in range", "out of range", "underflow");
    // A zero result alone must not be taken for underflow: here the digits themselves are zero,
    // whatever the exponent.
    const std::string zero = "0.000e5";
    r = std::from_chars(zero.data(), zero.data() + zero.size(), d);
    Expect(r.ec == std::errc{} ? Text(d) : "error", "0", "a written zero is a zero");
    const std::string inf = "-inf";
    r = std::from_chars(inf.data(), inf.data() + inf.size(), d);
    Expect(r.ec == std::errc{} ? Text(d) : "error", "-inf", "infinity by name");
    // from_chars accepts a minus sign but not a plus.
    const std::string bad = "+1";
    r = std::from_chars(bad.data(), bad.data() + bad.size(), d);
    Expect(r.ec == std::errc::invalid_argument ? "invalid" : "valid", "invalid", "no leading plus");
    // Includes the smallest normal double. Comparing the text is enough, since different values
    // have different shortest forms.
    for (double v : {0.1, 1e-300, 123456.789, 2.2250738585072014e-308}) {
        const std::string t = Text(v);
        double back = 0;
        std::from_chars(t.data(), t.data() + t.size(), back);
        Expect(Text(back), t, "round trip");
    }

    // Coroutines under their standard names.
    Task t = Twice(21);
    // The first resume runs to the co_await, and the second runs co_return, storing 42, and stops
    // at the final suspend.
    t.handle.resume();
    t.handle.resume();
    // The value is read only when the coroutine is done; otherwise -1 makes the check fail.
    Expect(std::to_string(t.handle.done() ? t.handle.promise().value : -1), "42", "coroutine");
    t.handle.destroy();

    // The "all passed" format has no placeholder, and printf ignores the extra argument.
    std::printf(failures ? "%d failed\n" : "all passed\n", failures);
    return failures ? 1 : 0;
}
