// SPDX-License-Identifier: MIT
#include "server/RemoteConfigFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <limits>
#include <optional>
#include <stdexcept>

#include "platform/util/BoundedJson.h"
#include "server/DataFolder.h"
#include "server/Tokens.h"

namespace gorlanth::server {

namespace {

/// The game's version as the number it compares with "game_version_Android": its digits, dots dropped.
int VersionNumber() {
    // Dropping the dots leaves no mark of where the parts ended: "1.4.2" becomes 142, while
    // "1.10.0" becomes 1100.
    std::string digits;
    for (char c : std::string(GORLANTH_VERSION))
        if (c != '.') digits += c;
    return std::stoi(digits);
}

}  // namespace

// The lists are written as nested JSON so an operator can edit them by hand; Served turns them
// into texts when the file is loaded.
std::string RemoteConfigFile::DefaultText() {
    nlohmann::json promo = {{"promocode",
                             {{{"Name", "GORLANTH"}, {"Reward", 5000}, {"Type", "Hype"}, {"Ads", "Yes"}},
                              {{"Name", "STARTER"}, {"Reward", 1000}, {"Type", "Hype"}, {"Ads", "Yes"}},
                              {{"Name", "FRIEND"}, {"Reward", 2500}, {"Type", "Hype"}, {"Ads", "No"}}}}};
    auto row = [](const char* country, int min, int max, double toUsd, int needWatch) {
        return nlohmann::json{
            {"Country", country}, {"Min", min}, {"Max", max}, {"ToUSD", toUsd}, {"NeedWatch", needWatch}};
    };
    nlohmann::json payout = {
        {"payout_country",
         {row("Germany", 1, 10, 0.5, 3), row("United States", 1, 10, 0.5, 3), row("Russia", 1, 20, 0.25, 2),
          row("Ukraine", 1, 20, 0.25, 2), row("Kazakhstan", 1, 20, 0.25, 2), row("Other", 1, 10, 0.2, 4)}}};
    nlohmann::json content = {
        {"game_promocode", promo}, {"game_payout_data", payout}, {"game_version_Android", VersionNumber()}};
    return content.dump(2) + "\n";
}

// Both Reload and Replace go through here, so a text that Replace accepts is judged by the same
// rules when it is later read from the file.
nlohmann::json RemoteConfigFile::Check(const std::string& text) {
    return Served(Parse(text));
}

nlohmann::json RemoteConfigFile::Parse(const std::string& text) {
    nlohmann::json j;
    try {
        // The parse_error handler has to come before the one for its base class, or the byte
        // position would be lost. What reaches the second handler is a number out of range, such
        // as 1e999.
        j = ParseBoundedJson(text);
    } catch (const nlohmann::json::parse_error& e) {
        // A too deep document is named as such: it is valid JSON, only more than the server takes.
        if (e.byte == 0 && std::string_view(e.what()).find("nesting deeper") != std::string_view::npos)
            throw std::invalid_argument("it nests deeper than " + std::to_string(kMaxJsonDepth) + " levels");
        throw std::invalid_argument("not valid JSON at byte " + std::to_string(e.byte));
    } catch (const nlohmann::json::exception&) {
        throw std::invalid_argument("a number in it is too large");
    }
    if (!j.is_object()) throw std::invalid_argument("not a JSON object");
    return j;
}

nlohmann::json RemoteConfigFile::Served(const nlohmann::json& j) {
    nlohmann::json served = nlohmann::json::object();
    for (auto& [key, value] : j.items()) {
        if (key == "game_version_Android") {
            // The type is tested first, so 12.0 is refused as a float. An unsigned value too big
            // for long long, such as 18446744073709551615, turns negative in the conversion (here
            // -1) and fails the lower bound.
            if (!value.is_number_integer() || value.get<long long>() < 0 ||
                value.get<long long>() > std::numeric_limits<int>::max())
                throw std::invalid_argument("key \"" + key +
                                            "\": expected a whole number from 0 to 2147483647");
            served[key] = value;
        } else if (value.is_object() || value.is_array()) {
            // A nested value goes out as compact JSON inside a string: {"a": 1} is served as the
            // text {"a":1}.
            served[key] = value.dump();
        } else if (value.is_string() || value.is_number() || value.is_boolean()) {
            if ((key == "game_promocode" || key == "game_payout_data") && !value.is_string())
                throw std::invalid_argument("key \"" + key + "\": expected an object or a text holding one");
            served[key] = value;
        } else {
            throw std::invalid_argument("key \"" + key + "\": null is not a value");
        }
    }
    return served;
}

RemoteConfigFile::RemoteConfigFile(std::filesystem::path file, ServerLog log)
    : file_(std::move(file)), log_(std::move(log)) {
    struct stat st {};
    // lstat looks at the name itself, so a symbolic link whose target is gone counts as present
    // and gets no default content. Any error other than ENOENT also leaves the path alone.
    if (::lstat(file_.c_str(), &st) != 0 && errno == ENOENT) WriteOwnerOnly(file_, DefaultText());
    std::lock_guard lock(mutex_);
    Reload();
}

// The caller must hold mutex_. Failures are logged, not thrown, and current_ stays as it was.
void RemoteConfigFile::Reload() {
    const FileStamp stamp = StampOf(file_);
    if (stamp == stamp_) return;
    // Taken before the read, so a change made during it shows as a new stamp at the next look. A
    // bad file is also reported once, not again at each look.
    stamp_ = stamp;
    std::optional<std::string> text;
    try {
        text = ReadDataFile(file_, kMaxBytes);
        if (!text) throw std::runtime_error(file_.string() + ": it is missing");
    } catch (const std::runtime_error& e) {
        if (log_)
            log_("Remote configuration " + file_.string() + " not used: " + e.what() +
                 "; keeping the last good content");
        return;
    }
    try {
        current_ = Check(*text);
        if (log_) log_("Remote configuration loaded from " + file_.string());
    } catch (const std::invalid_argument& e) {
        if (log_)
            log_("Remote configuration " + file_.string() + " not used: " + e.what() +
                 "; keeping the last good content");
    }
}

nlohmann::json RemoteConfigFile::Current() {
    std::lock_guard lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    // Requests less than 100 ms after the last look share its result and don't touch the file.
    if (now - lastLook_ >= std::chrono::milliseconds(100)) {
        lastLook_ = now;
        Reload();
    }
    return current_;
}

void RemoteConfigFile::Refresh() {
    std::lock_guard lock(mutex_);
    // Forgetting the stamp makes Reload read a file that has not changed since the last look.
    stamp_ = {};
    lastLook_ = std::chrono::steady_clock::now();
    Reload();
}

void RemoteConfigFile::Replace(const std::string& text) {
    // Checking before the lock means a bad text throws with nothing changed, and parsing holds up
    // no reader.
    nlohmann::json served = Check(text);
    std::lock_guard lock(mutex_);
    // Written before current_ changes, so a failed write leaves the old content being served.
    WriteOwnerOnly(file_, text);
    current_ = std::move(served);
    // Remembering the stamp of its own write keeps the next look from loading the same content
    // again.
    stamp_ = StampOf(file_);
    if (log_) log_("Remote configuration replaced in " + file_.string());
}

}  // namespace gorlanth::server
