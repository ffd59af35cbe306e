// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace gorlanth {

/// One stored value: a 32-bit int, a 32-bit float or a string.
using PrefValue = std::variant<std::int32_t, float, std::string>;

/// How a write-back period of a store ended, for the files that share the profile's disk.
struct WriteBackOutcome {
    /// Nothing is left unwritten: the write-back succeeded, or there was nothing to write.
    bool written = true;
    /// The write-back failed for lack of space (a full disk, a quota, a file-size limit).
    bool noSpace = false;
};

/// The key-value preferences store that holds the player profile.
/// An absent key, or one written with another type, reads 0, 0.0 or "".
/// All calls come from the main thread.
class Preferences {
  public:
    virtual ~Preferences() = default;

    virtual std::int32_t GetInt(std::string_view key) const = 0;
    virtual float GetFloat(std::string_view key) const = 0;
    virtual std::string GetString(std::string_view key) const = 0;
    virtual void SetInt(std::string_view key, std::int32_t value) = 0;
    virtual void SetFloat(std::string_view key, float value) = 0;
    virtual void SetString(std::string_view key, std::string_view value) = 0;
    virtual bool HasKey(std::string_view key) const = 0;
    virtual void DeleteKey(std::string_view key) = 0;
    virtual void DeleteAll() = 0;

    /// Every key with its value, sorted by key (for state dumps).
    virtual std::map<std::string, PrefValue> Snapshot() const = 0;

    /// Called once per frame with the real (wall) time; a store that writes back in batches does it here.
    virtual void Tick() {}
    /// Writes every pending change to storage now (app paused, exit).
    virtual void Flush() {}
    /// The latest failed write-back, once; nullopt when none failed since the last call.
    virtual std::optional<std::string> TakeWriteError() { return std::nullopt; }
    /// A store that writes back in batches calls `listener` at the end of every write-back period (from
    /// Tick(), whether or not there was anything to write) and after every Flush(). Empty: no calls.
    // NOLINTNEXTLINE(performance-unnecessary-value-param): the stores that keep a listener move it in.
    virtual void SetWriteBackListener(std::function<void(const WriteBackOutcome&)> /*listener*/) {}
};

}  // namespace gorlanth
