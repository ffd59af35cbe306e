// SPDX-License-Identifier: MIT
#include "platform/headless/ScenarioScript.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "platform/headless/ScenarioError.h"
#include "platform/ui/Key.h"
#include "platform/ui/Screen.h"

namespace gorlanth {

namespace {

using Kind = ScenarioCommand::Kind;

// Turns the text of a scenario script into a list of commands. Load reads the file and passes it
// to Parse, which cuts it into lines, has SplitLine break them into words and gives the words to a
// LineParser. That chooses the form by the first word, checks the argument count and values, and
// fills in one ScenarioCommand. The first bad line ends the parse with a ScenarioError, so no
// script runs in part because of a syntax mistake further down.
enum class NumberText { Ok, NotANumber, OutOfRange };

/// The driver runs on exactly the value read here, so a number it could not hold (beyond the type's range,
/// or too small to keep its precision) is refused with its line rather than failing when the line runs.
template <class T>
NumberText ParseNumber(const std::string& text, T& out) {
    if (text.empty()) return NumberText::NotANumber;
    // from_chars ignores the locale and takes neither leading blanks nor a plus sign, so "+5" is
    // refused.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // The whole word must be used up: "1.5x" stops at the x, and "2.5" read as an int stops at the
    // dot. A number that is too large is still consumed to its end, so "1e999" passes this test
    // and is reported as out of range by the next.
    if (end != text.data() + text.size()) return NumberText::NotANumber;
    if (ec == std::errc::result_out_of_range) return NumberText::OutOfRange;
    if (ec != std::errc()) return NumberText::NotANumber;
    if constexpr (std::is_floating_point_v<T>) {
        // from_chars also reads "inf" and "nan", which later comparisons could not be relied on to
        // refuse.
        if (!std::isfinite(out)) return NumberText::NotANumber;
        // min() is the smallest normal value, about 1.18e-38 for float, so 1e-40 is refused there
        // while it is fine as a double. Zero itself is allowed.
        if (out != 0 && std::fabs(out) < std::numeric_limits<T>::min()) return NumberText::OutOfRange;
    }
    return NumberText::Ok;
}

// Parses one line and is good for one call, as Parse moves the finished command out. The word list
// must not be empty, because Parse reads its first entry at once; ScenarioScript::Parse skips
// blank lines for that reason.
class LineParser {
  public:
    LineParser(int line, std::string source, std::vector<std::string> words)
        : line_(line), source_(std::move(source)), words_(std::move(words)) {}

    ScenarioCommand Parse() {
        const std::string& name = words_[0];
        cmd_.line = line_;
        cmd_.source = source_;
        if (name == "wait") {
            Arguments(1, "wait SECONDS");
            cmd_.kind = Kind::Wait;
            Number(words_[1], cmd_.number, "not a number of seconds");
            if (cmd_.number < 0) Fail("not a number of seconds: \"" + words_[1] + "\"");
        } else if (name == "call") {
            if (words_.size() < 2) Fail("call needs Class.Operation");
            cmd_.kind = Kind::Call;
            Target(words_[1]);
            // Everything after the target is kept as text, and there may be none. Conversion waits
            // until the driver knows which operation is meant.
            cmd_.args.assign(words_.begin() + 2, words_.end());
        } else if (name == "press") {
            Arguments(1, "press Class.Field");
            cmd_.kind = Kind::Press;
            Target(words_[1]);
        } else if (name == "type") {
            Arguments(2, "type Class.Field TEXT");
            cmd_.kind = Kind::Type;
            Target(words_[1]);
            cmd_.text = words_[2];
        } else if (name == "slide") {
            Arguments(2, "slide Class.Field VALUE");
            cmd_.kind = Kind::Slide;
            Target(words_[1]);
            // Read as a float because the slider takes one: "1e39" would fit the double in the
            // command but is refused here. Widening to double and casting back in the driver gives
            // the same float.
            float v = 0;
            Number(words_[2], v, "not a number");
            cmd_.number = v;
        } else if (name == "choose") {
            Arguments(2, "choose Class.Field INDEX");
            cmd_.kind = Kind::Choose;
            Target(words_[1]);
            // Read as an int, so "1.5" is refused and the driver's cast back from double is exact.
            // The upper limit depends on the live drop-down and is checked there.
            int index = 0;
            Number(words_[2], index, "not an option index");
            if (index < 0) Fail("not an option index: \"" + words_[2] + "\"");
            cmd_.number = index;
        } else if (name == "pref") {
            Pref();
        } else if (name == "scene") {
            Arguments(1, "scene NAME");
            cmd_.kind = Kind::Scene;
            cmd_.text = words_[1];
        } else if (name == "dump") {
            Arguments(1, "dump FILE");
            cmd_.kind = Kind::Dump;
            cmd_.text = words_[1];
            if (cmd_.text.empty()) Fail("dump needs a file name");
        } else if (name == "ads") {
            AdsCommand();
        } else if (name == "net") {
            Arguments(1, "net off|on");
            cmd_.kind = Kind::Net;
            if (words_[1] != "off" && words_[1] != "on") Fail("expected net off or net on");
            cmd_.number = words_[1] == "off" ? 1 : 0;
        } else if (name == "services") {
            Services();
        } else if (name == "tap") {
            Arguments(2, "tap X Y");
            cmd_.kind = Kind::Tap;
            Number(words_[1], cmd_.x, "not a coordinate");
            Number(words_[2], cmd_.y, "not a coordinate");
            // The edges count as inside, so x equal to kScreenWidth passes. NaN would slip through
            // these comparisons, but Number has already refused it.
            if (cmd_.x < 0 || cmd_.x > kScreenWidth || cmd_.y < 0 || cmd_.y > kScreenHeight)
                Fail("the point lies outside the " + std::to_string(kScreenWidth) + " x " +
                     std::to_string(kScreenHeight) + " screen");
        } else if (name == "key") {
            Arguments(1, "key NAME");
            cmd_.kind = Kind::Key;
            cmd_.text = words_[1];
            // Checked here so that a misspelled key stops the script before it starts, as the
            // driver passes over a name it cannot resolve.
            if (!KeyNamed(cmd_.text))
                Fail("no key named \"" + cmd_.text + "\" (Escape, Space, Enter, Tab, Shift+Tab, Backspace)");
        } else if (name == "screenshot") {
            Arguments(1, "screenshot FILE");
            cmd_.kind = Kind::Screenshot;
            cmd_.text = words_[1];
            if (cmd_.text.empty()) Fail("screenshot needs a file name");
        } else {
            Fail("unknown command \"" + name + "\"");
        }
        return std::move(cmd_);
    }

  private:
    [[noreturn]] void Fail(const std::string& reason) const { throw ScenarioError(line_, source_, reason); }

    /// Reads `word` into `out`, or fails with `problem`, the word and `hint`.
    template <class T>
    void Number(const std::string& word, T& out, const std::string& problem,
                const std::string& hint = "") const {
        const NumberText read = ParseNumber(word, out);
        if (read == NumberText::OutOfRange) Fail(problem + ": \"" + word + "\" is out of range");
        if (read != NumberText::Ok) Fail(problem + ": \"" + word + "\"" + hint);
    }

    void Services() {
        if (words_.size() < 2) Fail("expected services fault, geo, time or config");
        const std::string& what = words_[1];
        if (what == "fault") {
            static const char* kNames[] = {"probe",  "geo1", "geo2",  "geo3", "time",
                                           "config", "auth", "cloud", "form", "analytics"};
            static const char* kKinds[] = {"none",    "http500", "refuse", "empty",
                                           "garbage", "timeout", "json"};
            // This is a minimum, as only the json kind may have more after it; the exact count for
            // the others is checked once the kind is known.
            if (words_.size() < 4) Fail("expected services fault NAME KIND");
            cmd_.kind = Kind::ServicesFault;
            cmd_.className = words_[2];
            cmd_.member = words_[3];
            if (std::find(std::begin(kNames), std::end(kNames), cmd_.className) == std::end(kNames))
                Fail("no service named \"" + cmd_.className +
                     "\" (probe, geo1, geo2, geo3, time, config, auth, cloud, form, analytics)");
            if (std::find(std::begin(kKinds), std::end(kKinds), cmd_.member) == std::end(kKinds))
                Fail("no fault kind \"" + cmd_.member +
                     "\" (none, http500, refuse, empty, garbage, timeout, json TEXT)");
            if (cmd_.member == "json") {
                // The body is the rest of the line as written, quotes and spaces included.
                cmd_.text = RestAfterWords(4);
                if (cmd_.text.empty()) Fail("services fault NAME json needs the body after it");
            } else if (words_.size() != 4) {
                Fail("services fault NAME " + cmd_.member + " takes nothing after it");
            }
        } else if (what == "geo") {
            Arguments(3, "services geo COUNTRY IP");
            cmd_.kind = Kind::ServicesGeo;
            cmd_.text = words_[2];
            cmd_.member = words_[3];
        } else if (what == "time") {
            Arguments(2, "services time UNIX|real");
            cmd_.kind = Kind::ServicesTime;
            cmd_.text = words_[2];
            // For `real` the optional stays empty, which is how the driver passes it on.
            if (cmd_.text != "real") {
                std::int64_t t = 0;
                Number(cmd_.text, t, "not a Unix time or real");
                cmd_.unixTime = t;
            }
        } else if (what == "config") {
            Arguments(2, "services config FILE");
            cmd_.kind = Kind::ServicesConfig;
            cmd_.text = words_[2];
        } else {
            Fail("expected services fault, geo, time or config, got \"" + what + "\"");
        }
    }

    /// The source line after its first `n` words, leading blanks dropped.
    std::string RestAfterWords(std::size_t n) const {
        std::size_t pos = 0;
        // Each pass skips the blanks before a word and then moves to the blank after it; a line
        // that ends within the first `n` words gives an empty result. Quotes are not looked at, so
        // the count agrees with SplitLine only if those words hold no blanks. That is true of the
        // one caller, which has matched all four against fixed names.
        for (std::size_t i = 0; i < n; ++i) {
            pos = source_.find_first_not_of(" \t", pos);
            pos = source_.find_first_of(" \t", pos);
            if (pos == std::string::npos) return "";
        }
        pos = source_.find_first_not_of(" \t", pos);
        if (pos == std::string::npos) return "";
        std::string rest = source_.substr(pos);
        while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r'))
            rest.pop_back();
        return rest;
    }

    void Arguments(std::size_t n, const char* form) const {
        // The command word is not counted but words such as `set` are: `pref set KEY int 5` has
        // five words and four arguments. The subtraction cannot wrap, as there is at least one
        // word.
        if (words_.size() - 1 != n)
            Fail("expected " + std::to_string(n) + (n == 1 ? " argument" : " arguments") + " (" + form +
                 "), got " + std::to_string(words_.size() - 1));
    }

    void Target(const std::string& word) {
        // The first dot divides the word, so "A.b.c" gives class "A" and member "b.c". A missing
        // dot, ".x" and "A." are refused, so neither part is ever empty.
        auto dot = word.find('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == word.size())
            Fail("expected Class.Name, got \"" + word + "\"");
        cmd_.className = word.substr(0, dot);
        cmd_.member = word.substr(dot + 1);
    }

    void AdsCommand() {
        cmd_.kind = Kind::Ads;
        // A missing action becomes an empty string, matches no branch and ends in the general
        // message at the bottom.
        const std::string action = words_.size() > 1 ? words_[1] : "";
        if (action == "available") {
            Arguments(2, "ads available yes|no");
            if (words_[2] != "yes" && words_[2] != "no")
                Fail("expected yes or no, got \"" + words_[2] + "\"");
            cmd_.member = action;
            cmd_.args = {words_[2]};
        } else if (action == "finish" || action == "close") {
            Arguments(1, "ads finish|close");
            cmd_.member = action;
        } else if (action == "impression") {
            // Four words are the two revenues alone, seven add the three names. The driver relies
            // on this when it takes 5 arguments to mean that the names are present.
            if (words_.size() != 4 && words_.size() != 7)
                Fail("expected ads impression REVENUE LIFETIME [NETWORK UNIT INSTANCE]");
            // Pairs the words with the members by position: word 2 fills revenue and word 3
            // lifetimeRevenue. A word of `none` leaves its optional empty, which stays distinct
            // from a revenue of 0.
            std::optional<double>* revenues[] = {&cmd_.revenue, &cmd_.lifetimeRevenue};
            for (std::size_t i = 2; i < 4; ++i) {
                if (words_[i] == "none") continue;
                double v = 0;
                Number(words_[i], v, "not a revenue", " (a number or none)");
                *revenues[i - 2] = v;
            }
            cmd_.member = action;
            cmd_.args.assign(words_.begin() + 2, words_.end());
        } else if (action == "banner" && words_.size() >= 3 && words_[2] == "fail") {
            Arguments(3, "ads banner fail TEXT");
            // The two words are joined into one action name, which is what the driver compares
            // against.
            cmd_.member = "banner fail";
            cmd_.text = words_[3];
        } else if (action == "banner" && words_.size() >= 3 && words_[2] == "load") {
            Arguments(2, "ads banner load");
            cmd_.member = "banner load";
        } else {
            Fail("expected ads available, finish, close, impression, banner fail or banner load");
        }
    }

    void Pref() {
        if (words_.size() >= 2 && words_[1] == "delete") {
            Arguments(2, "pref delete KEY");
            cmd_.kind = Kind::PrefDelete;
            cmd_.text = words_[2];
            return;
        }
        if (words_.size() < 2 || words_[1] != "set") Fail("expected pref set or pref delete");
        // The value is required even for a string; an empty one is written as "", which SplitLine
        // keeps as a word.
        Arguments(4, "pref set KEY int|float|string VALUE");
        cmd_.kind = Kind::PrefSet;
        cmd_.text = words_[2];
        const std::string& type = words_[3];
        const std::string& value = words_[4];
        if (type == "int") {
            // The type of this variable selects the alternative stored in the value, and by it the
            // setter the driver calls. 2147483648 is one too many and is refused as out of range.
            std::int32_t v = 0;
            Number(value, v, "not a 32-bit whole number");
            cmd_.value = v;
        } else if (type == "float") {
            float v = 0;
            Number(value, v, "not a number");
            cmd_.value = v;
        } else if (type == "string") {
            cmd_.value = value;
        } else {
            Fail("unknown value type \"" + type + "\" (int, float or string)");
        }
    }

    int line_;
    std::string source_;
    std::vector<std::string> words_;
    ScenarioCommand cmd_;
};

}  // namespace

std::vector<std::string> ScenarioScript::SplitLine(std::string_view line) {
    std::vector<std::string> words;
    std::string word;
    // Kept apart from whether `word` is empty, so that "" yields an empty word instead of nothing.
    // A quote may also open inside a word: ab"c d" is the single word `abc d`.
    bool inWord = false;
    bool inQuote = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (inQuote) {
            // Inside quotes a backslash escapes only a quote or another backslash; before other
            // characters it is kept, so "a\b" stays as written. The length test keeps the
            // look-ahead within the line.
            if (c == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
                word += line[++i];
            } else if (c == '"') {
                inQuote = false;
            } else {
                word += c;
            }
        } else if (c == '#') {
            // Outside quotes this ends the line even in the middle of a word, so `a#b` gives `a`.
            // Text that needs the sign must be quoted.
            break;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            if (inWord) words.push_back(std::move(word));
            // A moved-from string has an unspecified value, so it is cleared before the next word
            // is built.
            word.clear();
            inWord = false;
        } else if (c == '"') {
            inQuote = true;
            inWord = true;
        } else {
            word += c;
            inWord = true;
        }
    }
    // Quotes do not carry over to the next line, so one still open here is an error.
    if (inQuote) throw std::invalid_argument("unterminated quote");
    // The last word has no blank after it to push it, unless the line ends in one.
    if (inWord) words.push_back(std::move(word));
    return words;
}

ScenarioScript ScenarioScript::Parse(std::string_view text) {
    ScenarioScript script;
    int lineNo = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string source(text.substr(pos, end - pos));
        // Steps over the newline. On a last line without one this lands one past the end, which
        // ends the loop; a final newline therefore adds no extra line.
        pos = end + 1;
        // Counted before blank and comment lines are skipped, so the numbers in messages match the
        // file.
        ++lineNo;
        if (!source.empty() && source.back() == '\r') source.pop_back();
        std::vector<std::string> words;
        try {
            words = SplitLine(source);
        } catch (const std::invalid_argument& e) {
            // SplitLine knows neither the line number nor the script, so its error is given both
            // here.
            throw ScenarioError(lineNo, source, e.what());
        }
        if (words.empty()) continue;
        script.commands_.push_back(LineParser(lineNo, source, std::move(words)).Parse());
    }
    return script;
}

ScenarioScript ScenarioScript::Load(const std::filesystem::path& file) {
    std::error_code ec;
    std::ifstream in(file, std::ios::binary);
    // On some systems a directory opens as a stream without error, so it is tested for separately.
    // The overload with an error code keeps that test from throwing.
    if (!in || std::filesystem::is_directory(file, ec))
        throw std::runtime_error("cannot read the script " + file.string());
    std::ostringstream text;
    text << in.rdbuf();
    // Catches a read that fails after the file was opened, which would otherwise pass for a
    // shorter script. An empty file is no error and gives a script without commands.
    if (in.bad()) throw std::runtime_error("cannot read the script " + file.string());
    return Parse(text.str());
}

bool ScenarioScript::HasDump() const {
    for (const auto& c : commands_)
        if (c.kind == Kind::Dump) return true;
    return false;
}

}  // namespace gorlanth
