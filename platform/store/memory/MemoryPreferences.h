// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <string>
#include <unordered_map>

#include "platform/store/KeyHash.h"
#include "platform/store/Preferences.h"

namespace gorlanth {

/// Preferences kept in memory only, for unit tests of game code and as the benchmark baseline.
/// Writing a key that already holds a value of the same type does not allocate (a string reuses its
/// buffer when it fits).
class MemoryPreferences final : public Preferences {
  public:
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

  private:
    const PrefValue* Find(std::string_view key) const;
    /// The slot for `key`, made (holding int 0) when absent.
    PrefValue& Slot(std::string_view key);

    std::unordered_map<std::string, PrefValue, KeyHash, std::equal_to<>> values_;
};

}  // namespace gorlanth
