// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/store/Preferences.h"

namespace gorlanth {

/// A key of the player profile with the type of the value stored under it. `text` is the stored name.
/// Reads and writes go through `Read`, `Write` and `Has` below, so an int key cannot be read as text.
template <class T>
struct PrefKey {
    std::string_view text;
};

using IntKey = PrefKey<std::int32_t>;
using FloatKey = PrefKey<float>;
using TextKey = PrefKey<std::string>;

/// The value at `key`; an absent key, or one stored with another type, reads 0, 0.0 or "".
inline std::int32_t Read(const Preferences& prefs, IntKey key) {
    return prefs.GetInt(key.text);
}
inline float Read(const Preferences& prefs, FloatKey key) {
    return prefs.GetFloat(key.text);
}
inline std::string Read(const Preferences& prefs, TextKey key) {
    return prefs.GetString(key.text);
}

inline void Write(Preferences& prefs, IntKey key, std::int32_t value) {
    prefs.SetInt(key.text, value);
}
inline void Write(Preferences& prefs, FloatKey key, float value) {
    prefs.SetFloat(key.text, value);
}
inline void Write(Preferences& prefs, TextKey key, std::string_view value) {
    prefs.SetString(key.text, value);
}

/// Whether anything is stored at `key` (a value written as "" or 0 counts).
template <class T>
bool Has(const Preferences& prefs, PrefKey<T> key) {
    return prefs.HasKey(key.text);
}

}  // namespace gorlanth
