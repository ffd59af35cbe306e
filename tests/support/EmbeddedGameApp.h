// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "app/GameApp.h"
#include "platform/online/embedded/EmbeddedSession.h"
#include "platform/store/sqlite/SqlitePreferences.h"

namespace gorlanth {

/// The game as the player's binary assembles it, in this process: the SQLite profile and the embedded
/// services server on loopback. `out` and `err` outlive the app.
inline std::unique_ptr<GameApp> MakeEmbeddedGameApp(std::ostream& out, std::ostream& err) {
    auto app = std::make_unique<GameApp>(
        [](const std::filesystem::path& folder, std::vector<std::string>&) -> std::unique_ptr<Preferences> {
            return std::make_unique<SqlitePreferences>(folder);
        },
        out, err);
    app->SetOnlineOpener(OpenEmbeddedSession);
    return app;
}

}  // namespace gorlanth
