// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <optional>

namespace gorlanth {

/// The folder of the program's data files: `fromProgram` (relative, "../share/gorlanth") beside the
/// folder the running program is in, so that an installed tree finds its data wherever it was moved;
/// else `buildTree` when the program runs from the build folder `buildFolder` it was built in. Nothing
/// when neither holds a settings.json.
std::optional<std::filesystem::path> ProgramDataFolder(const std::filesystem::path& fromProgram,
                                                       const std::filesystem::path& buildFolder,
                                                       const std::filesystem::path& buildTree);

/// The folder of the running program (/proc/self/exe); empty when it cannot be read.
std::filesystem::path ProgramFolder();

}  // namespace gorlanth
