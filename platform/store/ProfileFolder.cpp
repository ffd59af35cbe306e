#include "platform/store/ProfileFolder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/store/PreferencesError.h"

namespace gorlanth {

EnvLookup ProcessEnvironment() {
    return [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (!value) return std::nullopt;
        return std::string(value);
    };
}

std::filesystem::path ResolveProfileFolder(const std::optional<std::filesystem::path>& explicitFolder,
                                           const EnvLookup& env) {
    if (explicitFolder && !explicitFolder->empty()) return *explicitFolder;
    // The XDG rules say a relative XDG_DATA_HOME is invalid and must be ignored.
    if (auto xdg = env("XDG_DATA_HOME"); xdg && !xdg->empty() && std::filesystem::path(*xdg).is_absolute()) {
        return std::filesystem::path(*xdg) / "gorlanth";
    }
    if (auto home = env("HOME"); home && !home->empty()) {
        return std::filesystem::path(*home) / ".local" / "share" / "gorlanth";
    }
    throw PreferencesError(
        "cannot find the profile folder: neither XDG_DATA_HOME nor HOME is set (use --profile DIR)");
}

void CreateProfileFolder(const std::filesystem::path& folder) {
    if (folder.empty()) throw PreferencesError("profile folder path is empty");
    std::filesystem::path current;
    for (const auto& part : folder) {
        current /= part;
        if (::mkdir(current.c_str(), 0700) == 0) {
            // The umask may have taken bits away; the folder must still be usable by its owner.
            ::chmod(current.c_str(), 0700);
            continue;
        }
        const int error = errno;
        struct stat st {};
        if (error == EEXIST && ::stat(current.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        if (error == EEXIST) {
            throw PreferencesError("cannot make profile folder " + folder.string() + ": " + current.string() +
                                   " is not a folder");
        }
        throw PreferencesError("cannot make profile folder " + folder.string() + ": " + current.string() +
                               ": " + std::strerror(error));
    }
}

}  // namespace gorlanth
