// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "server/DataFolder.h"
#include "server/RemoteConfig.h"
#include "server/ServerLog.h"
#include "server/Storage.h"

namespace gorlanth::server {

/// The remote configuration of instances that share one database: the text and its version live there, a
/// replace at any instance is served by every one within a look or two, and each instance keeps serving
/// its last good content while the database is away.
class SharedRemoteConfig : public RemoteConfig {
  public:
    /// How often each instance asks the database whether the version changed: one small query.
    static constexpr std::chrono::milliseconds kLookEvery{250};

    /// Serves what `storage` keeps. A database that keeps none yet is given `seedFile` (the instance's
    /// remote-config.json) when it checks, else the default content; the file is not read otherwise.
    /// Throws what the storage throws when it cannot be reached.
    SharedRemoteConfig(Storage& storage, const std::filesystem::path& seedFile, ServerLog log,
                       std::chrono::milliseconds lookEvery = kLookEvery);
    ~SharedRemoteConfig() override;
    SharedRemoteConfig(const SharedRemoteConfig&) = delete;
    SharedRemoteConfig& operator=(const SharedRemoteConfig&) = delete;

    nlohmann::json Current() override;
    /// Checked first; then kept in the database (StorageUnavailable while it is away) and served here at
    /// once.
    void Replace(const std::string& text) override;
    std::int64_t ReplaceRecorded(const std::string& text, Storage& storage, const std::string& by,
                                 const AuditEntry& audit) override;
    void Refresh() override { Look(); }

  private:
    /// Asks the database once and takes a new version that checks.
    void Look();
    void Watch();
    /// Says once per edit that the instance's file was changed and is not read.
    void NoticeEditedFile();

    Storage& storage_;
    std::filesystem::path file_;
    FileStamp fileStamp_;
    ServerLog log_;
    std::chrono::milliseconds lookEvery_;
    std::mutex mutex_;
    nlohmann::json current_ = nlohmann::json::object();
    /// The version last taken or found bad: a bad one is said once, not at every look.
    std::int64_t seen_ = 0;
    bool away_ = false;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread watcher_;
};

}  // namespace gorlanth::server
