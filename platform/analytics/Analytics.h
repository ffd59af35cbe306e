// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/util/BoundedFile.h"

namespace gorlanth {

/// A named event parameter: an integer, a text or a double.
struct AnalyticsParam {
    std::string name;
    std::variant<std::int64_t, std::string, double> value;
};

struct AnalyticsEvent {
    std::string name;
    std::vector<AnalyticsParam> params;
};

/// The analytics service: events appended as JSON lines to a size-bounded file, the queue that is later
/// uploaded, and kept in memory only when a state dump has been asked for. The file only ever holds whole
/// lines; events wait in memory until Flush(), which the game calls once every write-back period of the
/// profile. Main thread only.
class Analytics {
  public:
    Analytics() = default;
    Analytics(const Analytics&) = delete;
    Analytics& operator=(const Analytics&) = delete;
    ~Analytics() { Flush(); }

    void LogEvent(std::string name, std::vector<AnalyticsParam> params);
    /// The game's usual event: one integer parameter "Value".
    void LogEvent(std::string name, std::int64_t value) { LogEvent(std::move(name), {{"Value", value}}); }

    /// Appends to `path`; past `maxBytes` the file moves to `path.1` and starts again. False if it cannot
    /// open or may not be used (FileError() says why). A partial last line is cut.
    bool OpenFile(const std::filesystem::path& path, std::size_t maxBytes = 4 << 20);
    const std::string& FileError() const { return file_.OpenError(); }
    /// Writes the waiting events to the file; trouble with it goes to the debug log, once.
    void Flush();
    /// On hold, events wait in memory (within a bound) and the file takes no space; released, the next
    /// Flush() writes them.
    void HoldFile(bool on) { file_.Hold(on); }

    /// Whose events these are as they are recorded: the services player signed in, or the one kept from an
    /// earlier run ("" while the device has none). Each line of the file carries it, so the uploader can
    /// send it with that player's token even when it goes in a later run, before that run's sign-in.
    void SetPlayer(std::function<std::string()> player) { player_ = std::move(player); }

    void KeepInMemory(bool on) { keep_ = on; }
    const std::vector<AnalyticsEvent>& Events() const { return events_; }
    void ClearMemory() { events_.clear(); }

    /// One event as a JSON line (without the line feed), with the key "player" when `player` is not "".
    static std::string ToJsonLine(const AnalyticsEvent& event, const std::string& player = "");

  private:
    bool keep_ = false;
    std::vector<AnalyticsEvent> events_;
    std::function<std::string()> player_;
    BoundedFile file_;
};

}  // namespace gorlanth
