// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/store/KeyHash.h"
#include "platform/store/Preferences.h"
#include "platform/store/ProfileLock.h"

struct sqlite3;
struct sqlite3_stmt;

namespace gorlanth {

/// The player profile in "prefs.db" (SQLite, WAL) inside the profile folder. Reads and writes go to memory;
/// changes reach the file in one transaction from Tick() once kWriteBackInterval has passed since the last
/// write-back, from Flush() and from the destructor. A killed process loses at most the changes of the
/// last interval and always leaves a profile that opens.
///
/// The folder and its files are this user's alone: the folder is locked and must belong to the user
/// (narrowed to 0700 when others may write in it); "prefs.db", "-wal" and "-shm" must be regular files
/// of the user's with mode 0600 and one name, and no symbolic link is followed.
class SqlitePreferences final : public Preferences {
  public:
    /// What opening found.
    struct OpenReport {
        /// A new, empty profile was set up (no file, an empty file, or after moving a bad one aside).
        bool created = false;
        /// The file was damaged or not a profile; it was moved to `movedTo` and a fresh profile started.
        bool recovered = false;
        /// Why it was recovered, naming both files; empty when not recovered.
        std::string message;
        std::filesystem::path movedTo;
        /// What was set right on the way (a folder others could write in, narrowed); for the log.
        std::vector<std::string> warnings;
    };

    /// Real time, steady; tests pass their own.
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr std::chrono::milliseconds kWriteBackInterval{250};

    /// Locks `folder` (made with mode 0700 when missing), then opens or creates its profile, moving a bad
    /// file aside. Throws ProfileLockedError when another process has the profile (nothing is touched), and
    /// PreferencesError when the profile cannot be opened or created for any other reason: a folder path
    /// too long for SQLite (found before anything is made), a folder or file that is not the user's own, a
    /// profile written by a newer version of the game (left as it is).
    explicit SqlitePreferences(std::filesystem::path folder, Clock clock = {});
    /// Writes back pending changes (a failure is dropped: nobody is left to tell).
    ~SqlitePreferences() override;

    SqlitePreferences(const SqlitePreferences&) = delete;
    SqlitePreferences& operator=(const SqlitePreferences&) = delete;

    std::int32_t GetInt(std::string_view key) const override;
    float GetFloat(std::string_view key) const override;
    std::string GetString(std::string_view key) const override;
    void SetInt(std::string_view key, std::int32_t value) override;
    void SetFloat(std::string_view key, float value) override;
    void SetString(std::string_view key, std::string_view value) override;
    bool HasKey(std::string_view key) const override;
    void DeleteKey(std::string_view key) override;
    void DeleteAll() override;
    std::map<std::string, PrefValue> Snapshot() const override;

    /// Writes back when something changed and kWriteBackInterval has passed since the last attempt.
    /// Never throws; see TakeWriteError().
    void Tick() override;
    /// Writes back now when something changed. Never throws; see TakeWriteError().
    void Flush() override;

    /// The message of the last failed write-back, once; empty when none failed since the last call.
    /// A failed write-back keeps its changes pending and is retried by the next Tick() or Flush().
    std::optional<std::string> TakeWriteError() override;
    void SetWriteBackListener(std::function<void(const WriteBackOutcome&)> listener) override {
        listener_ = std::move(listener);
    }
    /// True while some change has not reached the file.
    bool HasPendingChanges() const { return clearAll_ || !dirty_.empty(); }

    const OpenReport& Report() const { return report_; }
    const std::filesystem::path& Folder() const { return folder_; }
    /// The profile file, "prefs.db" in the folder.
    const std::filesystem::path& File() const { return file_; }

    /// The longest profile folder path (absolute, links resolved) SQLite can open a profile in.
    static std::size_t MaxFolderPathBytes();

  private:
    struct Entry {
        PrefValue value;
        bool live = true;    // false: deleted, kept until the deletion is written back
        bool dirty = false;  // listed in dirty_
    };
    using EntryMap = std::unordered_map<std::string, Entry, KeyHash, std::equal_to<>>;

    void Open();
    /// Refuses a -wal or -shm that is not the user's own regular file.
    void CheckCompanionFiles() const;
    void Connect();
    /// Throws for a failed SQLite call: with `classify`, a file that is not a database or is damaged raises
    /// the internal "move it aside" signal, anything else PreferencesError.
    [[noreturn]] void Fail(int rc, bool classify) const;
    /// SQLite's message for the failed call `rc`, with the system's cause when there is one.
    std::string Cause(int rc) const;
    /// sqlite3_step, keeping errno of a failure in lastErrno_.
    int Step(sqlite3_stmt* st) const;
    /// The system's error behind the latest failed call; 0 when none is known.
    int SystemError() const;
    std::vector<std::vector<std::string>> Query(const char* sql, bool classify) const;
    /// Checks the opened file is a sound profile; true when it is an empty database to set up.
    bool Validate();
    void Load();
    void SetUp();
    void Prepare();
    void Close(bool checkpoint);
    std::filesystem::path MoveAside();

    const Entry* Live(std::string_view key) const;
    /// The live entry for `key` (made when absent), listed as changed.
    Entry& Touch(std::string_view key);
    /// Steps a statement to completion and resets it; on failure keeps SQLite's message in stepError_.
    bool Run(sqlite3_stmt* st);
    bool WriteEntry(const EntryMap::value_type& node);
    /// One transaction with every pending change; false (rolled back) when it failed.
    bool WriteTransaction();
    /// Returns whether everything pending was written.
    bool WriteBack(std::chrono::steady_clock::time_point now);
    void Notify(bool written);

    std::filesystem::path folder_;
    std::filesystem::path file_;
    Clock clock_;
    OpenReport report_;
    ProfileLock lock_;
    // The file as SQLite opens it: through the folder's real path, so that the no-link rule it applies to
    // the whole path only bites on the file itself.
    std::filesystem::path sqliteFile_;

    sqlite3* db_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* erase_ = nullptr;
    sqlite3_stmt* eraseAll_ = nullptr;

    EntryMap entries_;
    // Node pointers stay valid across rehashing; the vector keeps its capacity between write-backs.
    std::vector<EntryMap::value_type*> dirty_;
    bool clearAll_ = false;
    std::chrono::steady_clock::time_point lastWriteBack_;
    std::optional<std::string> writeError_;
    std::string stepError_;
    bool stepNoSpace_ = false;
    mutable int lastErrno_ = 0;
    std::function<void(const WriteBackOutcome&)> listener_;
};

}  // namespace gorlanth
