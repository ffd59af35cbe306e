// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/util/BoundedFile.h"
#include "server/ServerLog.h"

namespace gorlanth::server {

/// The server's log. Every line has its control characters escaped, so what a client sent can neither
/// start a line of its own, reach a terminal as an escape sequence, nor turn the text around in a viewer. Of
/// each kind of line (its repeat key) only the first few in a window are written; the rest are counted and
/// summarised when the window ends ("... 4,211 more in the last minute"). Safe from any thread.
class ServerLogger {
  public:
    struct Options {
        /// Where lines go; nullptr writes them to stderr.
        ServerLog sink;
        /// A copy of every line, bounded like the game's log (moved to FILE.1 past `fileMaxBytes`); none when
        /// empty.
        std::filesystem::path file;
        std::size_t fileMaxBytes = 10 << 20;
        /// Real seconds of one window, and how many lines of one kind it writes.
        double windowSeconds = 60;
        unsigned linesPerWindow = 5;
        /// Without a sink: the descriptor lines go to, and how many bytes of lines may wait for it. A
        /// thread of the logger's own writes them, so a reader that stops taking them (a full pipe) never
        /// holds up a request; past the bound lines are dropped and counted.
        int stderrFd = 2;
        std::size_t queuedBytes = 256 << 10;
    };

    explicit ServerLogger(Options options);
    ~ServerLogger();
    ServerLogger(const ServerLogger&) = delete;
    ServerLogger& operator=(const ServerLogger&) = delete;

    /// Why the log file could not be opened; empty when it was (or none was asked).
    const std::string& FileProblem() const { return fileProblem_; }

    void Write(const std::string& repeatKey, const std::string& line);
    /// A line that is its own kind.
    void Write(const std::string& line) { Write(line, line); }
    /// Closes the log file and opens it again under its name, for a file moved away by logrotate; false
    /// (with the reason in FileProblem) when it cannot be opened, and lines go on to the sink only.
    bool Reopen();
    /// Writes the summaries of the windows that have ended; called now and then.
    void Tick();

    /// `text` with control characters (C0, DEL, C1), direction and other format characters and bytes that
    /// are not UTF-8 as \xNN or \uNNNN (EscapeControls).
    static std::string Escape(std::string_view text);

  private:
    using Clock = std::chrono::steady_clock;
    struct Kind {
        Clock::time_point start;
        unsigned written = 0;
        std::size_t suppressed = 0;
        std::string lastSuppressed;
    };
    void Emit(const std::string& escapedLine);
    void Summarise(const Kind& kind);
    std::string WindowText() const;
    /// Queues "gorlanth-services: LINE" for the writer; drops it when the queue is full.
    void ToStderr(const std::string& line);
    void WriteStderr();

    Options options_;
    std::mutex mutex_;
    std::map<std::string, Kind> kinds_;
    BoundedFile file_;
    std::string fileProblem_;

    std::mutex queueMutex_;
    std::condition_variable queueWake_;
    std::deque<std::string> queue_;
    std::size_t queued_ = 0;
    std::size_t dropped_ = 0;
    bool ending_ = false;
    std::thread writer_;
};

}  // namespace gorlanth::server
