#include "platform/analytics/Analytics.h"

#include <nlohmann/json.hpp>

namespace gorlanth {

std::string Analytics::ToJsonLine(const AnalyticsEvent& event) {
    nlohmann::json params = nlohmann::json::object();
    for (const auto& p : event.params) std::visit([&](const auto& v) { params[p.name] = v; }, p.value);
    return nlohmann::json{{"name", event.name}, {"params", params}}.dump(
        -1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void Analytics::LogEvent(std::string name, std::vector<AnalyticsParam> params) {
    if (!file_.IsOpen() && !keep_) return;
    AnalyticsEvent ev{std::move(name), std::move(params)};
    // Not flushed line by line: events come several times a second and lose nothing the game needs.
    if (file_.IsOpen()) file_.WriteLine(ToJsonLine(ev), false);
    if (keep_) events_.push_back(std::move(ev));
}

bool Analytics::OpenFile(const std::filesystem::path& path, std::size_t maxBytes) {
    return file_.Open(path, maxBytes);
}

}  // namespace gorlanth
