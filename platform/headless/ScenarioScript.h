// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless/ScenarioCommand.h"

namespace gorlanth {

/// A scenario: one command a line, `#` to the end of the line is a comment, arguments separated by spaces
/// or tabs, a double-quoted argument may hold spaces (and `\"`, `\\`). Every line is checked when parsed;
/// names of classes, fields and scenes are resolved only when the line runs.
class ScenarioScript {
  public:
    /// Parses a whole script; throws ScenarioError at the first bad line.
    static ScenarioScript Parse(std::string_view text);
    /// Reads and parses a script file; throws std::runtime_error when it cannot be read.
    static ScenarioScript Load(const std::filesystem::path& file);

    /// Splits one line into its arguments; throws std::invalid_argument for an unterminated quote.
    static std::vector<std::string> SplitLine(std::string_view line);

    const std::vector<ScenarioCommand>& Commands() const { return commands_; }
    /// Whether some command writes a state dump (the run must then remember events, lines and sounds).
    bool HasDump() const;

  private:
    std::vector<ScenarioCommand> commands_;
};

}  // namespace gorlanth
