// SPDX-License-Identifier: MIT
#include "platform/store/ProfileFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/store/PreferencesError.h"
#include "platform/util/PrivateFile.h"
#include "platform/util/Text.h"

namespace gorlanth {

namespace {

// Finds, creates and checks the folders a profile lives in, throwing PreferencesError with the
// cause when a step fails. ResolveProfileFolder only works out a path; the disk is first changed
// by CreateProfileFolder, which makes the path level by level. OpenOwnFolder then returns a
// descriptor whose type and owner were checked, and NarrowFolder changes the mode through that
// descriptor rather than through the path. PrepareProfileSubfolder runs these three in that order
// and closes the descriptor on success and on failure.
std::string Described(const char* name, const std::optional<std::string>& value) {
    if (!value) return std::string(name) + " is not set";
    if (value->empty()) return std::string(name) + " is empty";
    return std::string(name) + " is \"" + *value + "\"";
}

}  // namespace

EnvLookup ProcessEnvironment() {
    return [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (!value) return std::nullopt;
        // Copied at once, since a later change to the environment may invalidate the pointer
        // getenv returned.
        return std::string(value);
    };
}

std::filesystem::path ResolveProfileFolder(const std::optional<std::filesystem::path>& explicitFolder,
                                           const EnvLookup& env) {
    // Taken as given, even when relative; only the environment values must be absolute.
    if (explicitFolder && !explicitFolder->empty()) return *explicitFolder;
    // The XDG rules say a relative XDG_DATA_HOME is invalid and must be ignored. A relative HOME is no
    // better: the profile would follow the working folder.
    const auto usable = [](const std::optional<std::string>& v) {
        return v && !v->empty() && std::filesystem::path(*v).is_absolute();
    };
    // Both values are kept because the error below quotes them. With XDG_DATA_HOME "data" and HOME
    // "/home/u", the first is skipped as relative and the result is /home/u/.local/share/gorlanth.
    const auto xdg = env("XDG_DATA_HOME");
    if (usable(xdg)) return std::filesystem::path(*xdg) / "gorlanth";
    const auto home = env("HOME");
    if (usable(home)) return std::filesystem::path(*home) / ".local" / "share" / "gorlanth";
    throw PreferencesError(
        "cannot find the profile folder: neither XDG_DATA_HOME nor HOME is an absolute path (" +
        Described("XDG_DATA_HOME", xdg) + ", " + Described("HOME", home) + "); use --profile DIR");
}

void CreateProfileFolder(const std::filesystem::path& folder) {
    if (folder.empty()) throw PreferencesError("profile folder path is empty");
    std::filesystem::path current;
    // Parents come first: "/a/b" tries "/", "/a" and "/a/b" in turn, and levels that already exist
    // report EEXIST.
    for (const auto& part : folder) {
        current /= part;
        if (::mkdir(current.c_str(), 0700) == 0) {
            // The umask may have taken bits away; the folder must still be usable by its owner.
            ::chmod(current.c_str(), 0700);
            continue;
        }
        // Saved before stat, which may overwrite errno.
        const int error = errno;
        struct stat st {};
        // stat follows links, so a link to a folder is accepted as an existing level.
        if (error == EEXIST && ::stat(current.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        if (error == EEXIST) {
            throw PreferencesError("cannot make profile folder " + folder.string() + ": " + current.string() +
                                   " is not a folder");
        }
        throw PreferencesError("cannot make profile folder " + folder.string() + ": " + current.string() +
                               ": " + std::strerror(error));
    }
}

int OpenOwnFolder(const std::filesystem::path& folder, const char* what, bool followLink) {
    const std::string name = std::string(what) + " " + folder.string();
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        const int error = errno;
        struct stat st {};
        // lstat describes the entry itself, so a refused link is reported as a link and not as its
        // target.
        if ((error == ELOOP || error == ENOTDIR) && ::lstat(folder.c_str(), &st) == 0)
            throw PreferencesError("cannot use " + name + ": it is " + FileKind(st.st_mode) +
                                   ", not a folder");
        throw PreferencesError("cannot open " + name + ": " + std::strerror(error));
    }
    struct stat st {};
    // Asks the descriptor, so the owner checked is that of the folder really opened, even if the
    // path has been replaced since.
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        throw PreferencesError("cannot examine " + name + ": " + std::strerror(error));
    }
    if (st.st_uid != ::geteuid()) {
        ::close(fd);
        throw PreferencesError("cannot use " + name + ": it belongs to another user (uid " +
                               std::to_string(st.st_uid) + "); the profile needs a folder of your own");
    }
    return fd;
}

void NarrowFolder(int fd, const std::filesystem::path& folder, const char* what,
                  std::vector<std::string>& warnings) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        throw PreferencesError("cannot examine " + std::string(what) + " " + folder.string() + ": " +
                               std::strerror(errno));
    }
    // Only write bits matter: 0755 is left alone, while 0775 has the group write bit and is
    // narrowed.
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) == 0) return;
    if (::fchmod(fd, 0700) != 0) {
        throw PreferencesError("cannot make " + std::string(what) + " " + folder.string() +
                               " private (mode " + Octal(st.st_mode) +
                               ", writable by others): " + std::strerror(errno));
    }
    // st was filled before fchmod, so the warning shows the old mode.
    warnings.push_back("The " + std::string(what) + " " + folder.string() +
                       " was writable by group or others (mode " + Octal(st.st_mode) +
                       "); narrowed it to 0700");
}

void PrepareProfileSubfolder(const std::filesystem::path& folder, std::vector<std::string>& warnings) {
    CreateProfileFolder(folder);
    // CreateProfileFolder lets a link to a folder pass; false makes the open refuse it here.
    const int fd = OpenOwnFolder(folder, "profile folder", false);
    try {
        NarrowFolder(fd, folder, "profile folder", warnings);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
}

}  // namespace gorlanth
