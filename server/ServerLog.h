#pragma once

#include <functional>
#include <string>

namespace gorlanth::server {

/// Where the server writes its log lines; called from the server's threads, so it must be safe there.
using ServerLog = std::function<void(const std::string& line)>;

}  // namespace gorlanth::server
