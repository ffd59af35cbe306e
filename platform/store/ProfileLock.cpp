#include "platform/store/ProfileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/store/PreferencesError.h"
#include "platform/store/ProfileLockedError.h"

namespace gorlanth {

ProfileLock::ProfileLock(const std::filesystem::path& folder) {
    const auto path = folder / "prefs.lock";
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        throw PreferencesError("cannot open lock file " + path.string() + ": " + std::strerror(errno));
    }
    // flock, not fcntl: its locks belong to the open file description, so a second open in this same
    // process conflicts too, and closing some other descriptor of the file does not drop the lock.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd_);
        fd_ = -1;
        if (error == EWOULDBLOCK) throw ProfileLockedError(folder);
        throw PreferencesError("cannot lock " + path.string() + ": " + std::strerror(error));
    }
    // Only after the lock is ours: a holder's file is not ours to change.
    ::fchmod(fd_, 0600);
}

ProfileLock::~ProfileLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace gorlanth
