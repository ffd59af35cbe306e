// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace gorlanth {

/// Looks up an environment variable; empty when it is not set.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

/// The environment of this process.
EnvLookup ProcessEnvironment();

/// The folder that holds the player profile: `explicitFolder` (the "--profile DIR" option) when given and
/// not empty, else $XDG_DATA_HOME/gorlanth when XDG_DATA_HOME is an absolute path, else
/// $HOME/.local/share/gorlanth when HOME is an absolute path. Throws PreferencesError when neither is.
std::filesystem::path ResolveProfileFolder(const std::optional<std::filesystem::path>& explicitFolder,
                                           const EnvLookup& env);

/// Makes `folder` and any missing parents with mode 0700; an existing folder keeps its mode.
/// Throws PreferencesError when it cannot be made or a file of that name is in the way.
void CreateProfileFolder(const std::filesystem::path& folder);

/// Opens the existing folder `folder` (read-only, close-on-exec) and checks it belongs to this user.
/// With `followLink` false, a symbolic link in its place is refused. Throws PreferencesError naming
/// `what` and the folder otherwise. The caller closes the descriptor.
int OpenOwnFolder(const std::filesystem::path& folder, const char* what, bool followLink);

/// Narrows the open folder `fd` to mode 0700 when group or others may write in it, and adds one warning
/// naming `what` and `folder` to `warnings`. Throws PreferencesError when the narrowing fails.
void NarrowFolder(int fd, const std::filesystem::path& folder, const char* what,
                  std::vector<std::string>& warnings);

/// A folder inside the profile (the log's): made with mode 0700 when missing; an existing one must be a
/// folder of this user's, not a symbolic link, and is narrowed as NarrowFolder does. Throws
/// PreferencesError naming it otherwise.
void PrepareProfileSubfolder(const std::filesystem::path& folder, std::vector<std::string>& warnings);

}  // namespace gorlanth
