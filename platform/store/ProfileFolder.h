#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace gorlanth {

/// Looks up an environment variable; empty when it is not set.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

/// The environment of this process.
EnvLookup ProcessEnvironment();

/// The folder that holds the player profile: `explicitFolder` (the "--profile DIR" option) when given and
/// not empty, else $XDG_DATA_HOME/gorlanth when XDG_DATA_HOME is an absolute path, else
/// $HOME/.local/share/gorlanth. Throws PreferencesError when none of them is available.
std::filesystem::path ResolveProfileFolder(const std::optional<std::filesystem::path>& explicitFolder,
                                           const EnvLookup& env);

/// Makes `folder` and any missing parents with mode 0700; an existing folder keeps its mode.
/// Throws PreferencesError when it cannot be made or a file of that name is in the way.
void CreateProfileFolder(const std::filesystem::path& folder);

}  // namespace gorlanth
