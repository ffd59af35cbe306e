// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "core/PrefKeys.h"
#include "platform/analytics/Analytics.h"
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
inline std::int32_t AddToProfileInt(Preferences& prefs, IntKey key, std::int64_t delta) {
    std::int32_t v = AddClamped(Read(prefs, key), delta);
    Write(prefs, key, v);
    return v;
}

/// Adds 1 to the counter at `key` and logs one occurrence as the analytics event named after the counter.
inline void CountAndLog(Preferences& prefs, Analytics& analytics, IntKey key) {
    AddToProfileInt(prefs, key, 1);
    analytics.LogEvent(std::string(key.text), 1);
}

}  // namespace gorlanth
