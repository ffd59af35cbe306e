// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/store/Preferences.h"

namespace gorlanth {

// Typed reads shared by the stores: an absent value (nullptr) or one of another type reads as the default.

inline std::int32_t IntOf(const PrefValue* value) {
    const auto* v = value ? std::get_if<std::int32_t>(value) : nullptr;
    return v ? *v : 0;
}

inline float FloatOf(const PrefValue* value) {
    const auto* v = value ? std::get_if<float>(value) : nullptr;
    return v ? *v : 0.0f;
}

inline std::string StringOf(const PrefValue* value) {
    const auto* v = value ? std::get_if<std::string>(value) : nullptr;
    return v ? *v : std::string();
}

/// Stores `text` in `value`, reusing the string's buffer when it already holds one.
inline void AssignString(PrefValue& value, std::string_view text) {
    if (auto* s = std::get_if<std::string>(&value)) {
        s->assign(text);
    } else {
        value.emplace<std::string>(text);
    }
}

}  // namespace gorlanth
