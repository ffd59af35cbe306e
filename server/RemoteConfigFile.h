// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "server/DataFolder.h"
#include "server/RemoteConfig.h"
#include "server/ServerLog.h"

namespace gorlanth::server {

/// The remote configuration the services platform serves, from a JSON file the operator edits: an object
/// with the keys "game_promocode" and "game_payout_data" (each an object, or a text holding one) and
/// "game_version_Android" (a whole number). The file is read again when it changes; a file that does not
/// parse or check keeps the last good content in force, and the log says why.
class RemoteConfigFile : public RemoteConfig {
  public:
    /// The longest file that is read.
    static constexpr std::size_t kMaxBytes = 1 << 20;

    /// Makes the file with the default content when it is missing. Throws std::runtime_error.
    RemoteConfigFile(std::filesystem::path file, ServerLog log);

    /// Rereads a changed file first (looked at no more than every 100 ms).
    nlohmann::json Current() override;
    /// Replaces the file's content with `text` once it checks (at most kMaxBytes).
    void Replace(const std::string& text) override;
    /// Reads the file even when it looks unchanged: an edit within the file system's time grain that kept
    /// the size would not show.
    void Refresh() override;
    const std::filesystem::path& File() const { return file_; }

    /// The served form of an operator's text; throws std::invalid_argument naming the key and the problem.
    static nlohmann::json Check(const std::string& text);
    /// The two halves of Check: the text read as a JSON object (std::invalid_argument saying why not), and
    /// the values served from it.
    static nlohmann::json Parse(const std::string& text);
    static nlohmann::json Served(const nlohmann::json& j);
    /// The content a new server starts with: a price table of several countries with "Other" last, a few
    /// promo codes of type "Hype", and the game's version number.
    static std::string DefaultText();

  private:
    void Reload();

    std::filesystem::path file_;
    ServerLog log_;
    std::mutex mutex_;
    nlohmann::json current_ = nlohmann::json::object();
    FileStamp stamp_;
    std::chrono::steady_clock::time_point lastLook_{};
};

}  // namespace gorlanth::server
