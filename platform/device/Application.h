// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <optional>

#include "platform/util/ProgramData.h"

namespace gorlanth {

/// The application's version text (decimal digits and dots), the build's, and its store identifier.
inline constexpr const char* kApplicationVersion = GORLANTH_VERSION;
inline constexpr const char* kApplicationId = "com.kelvarn.Gorlanth";

/// The game's data files (settings.json, Lang/): share/gorlanth beside the installed program's folder,
/// else the source tree's assets when the program runs from the folder it was built in.
inline std::optional<std::filesystem::path> GameDataFolder() {
    return ProgramDataFolder(GORLANTH_DATA_FROM_PROGRAM, GORLANTH_BUILD_FOLDER, GORLANTH_ASSETS_DIR);
}

}  // namespace gorlanth
