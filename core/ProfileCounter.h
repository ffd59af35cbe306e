#pragma once

#include <cstdint>
#include <limits>
#include <string_view>

#include "platform/store/Preferences.h"

namespace gorlanth {

/// `a + b` held at the ends of the 32-bit range instead of wrapping (a balance or counter never turns
/// negative from an overflow).
inline std::int32_t AddClamped(std::int32_t a, std::int64_t b) {
    std::int64_t sum = static_cast<std::int64_t>(a) + b;
    if (sum > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (sum < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(sum);
}

/// Reads the int at `key`, adds `delta` (held at the range's ends) and writes the sum back.
inline std::int32_t AddToProfileInt(Preferences& prefs, std::string_view key, std::int64_t delta) {
    std::int32_t v = AddClamped(prefs.GetInt(key), delta);
    prefs.SetInt(key, v);
    return v;
}

}  // namespace gorlanth
