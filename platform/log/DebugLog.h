// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/util/BoundedFile.h"

namespace gorlanth {

enum class LogLevel { Info, Warning, Error };

/// Lower-case name of a level ("info", "warning", "error").
std::string_view LogLevelName(LogLevel level);

struct LogLine {
    LogLevel level;
    std::string text;
};

/// The process-wide debug log: lines go to stderr, to a size-bounded file and, when asked, to memory.
/// Main thread only.
class DebugLog {
  public:
    /// A longer line is cut there, with a marker saying how long it was.
    static constexpr std::size_t kMaxLineBytes = 4096;

    /// The log of this process.
    static DebugLog& Get();

    void Info(std::string_view text) { Write(LogLevel::Info, text); }
    void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    void Error(std::string_view text) { Write(LogLevel::Error, text); }
    void Write(LogLevel level, std::string_view text);

    void SetStderr(bool on) { toStderr_ = on; }
    /// Appends to `path` (its folder is created); past `maxBytes` the file moves to `path.1` and starts
    /// again. Returns false when the file cannot be opened or may not be used (the log goes on without
    /// it; FileError() says why).
    bool OpenFile(const std::filesystem::path& path, std::size_t maxBytes = 1 << 20);
    const std::string& FileError() const { return file_.OpenError(); }
    void CloseFile();
    /// On hold, lines still go to stderr and memory, but wait (within a bound) before reaching the file,
    /// so the file takes no space; released, they are written.
    void HoldFile(bool on);
    /// Keeps every line in memory from now on (for state dumps).
    void KeepInMemory(bool on) { keep_ = on; }
    const std::vector<LogLine>& Lines() const { return lines_; }
    /// Forgets remembered lines and detaches the file; stderr back on, memory off.
    void Reset();

  private:
    /// Says once in the log what went wrong with its file.
    void ReportFileTrouble();

    bool toStderr_ = true;
    bool reporting_ = false;
    bool keep_ = false;
    std::vector<LogLine> lines_;
    BoundedFile file_;
};

}  // namespace gorlanth
