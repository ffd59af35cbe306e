// SPDX-License-Identifier: MIT
#pragma once

#include <span>
#include <string_view>

namespace gorlanth::server {

/// One file of the operator's console, built into the server.
struct ConsoleAsset {
    /// Where it is served ("/console", "/console/console.js").
    const char* path;
    const char* contentType;
    std::string_view body;
};

/// The console's page, style sheet and script (from server/console/).
std::span<const ConsoleAsset> ConsoleAssets();

}  // namespace gorlanth::server
