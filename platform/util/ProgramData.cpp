// SPDX-License-Identifier: MIT
#include "platform/util/ProgramData.h"

#include <system_error>

namespace gorlanth {

namespace {

// Finds the data folder by testing candidates for a settings.json, the installed place first and
// the build tree second. File system errors count as "not there" instead of throwing.
bool HoldsData(const std::filesystem::path& folder) {
    std::error_code ec;
    return std::filesystem::is_regular_file(folder / "settings.json", ec);
}

}  // namespace

std::filesystem::path ProgramFolder() {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : self.parent_path();
}

std::optional<std::filesystem::path> ProgramDataFolder(const std::filesystem::path& fromProgram,
                                                       const std::filesystem::path& buildFolder,
                                                       const std::filesystem::path& buildTree) {
    const auto folder = ProgramFolder();
    // Joined to an empty folder, fromProgram would be looked up from the working directory.
    if (folder.empty()) return std::nullopt;
    // "/opt/g/bin" with "../share/g" becomes "/opt/g/share/g", by text alone.
    const auto installed = (folder / fromProgram).lexically_normal();
    if (HoldsData(installed)) return installed;
    std::error_code ec;
    // equivalent compares the folders themselves, so another spelling or a symbolic link still
    // matches.
    if (std::filesystem::equivalent(folder, buildFolder, ec) && HoldsData(buildTree)) return buildTree;
    return std::nullopt;
}

}  // namespace gorlanth
