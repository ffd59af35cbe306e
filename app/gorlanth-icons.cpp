// SPDX-License-Identifier: MIT
// Draws the program's icon with the game's own art into a hicolor icon tree, for the build.
#include <iostream>

#include "content/Pictures.h"
#include "platform/sdl/SdlBackEnd.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: gorlanth_icons FOLDER\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    try {
        for (const int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
            const std::string box = std::to_string(size) + "x" + std::to_string(size);
            const auto apps = folder / "hicolor" / box / "apps";
            std::filesystem::create_directories(apps);
            gorlanth::sdl::SavePng(gorlanth::MakePicture(gorlanth::Sprite{"app_icon", size, size}),
                                   apps / "gorlanth.png");
        }
    } catch (const std::exception& e) {
        std::cerr << "gorlanth_icons: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
