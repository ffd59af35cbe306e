// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/util/Culture.h"
#include "platform/util/ManPage.h"
#include "platform/util/OptionTable.h"
#include "platform/window/WindowOptions.h"

namespace gorlanth {

/// The command line of the game.
struct GameOptions {
    bool headless = false;
    bool realtime = false;
    bool help = false;
    bool version = false;
    std::optional<std::filesystem::path> profile;
    std::optional<std::uint32_t> seed;
    std::optional<Culture> culture;
    std::optional<std::string> scene;
    std::optional<std::filesystem::path> script;
    std::optional<std::filesystem::path> dump;
    std::optional<std::string> systemLanguage;
    std::optional<std::filesystem::path> assets;
    /// The settings file (default: settings.json in the assets folder).
    std::optional<std::filesystem::path> settings;
    /// A PNG of the screen at the end of the run.
    std::optional<std::filesystem::path> screenshot;
    /// The font file (default: DejaVu Sans).
    std::optional<std::filesystem::path> font;

    /// Parses the arguments after the program name ("--name VALUE" or "--name=VALUE"). Throws
    /// std::invalid_argument with a message for the player for an unknown option, a missing or bad value.
    static GameOptions Parse(const std::vector<std::string>& args);
    /// The --help text.
    static std::string Usage();
    /// The options as the table that parses them holds them, and the man page made of them.
    static std::vector<OptionDoc> Docs();
    static ManPage Page();
    /// What the window and the screenshots take from the command line.
    WindowOptions Window() const { return WindowOptions{font}; }
};

}  // namespace gorlanth
