// SPDX-License-Identifier: MIT
#include "platform/analytics/Analytics.h"

#include <nlohmann/json.hpp>

#include "platform/log/DebugLog.h"

namespace gorlanth {

// Turns events into JSON lines for a bounded file and, on request, keeps them in memory. LogEvent
// hands each line over unflushed, and Flush later writes the batch and reports trouble to the
// debug log. OpenFile must succeed before anything reaches the file.
std::string Analytics::ToJsonLine(const AnalyticsEvent& event, const std::string& player) {
    nlohmann::json params = nlohmann::json::object();
    for (const auto& p : event.params) std::visit([&](const auto& v) { params[p.name] = v; }, p.value);
    nlohmann::json line{{"name", event.name}, {"params", params}};
    // The library sorts keys, so "player" lands last, after "params", where the uploader's
    // PlayerOfLine looks for it.
    if (!player.empty()) line["player"] = player;
    // Invalid UTF-8 is replaced; the default handler would throw.
    return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void Analytics::LogEvent(std::string name, std::vector<AnalyticsParam> params) {
    if (!file_.IsOpen() && !keep_) return;
    AnalyticsEvent ev{std::move(name), std::move(params)};
    // Written in batches by Flush(): events come several times a second.
    if (file_.IsOpen()) file_.WriteLine(ToJsonLine(ev, player_ ? player_() : ""), false);
    // Moved last, because the file line above still reads the event.
    if (keep_) events_.push_back(std::move(ev));
}

void Analytics::Flush() {
    if (!file_.IsOpen()) return;
    file_.Flush();
    DebugLog& log = DebugLog::Get();
    if (auto problem = file_.TakeProblem())
        log.Warning("Analytics file " + file_.Path().string() + " " + *problem);
    // Losses are counted only once nothing is held or waiting.
    if (!file_.Held() && !file_.Waiting()) {
        if (const std::size_t dropped = file_.TakeDropped()) {
            log.Warning(std::to_string(dropped) + " analytics events did not reach " + file_.Path().string() +
                        " (no room for them)");
        }
    }
}

bool Analytics::OpenFile(const std::filesystem::path& path, std::size_t maxBytes) {
    if (!file_.Open(path, maxBytes)) return false;
    if (const std::size_t cut = file_.CutOnOpen()) {
        DebugLog::Get().Warning("Analytics file " + path.string() + " ended in a partial line; cut its " +
                                std::to_string(cut) + " bytes");
    }
    return true;
}

}  // namespace gorlanth
