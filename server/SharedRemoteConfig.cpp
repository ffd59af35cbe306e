// SPDX-License-Identifier: MIT
#include "server/SharedRemoteConfig.h"

#include <optional>
#include <stdexcept>

#include "server/DataFolder.h"
#include "server/RemoteConfigFile.h"

namespace gorlanth::server {

// Serves a remote configuration whose text and version live in a shared database, keeping the last
// content that checked in memory. The constructor seeds an empty database, takes the first content
// with Look and starts the watcher thread, which looks again at each interval until the destructor
// stops it. A replacement goes the other way: it is checked, stored, and then put into the served
// copy. mutex_ guards the content, the version and the two flags, and is not held while the
// database is asked, so Current does not wait for it.
SharedRemoteConfig::SharedRemoteConfig(Storage& storage, const std::filesystem::path& seedFile, ServerLog log,
                                       std::chrono::milliseconds lookEvery)
    : storage_(storage), file_(seedFile), log_(std::move(log)), lookEvery_(lookEvery) {
    fileStamp_ = StampOf(file_);
    // Unlike in Look, a storage exception is not caught here: the object is not made when the
    // database cannot be asked at the start.
    if (!storage_.ConfigUnless(0)) {
        // A first start on this database: the operator's file, or what a new file would hold.
        std::string text = RemoteConfigFile::DefaultText();
        std::string from = "the default content";
        try {
            if (auto found = ReadDataFile(seedFile, RemoteConfigFile::kMaxBytes)) {
                // Check throws before `text` and `from` are touched, so a bad file leaves both
                // describing the default content.
                RemoteConfigFile::Check(*found);
                text = std::move(*found);
                from = seedFile.string();
            }
        } catch (const std::exception& e) {
            if (log_) log_("Remote configuration " + seedFile.string() + " not used: " + e.what());
        }
        if (storage_.KeepConfig(text, true) != 0 && log_)
            log_("Remote configuration: the database held none; gave it " + from);
    }
    Look();
    if (log_)
        log_("Remote configuration is kept in the database (version " + std::to_string(seen_) + "); " +
             seedFile.string() + " is not read: replace it with PUT /operator/config");
    watcher_ = std::thread([this] { Watch(); });
}

SharedRemoteConfig::~SharedRemoteConfig() {
    {
        // Set under the mutex, so that the watcher cannot test the flag, miss the change and then
        // sleep through the notification.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (watcher_.joinable()) watcher_.join();
}

nlohmann::json SharedRemoteConfig::Current() {
    std::lock_guard lock(mutex_);
    return current_;
}

void SharedRemoteConfig::Replace(const std::string& text) {
    // Bad text throws here, before the database or the served copy has changed.
    nlohmann::json served = RemoteConfigFile::Check(text);
    const std::int64_t version = storage_.KeepConfig(text, false);
    std::lock_guard lock(mutex_);
    current_ = std::move(served);
    seen_ = version;
    if (log_) log_("Remote configuration replaced in the database (version " + std::to_string(version) + ")");
}

std::int64_t SharedRemoteConfig::ReplaceRecorded(const std::string& text, Storage& storage,
                                                 const std::string& by, const AuditEntry& audit) {
    nlohmann::json served = RemoteConfigFile::Check(text);
    const std::int64_t version = storage.KeepConfigRecorded(text, by, &audit);
    {
        std::lock_guard lock(mutex_);
        current_ = std::move(served);
        seen_ = version;
    }
    if (log_) log_("Remote configuration replaced in the database (version " + std::to_string(version) + ")");
    // The history's own number, as the console names versions.
    const auto latest = storage.ConfigVersions(0, 1);
    return latest.first.empty() ? 0 : latest.first.front().version;
}

void SharedRemoteConfig::Look() {
    std::int64_t known = 0;
    {
        std::lock_guard lock(mutex_);
        known = seen_;
    }
    std::optional<StoredConfig> found;
    try {
        found = storage_.ConfigUnless(known);
    } catch (const std::exception& e) {
        std::lock_guard lock(mutex_);
        if (!away_ && log_)
            log_("Remote configuration: the database cannot be asked (" + std::string(e.what()) +
                 "); serving the last good content");
        away_ = true;
        return;
    }
    std::lock_guard lock(mutex_);
    if (away_ && log_) log_("Remote configuration: the database answers again");
    away_ = false;
    // A replace made here while the database was asked is newer than what it answered.
    if (!found || seen_ != known) return;
    // Moved on before the check: if 7 is served and 8 is bad, seen_ becomes 8 while current_ keeps
    // the content of 7.
    seen_ = found->version;
    try {
        current_ = RemoteConfigFile::Check(found->text);
        if (log_) log_("Remote configuration version " + std::to_string(seen_) + " taken from the database");
    } catch (const std::invalid_argument& e) {
        // Written by a server that checks otherwise (a newer one, or by hand).
        if (log_)
            log_("Remote configuration version " + std::to_string(seen_) +
                 " in the database not used: " + e.what() + "; keeping the last good content");
    }
}

// fileStamp_ needs no lock: the constructor sets it before the thread starts, and afterwards only
// the watcher touches it.
void SharedRemoteConfig::NoticeEditedFile() {
    const FileStamp stamp = StampOf(file_);
    if (stamp == fileStamp_) return;
    fileStamp_ = stamp;
    // An operator used to the file of one instance would otherwise wait for a change that never comes.
    if (log_)
        log_("Remote configuration: " + file_.string() +
             " changed, but it is not read while the database keeps the configuration; send it with PUT "
             "/operator/config");
}

void SharedRemoteConfig::Watch() {
    std::unique_lock lock(mutex_);
    // wait_for gives false when the interval ran out, which means look again, and true once stop_
    // is set. The lock is released for the round because Look takes the same mutex.
    while (!wake_.wait_for(lock, lookEvery_, [this] { return stop_; })) {
        lock.unlock();
        NoticeEditedFile();
        Look();
        lock.lock();
    }
}

}  // namespace gorlanth::server
