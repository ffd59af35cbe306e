// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <string>

namespace gorlanth::server {

/// Where the server writes its log lines; called from the server's threads, so it must be safe there.
using ServerLog = std::function<void(const std::string& line)>;

/// How the server's parts log: lines given the same `repeatKey` are one kind of line (a refused token from
/// one address, say), and a kind that repeats is summarised instead of written each time.
using KeyedLog = std::function<void(const std::string& repeatKey, const std::string& line)>;

}  // namespace gorlanth::server
