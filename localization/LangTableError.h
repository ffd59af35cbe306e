// SPDX-License-Identifier: MIT
#pragma once

#include <stdexcept>
#include <string>

namespace gorlanth {

/// A language table file that cannot be loaded: a row with fewer cells than its header, or a key that a
/// language already holds. Everything decoded before the offending row stays in the table.
class LangTableError : public std::runtime_error {
  public:
    LangTableError(int line, const std::string& message) : std::runtime_error(message), line_(line) {}

    /// 1-based line of the offending row, counted in the file after quoted cells are joined (empty lines
    /// count, line breaks inside quoted cells do not).
    int Line() const { return line_; }

  private:
    int line_;
};

}  // namespace gorlanth
