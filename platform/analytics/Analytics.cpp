#include "platform/analytics/Analytics.h"

#include <nlohmann/json.hpp>
#include <system_error>

namespace gorlanth {

Analytics::~Analytics() {
    if (file_) std::fclose(file_);
}

std::string Analytics::ToJsonLine(const AnalyticsEvent& event) {
    nlohmann::json params = nlohmann::json::object();
    for (const auto& p : event.params) std::visit([&](const auto& v) { params[p.name] = v; }, p.value);
    return nlohmann::json{{"name", event.name}, {"params", params}}.dump(
        -1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void Analytics::LogEvent(std::string name, std::vector<AnalyticsParam> params) {
    if (!file_ && !keep_) return;
    AnalyticsEvent ev{std::move(name), std::move(params)};
    if (file_) {
        std::string line = ToJsonLine(ev);
        if (fileBytes_ + line.size() + 1 > maxBytes_) {
            std::fclose(file_);
            std::error_code ec;
            std::filesystem::rename(path_, path_.string() + ".1", ec);
            file_ = std::fopen(path_.c_str(), "w");
            fileBytes_ = 0;
        }
        if (file_) {
            std::fwrite(line.data(), 1, line.size(), file_);
            std::fputc('\n', file_);
            fileBytes_ += line.size() + 1;
        }
    }
    if (keep_) events_.push_back(std::move(ev));
}

bool Analytics::OpenFile(const std::filesystem::path& path, std::size_t maxBytes) {
    if (file_) std::fclose(file_);
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    file_ = std::fopen(path.c_str(), "a");
    if (!file_) return false;
    path_ = path;
    maxBytes_ = maxBytes;
    fileBytes_ = static_cast<std::size_t>(std::filesystem::file_size(path, ec));
    if (ec) fileBytes_ = 0;
    return true;
}

}  // namespace gorlanth
