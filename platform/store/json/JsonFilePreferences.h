// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/store/Preferences.h"
#include "platform/store/memory/MemoryPreferences.h"

namespace gorlanth {

/// The player profile as one JSON file, "prefs.json" in the profile folder, for a platform without SQLite
/// (the browser, where the folder lives in IndexedDB). Each key keeps its type:
/// {"prefs": {"KEY": {"type": "int"|"float"|"string", "value": ...}}}. Reads and writes go to memory;
/// changes reach the file from Tick() once kWriteBackInterval has passed since the last write-back, from
/// Flush() and from the destructor, each time the whole file replaced at once. A damaged file is moved
/// aside to "prefs.json.damaged-YYYYMMDD-HHMMSS" and a fresh profile started.
class JsonFilePreferences final : public Preferences {
  public:
    struct OpenReport {
        bool created = false;
        bool recovered = false;
        /// Why it was recovered, naming both files; empty when not recovered.
        std::string message;
    };
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr std::chrono::milliseconds kWriteBackInterval{250};
    static constexpr std::size_t kMaxFileBytes = 8u << 20;
    static constexpr const char* kFileName = "prefs.json";

    /// Opens or creates the profile in `folder` (which must exist). `written` is called after every
    /// successful write of the file (the browser copies the folder to its storage then).
    explicit JsonFilePreferences(const std::filesystem::path& folder, Clock clock = {},
                                 std::function<void()> written = {});
    ~JsonFilePreferences() override;
    JsonFilePreferences(const JsonFilePreferences&) = delete;
    JsonFilePreferences& operator=(const JsonFilePreferences&) = delete;

    std::int32_t GetInt(std::string_view key) const override { return values_.GetInt(key); }
    float GetFloat(std::string_view key) const override { return values_.GetFloat(key); }
    std::string GetString(std::string_view key) const override { return values_.GetString(key); }
    void SetInt(std::string_view key, std::int32_t value) override;
    void SetFloat(std::string_view key, float value) override;
    void SetString(std::string_view key, std::string_view value) override;
    bool HasKey(std::string_view key) const override { return values_.HasKey(key); }
    void DeleteKey(std::string_view key) override;
    void DeleteAll() override;
    std::map<std::string, PrefValue> Snapshot() const override { return values_.Snapshot(); }

    void Tick() override;
    void Flush() override;
    std::optional<std::string> TakeWriteError() override;
    void SetWriteBackListener(std::function<void(const WriteBackOutcome&)> listener) override {
        listener_ = std::move(listener);
    }
    bool HasPendingChanges() const { return dirty_; }
    const OpenReport& Report() const { return report_; }
    const std::filesystem::path& File() const { return file_; }

  private:
    void Load();
    void WriteBack();

    std::filesystem::path file_;
    Clock clock_;
    std::function<void()> written_;
    MemoryPreferences values_;
    OpenReport report_;
    bool dirty_ = false;
    std::chrono::steady_clock::time_point lastWrite_{};
    std::optional<std::string> writeError_;
    std::function<void(const WriteBackOutcome&)> listener_;
};

}  // namespace gorlanth
