// SPDX-License-Identifier: MIT
#include "platform/remoteconfig/ServicesPlatform.h"

#include <charconv>

namespace gorlanth {

// Reads typed values from the held configuration and gives the caller's fallback when a key is
// absent; a text comes back without JSON quotes, a number 5 as "5".
std::string ServicesPlatform::GetString(const std::string& key, const std::string& fallback) const {
    auto it = config_.find(key);
    if (it == config_.end()) return fallback;
    if (it->is_string()) return it->get<std::string>();
    return it->dump();
}

std::int64_t ServicesPlatform::GetInt(const std::string& key, std::int64_t fallback) const {
    auto it = config_.find(key);
    if (it == config_.end()) return fallback;
    if (it->is_number_integer()) return it->get<std::int64_t>();
    if (it->is_string()) {
        const std::string& s = it->get_ref<const std::string&>();
        std::int64_t v = 0;
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        // The whole text must be the number: "12" gives 12, while "12px" or a value beyond 64 bits
        // ends in the fallback.
        if (ec == std::errc() && end == s.data() + s.size()) return v;
    }
    return fallback;
}

}  // namespace gorlanth
