// SPDX-License-Identifier: MIT
#pragma once

#include <stdexcept>
#include <string>

namespace gorlanth {

/// A scenario line that cannot be run: a bad command, or one that names something that does not exist.
/// The message names the line number and quotes the line.
class ScenarioError : public std::runtime_error {
  public:
    ScenarioError(int line, const std::string& source, const std::string& reason)
        : std::runtime_error("line " + std::to_string(line) + ": " + reason + " (in: " + source + ")"),
          line_(line),
          reason_(reason) {}

    int Line() const { return line_; }
    const std::string& Reason() const { return reason_; }

  private:
    int line_;
    std::string reason_;
};

}  // namespace gorlanth
