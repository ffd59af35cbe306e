// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/sdl/SdlAudio.h"
#include "platform/sdl/SdlPainter.h"
#include "platform/window/GameWindow.h"

namespace gorlanth::sdl {

/// Where the back end gets the game's generated pictures and sounds.
struct ArtSource {
    Painter::PictureMaker pictures;
    SdlAudio::SoundMaker sounds;
    /// Clips to make at start-up (the music on a helper thread).
    std::vector<std::string> preparedSounds;
    /// Whether long sounds are made on a helper thread (a browser without threads makes them in turn).
    bool helperThreads = true;
};

/// DejaVu Sans as Debian's fonts-dejavu-core installs it.
inline constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

/// Opens the game window: portrait, resizable, high-DPI aware, the canvas scaled in with letterboxing,
/// vsync where offered. Minimising pauses the game and restoring resumes it.
WindowOpener MakeWindowOpener(const ArtSource& art);
/// Writes `picture` to `file` as a PNG; throws std::runtime_error saying why not.
void SavePng(const Bitmap& picture, const std::filesystem::path& file);
/// Screenshots drawn by the software renderer into an off-screen surface: no display needed.
CaptureMaker MakeCaptureMaker(const Painter::PictureMaker& pictures);

}  // namespace gorlanth::sdl
