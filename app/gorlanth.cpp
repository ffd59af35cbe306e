#include <sys/stat.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "content/Pictures.h"
#include "content/Sounds.h"
#include "platform/headless/HeadlessApp.h"
#include "platform/sdl/SdlBackEnd.h"
#include "platform/store/sqlite/SqlitePreferences.h"

int main(int argc, char** argv) {
    // Profile files, logs and dumps are the player's own.
    ::umask(077);
    gorlanth::HeadlessApp app(
        [](const std::filesystem::path& folder,
           std::string& notice) -> std::unique_ptr<gorlanth::Preferences> {
            auto prefs = std::make_unique<gorlanth::SqlitePreferences>(folder);
            if (prefs->Report().recovered) notice = prefs->Report().message;
            return prefs;
        },
        std::cout, std::cerr);
    gorlanth::sdl::ArtSource art;
    art.pictures = gorlanth::MakePicture;
    art.sounds = gorlanth::MakeSound;
    art.preparedSounds = {"music_main", "kill", "coin"};
    app.SetWindowOpener(gorlanth::sdl::MakeWindowOpener(art));
    app.SetCaptureMaker(gorlanth::sdl::MakeCaptureMaker(gorlanth::MakePicture));
    return app.Run(std::vector<std::string>(argv + 1, argv + argc));
}
