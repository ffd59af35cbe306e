// SPDX-License-Identifier: MIT
#include "platform/util/OptionTable.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <sstream>

#include "platform/util/BuildInfo.h"
#include "platform/util/ManPage.h"

namespace gorlanth {

namespace {

// Turns a program's option rows into the text of --help and of a roff man page, and holds the
// range check for whole-number options. OptionHelp and ManPage::Roff both walk the OptionDoc list
// in order and share Tail for the range, default and aliases, so the two texts agree. The help
// text then goes through Wrapped to be laid out in columns, while the page goes through RoffText
// and leaves the filling of lines to roff. Both print a heading when the group differs from the
// row before, so rows of one group must stand together and ungrouped rows must come first.
constexpr std::size_t kHelpColumn = 32;
constexpr std::size_t kWidth = 100;

/// `text` in lines of at most `width` characters, each after `indent` spaces but the first's.
std::string Wrapped(const std::string& text, std::size_t indent, std::size_t width) {
    std::istringstream words(text);
    std::string out;
    std::string word;
    std::size_t column = indent;
    bool first = true;
    while (words >> word) {
        // The 1 is the joining space: at column 95 a four-letter word ends at 100 and stays, a
        // five-letter one moves down. The first word on a line skips this test, so a word too long
        // for a line is put out whole.
        if (!first && column + 1 + word.size() > width) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
            first = true;
        }
        if (!first) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        first = false;
    }
    return out;
}

/// "--port N" or "--help, -h".
std::string Spelling(const OptionDoc& d) {
    std::string s = d.name;
    if (!d.arg.empty()) s += " " + d.arg;
    return s;
}

/// What --help and the page add after the help: the range and the default.
std::string Tail(const OptionDoc& d) {
    // With all three parts this gives " (from 1 to 65535; default: 8080; also -p)". A part adds ";
    // " only when another precedes it, and the range needs both ends.
    std::string t;
    if (d.low && d.high) t = "from " + std::to_string(*d.low) + " to " + std::to_string(*d.high);
    if (!d.byDefault.empty()) t += (t.empty() ? "" : "; ") + std::string("default: ") + d.byDefault;
    if (!d.aliases.empty()) {
        std::string also;
        for (const std::string& a : d.aliases) also += (also.empty() ? "" : ", ") + a;
        t += (t.empty() ? "" : "; ") + std::string("also ") + also;
    }
    return t.empty() ? "" : " (" + t + ")";
}

/// `text` safe in roff: a backslash doubled, a leading dot or quote kept from being a request.
std::string RoffText(const std::string& text) {
    std::string out;
    bool lineStart = true;
    for (char c : text) {
        if (lineStart && (c == '.' || c == '\'')) out += "\\&";
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
        // A newline inside the text starts a new roff line, where a dot or quote needs guarding
        // again.
        lineStart = c == '\n';
    }
    return out;
}

void Section(std::string& out, const std::string& heading,
             const std::vector<std::pair<std::string, std::string>>& items) {
    if (items.empty()) return;
    out += ".SH " + heading + "\n";
    for (const auto& [term, what] : items)
        out += ".TP\n\\fB" + RoffText(term) + "\\fR\n" + RoffText(what) + "\n";
}

}  // namespace

bool OptionDoc::Takes(const std::string& spelling) const {
    return spelling == name || std::find(aliases.begin(), aliases.end(), spelling) != aliases.end();
}

std::uint64_t WholeNumber(const std::string& name, const std::string& text, std::uint64_t low,
                          std::uint64_t high) {
    std::uint64_t n = 0;
    // from_chars alone would read "12k" as 12 and report success, so the whole text must be
    // digits. A number beyond 64 bits is reported through ec rather than wrapped into the range.
    const bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (!digits || ec != std::errc() || end != text.data() + text.size() || n < low || n > high)
        throw std::invalid_argument(name + " needs a whole number from " + std::to_string(low) + " to " +
                                    std::to_string(high) + ", not \"" + text + "\"");
    return n;
}

std::string OptionHelp(const std::vector<OptionDoc>& docs) {
    std::string out;
    std::string group;
    for (const OptionDoc& d : docs) {
        if (d.group != group) {
            group = d.group;
            out += "\n" + group + ":\n";
        }
        std::string head = "  " + Spelling(d);
        // At least two spaces must part the spelling from its help: a head of 30 characters still
        // shares the line, one of 31 sends the help to the next line at the same column. "  --port
        // N" is 10 long and gets 22 spaces.
        if (head.size() + 2 > kHelpColumn)
            head += "\n" + std::string(kHelpColumn, ' ');
        else
            head += std::string(kHelpColumn - head.size(), ' ');
        out += head + Wrapped(d.help + Tail(d), kHelpColumn, kWidth) + "\n";
    }
    return out;
}

std::string VersionLine(const std::string& program) {
    std::string line = program + " " + kBuildVersion;
    if (*kBuildCommit) line += std::string(" (git ") + kBuildCommit + ")";
    return line;
}

std::string ManPage::Roff() const {
    std::string upper = program;
    // toupper is undefined for a negative char, hence the step through unsigned char.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string out = ".\\\" Made by the build from the program's option table; edit that, not this.\n";
    out += ".TH " + upper + " " + section + " \"\" \"Gorlanth " + kBuildVersion + "\"\n";
    out += ".SH NAME\n" + RoffText(program) + " \\- " + RoffText(summary) + "\n";
    out += ".SH SYNOPSIS\n.B " + RoffText(program) + "\n" + RoffText(synopsis) + "\n";
    if (!description.empty()) {
        out += ".SH DESCRIPTION\n";
        for (const std::string& p : description) {
            // Two leading spaces mark a paragraph whose line breaks must survive: .nf stops roff
            // from joining its lines and .fi resumes the filling.
            if (p.starts_with("  ")) {
                out += ".PP\n.nf\n" + RoffText(p) + "\n.fi\n";
            } else {
                out += ".PP\n" + RoffText(p) + "\n";
            }
        }
    }
    out += ".SH OPTIONS\n";
    std::string group;
    for (const OptionDoc& d : options) {
        if (d.group != group) {
            group = d.group;
            out += ".SS " + RoffText(group) + "\n";
        }
        out += ".TP\n\\fB" + RoffText(d.name) + "\\fR" +
               (d.arg.empty() ? "" : " \\fI" + RoffText(d.arg) + "\\fR") + "\n";
        out += RoffText(d.help + Tail(d)) + "\n";
    }
    Section(out, "FILES", files);
    Section(out, "ENVIRONMENT", environment);
    Section(out, "SIGNALS", signals);
    Section(out, "EXIT STATUS", exitStatus);
    if (!seeAlso.empty()) {
        out += ".SH SEE ALSO\n";
        for (std::size_t i = 0; i < seeAlso.size(); ++i) {
            // Each entry must hold a "(", as in "tool(1)", which becomes ".BR tool (1)" with the
            // name bold and the section roman. Without one, open is npos and the second substr
            // throws std::out_of_range.
            const auto open = seeAlso[i].find('(');
            out += ".BR " + seeAlso[i].substr(0, open) + " " + seeAlso[i].substr(open) +
                   (i + 1 < seeAlso.size() ? " ," : "") + "\n";
        }
    }
    return out;
}

}  // namespace gorlanth
