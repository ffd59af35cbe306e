// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace gorlanth {

/// Transparent string hash, so maps keyed by std::string can be searched with a std::string_view
/// without building a temporary string.
struct KeyHash {
    using is_transparent = void;

    std::size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
    std::size_t operator()(const std::string& key) const noexcept { return (*this)(std::string_view(key)); }
    std::size_t operator()(const char* key) const noexcept { return (*this)(std::string_view(key)); }
};

}  // namespace gorlanth
