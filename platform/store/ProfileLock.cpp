// SPDX-License-Identifier: MIT
#include "platform/store/ProfileLock.h"

#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/store/PreferencesError.h"
#include "platform/store/ProfileFolder.h"
#include "platform/store/ProfileLockedError.h"

namespace gorlanth {

ProfileLock::ProfileLock(const std::filesystem::path& folder, std::vector<std::string>& warnings) {
    // The folder may be reached through a link (a profile moved to another disk); what counts is whose
    // folder it ends at.
    fd_ = OpenOwnFolder(folder, "profile folder", true);
    // flock, not fcntl: its locks belong to the open file description, so a second open in this same
    // process conflicts too, and closing some other descriptor does not drop the lock.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd_);
        fd_ = -1;
        if (error == EWOULDBLOCK) throw ProfileLockedError(folder);
        throw PreferencesError("cannot lock profile folder " + folder.string() + ": " + std::strerror(error));
    }
    // Only once the lock is ours: a holder's folder is not ours to change.
    try {
        NarrowFolder(fd_, folder, "profile folder", warnings);
    } catch (...) {
        ::close(fd_);
        fd_ = -1;
        throw;
    }
}

ProfileLock::~ProfileLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace gorlanth
