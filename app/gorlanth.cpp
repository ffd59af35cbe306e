// SPDX-License-Identifier: MIT
#include <sys/stat.h>

#include <csignal>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/GameApp.h"
#include "content/Pictures.h"
#include "content/Sounds.h"
#include "platform/online/embedded/EmbeddedSession.h"
#include "platform/sdl/SdlBackEnd.h"
#include "platform/store/sqlite/SqlitePreferences.h"

int main(int argc, char** argv) {
    // Profile files, logs and dumps are the player's own.
    ::umask(077);
    // A file-size limit makes writes fail with EFBIG, which every writer handles like a full disk; the
    // signal would end the game before the profile could be saved or a word said.
    std::signal(SIGXFSZ, SIG_IGN);
    // A closed output (gorlanth | head) is a failed write to carry on from, not a death before the profile
    // is written back.
    std::signal(SIGPIPE, SIG_IGN);
    gorlanth::GameApp app(
        [](const std::filesystem::path& folder,
           std::vector<std::string>& notices) -> std::unique_ptr<gorlanth::Preferences> {
            auto prefs = std::make_unique<gorlanth::SqlitePreferences>(folder);
            const auto& report = prefs->Report();
            notices.insert(notices.end(), report.warnings.begin(), report.warnings.end());
            if (report.recovered) notices.push_back(report.message);
            return prefs;
        },
        std::cout, std::cerr);
    app.SetOnlineOpener(gorlanth::OpenEmbeddedSession);
    gorlanth::sdl::ArtSource art;
    art.pictures = gorlanth::MakePicture;
    art.sounds = gorlanth::MakeSound;
    art.preparedSounds = {"music_main", "kill", "coin"};
    app.SetWindowOpener(gorlanth::sdl::MakeWindowOpener(art));
    app.SetCaptureMaker(gorlanth::sdl::MakeCaptureMaker(gorlanth::MakePicture));
    return app.Run(std::vector<std::string>(argv + 1, argv + argc));
}
