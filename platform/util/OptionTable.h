// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/util/CommandLineOption.h"

namespace gorlanth {

/// What a program's --help, its man page and the README say of one option.
struct OptionDoc {
    /// "--port"; `aliases` are other spellings that do the same ("-h", "--pass-file").
    std::string name;
    std::vector<std::string> aliases;
    /// The value's placeholder ("N", "DIR"); empty for a flag.
    std::string arg;
    /// For a whole number: the least and the most it may be.
    std::optional<std::uint64_t> low;
    std::optional<std::uint64_t> high;
    /// What the value is when the option is not given, as shown; empty when there is nothing to say.
    std::string byDefault;
    /// One paragraph, wrapped when shown.
    std::string help;
    /// The heading it is listed under; empty for the first, unheaded list.
    std::string group;

    bool Takes(const std::string& spelling) const;
};

/// A whole number for option `name` from `low` to `high`: decimal digits only, so a sign, a space or a
/// suffix is refused rather than read past. Throws std::invalid_argument naming the option and the range.
std::uint64_t WholeNumber(const std::string& name, const std::string& text, std::uint64_t low,
                          std::uint64_t high);

/// A program's options as data, {name, target, range, help} each: the parser, the --help text and the man
/// page all come from the one table, so none can list an option another does not know.
template <class T>
class OptionTable {
  public:
    using Setter = std::function<void(T&, const std::string&)>;
    struct Row {
        OptionDoc doc;
        Setter set;
    };

    /// A flag: `set` gets "".
    OptionTable& Flag(std::string name, std::string help, std::function<void(T&)> set, std::string group = "",
                      std::vector<std::string> aliases = {}) {
        OptionDoc d{std::move(name), std::move(aliases), "", {}, {}, "", std::move(help), std::move(group)};
        rows_.push_back({std::move(d), [set = std::move(set)](T& t, const std::string&) { set(t); }});
        return *this;
    }
    /// An option with a text value, never empty.
    OptionTable& Text(std::string name, std::string arg, std::string help, Setter set,
                      std::string byDefault = "", std::string group = "",
                      std::vector<std::string> aliases = {}) {
        OptionDoc d{std::move(name),      std::move(aliases), std::move(arg),  {}, {},
                    std::move(byDefault), std::move(help),    std::move(group)};
        rows_.push_back({std::move(d), std::move(set)});
        return *this;
    }
    /// A whole number from `low` to `high`.
    OptionTable& Whole(std::string name, std::string arg, std::uint64_t low, std::uint64_t high,
                       std::string help, std::function<void(T&, std::uint64_t)> set,
                       std::string byDefault = "", std::string group = "") {
        OptionDoc d{std::move(name), {}, std::move(arg), low, high, std::move(byDefault), std::move(help),
                    std::move(group)};
        const std::string n = d.name;
        rows_.push_back({std::move(d), [n, low, high, set = std::move(set)](T& t, const std::string& v) {
                             set(t, WholeNumber(n, v, low, high));
                         }});
        return *this;
    }

    std::vector<OptionDoc> Docs() const {
        std::vector<OptionDoc> docs;
        for (const Row& r : rows_) docs.push_back(r.doc);
        return docs;
    }

    /// The row for `args[i]` applied to `target`, moving `i` past a separate value. Throws
    /// std::invalid_argument for an unknown option, a missing, extra or bad value.
    void Apply(const std::vector<std::string>& args, std::size_t& i, T& target) const {
        CommandLineOption option(args, i);
        for (const Row& r : rows_) {
            if (!r.doc.Takes(option.Name())) continue;
            if (r.doc.arg.empty()) {
                option.Flag();
                r.set(target, "");
            } else {
                r.set(target, option.Value());
            }
            return;
        }
        throw std::invalid_argument("unknown option " + option.Name());
    }

  private:
    std::vector<Row> rows_;
};

/// The options' part of a --help text: each option with its value, then its help wrapped to the width,
/// its range and default; a group's heading before its first option.
std::string OptionHelp(const std::vector<OptionDoc>& docs);

/// "PROGRAM 0.1.0" and, when built from a git checkout, " (git COMMIT)": the --version line.
std::string VersionLine(const std::string& program);

}  // namespace gorlanth
