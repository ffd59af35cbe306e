// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace gorlanth {

/// One option of a command line, as `--name VALUE`, `--name=VALUE` or a flag `--name`. Errors are
/// std::invalid_argument naming the option, for the program's usage message.
class CommandLineOption {
  public:
    /// The option at `args[index]`; Value() may take the argument after it, moving `index` on.
    CommandLineOption(const std::vector<std::string>& args, std::size_t& index) : args_(args), index_(index) {
        name_ = args[index];
        if (auto eq = name_.find('='); name_.starts_with("--") && eq != std::string::npos) {
            inline_ = name_.substr(eq + 1);
            name_ = name_.substr(0, eq);
        }
    }

    const std::string& Name() const { return name_; }
    /// The option's value: after "=", else the next argument. Neither may be empty.
    std::string Value() {
        std::string v;
        if (inline_) {
            v = *inline_;
        } else {
            if (index_ + 1 >= args_.size()) throw std::invalid_argument("option " + name_ + " needs a value");
            v = args_[++index_];
        }
        if (v.empty()) throw std::invalid_argument("option " + name_ + " needs a value");
        return v;
    }
    /// For a flag: refuses a value given with "=".
    void Flag() const {
        if (inline_) throw std::invalid_argument("option " + name_ + " takes no value");
    }

  private:
    const std::vector<std::string>& args_;
    std::size_t& index_;
    std::string name_;
    std::optional<std::string> inline_;
};

}  // namespace gorlanth
