// SPDX-License-Identifier: MIT
#include "platform/util/PrivateFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/util/Text.h"

namespace gorlanth {

// Opens a file for one user's private use, or says in words why it will not. OpenPrivateFile looks
// at the name with lstat, opens it, then repeats the checks with fstat on the descriptor, because
// only the second look is bound to the file actually opened. Failures come back in
// PrivateFile::problem rather than as exceptions, with fd left at -1.
std::string FileKind(unsigned mode) {
    if (S_ISREG(mode)) return "a regular file";
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

namespace {

std::string NotRegular(unsigned mode) {
    return "it is " + FileKind(mode) + ", not a regular file";
}

}  // namespace

PrivateFile OpenPrivateFile(const std::filesystem::path& path, IfMissing ifMissing, bool append) {
    PrivateFile out;
    // Looked at before opening: opening a device or a pipe can itself do something (or wait for ever).
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            out.problem = std::string("it cannot be examined: ") + std::strerror(errno);
            return out;
        }
        // With IfMissing::Create a missing name falls through to the open below, which makes the
        // file.
        if (ifMissing == IfMissing::Skip) {
            out.missing = true;
            return out;
        }
    } else if (!S_ISREG(st.st_mode)) {
        out.problem = NotRegular(st.st_mode);
        return out;
    }

    // These flags cover a name replaced after lstat: O_NOFOLLOW makes open fail on a final
    // symbolic link, and O_NONBLOCK keeps it from waiting on a pipe.
    int flags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    if (ifMissing == IfMissing::Create) flags |= O_CREAT;
    if (append) flags |= O_APPEND;
    const int fd = ::open(path.c_str(), flags, 0600);
    if (fd < 0) {
        const int error = errno;
        if (error == ELOOP) {
            out.problem = NotRegular(S_IFLNK);
        } else if (error == ENOENT && ifMissing == IfMissing::Skip) {
            // The file was there for lstat but gone by the time of open, which counts as missing
            // all the same.
            out.missing = true;
        } else {
            out.problem = std::string("it cannot be opened: ") + std::strerror(error);
        }
        return out;
    }
    // Checked again on what was opened: the name may have changed hands since the look above.
    std::string problem;
    // The order matters: fchmod stands in the last condition, so a file that fails the type, owner
    // or link test keeps its mode. An owned file of mode 0644 is narrowed and passes.
    if (::fstat(fd, &st) != 0) {
        problem = std::string("it cannot be examined: ") + std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        problem = NotRegular(st.st_mode);
    } else if (st.st_uid != ::geteuid()) {
        problem = "it belongs to another user (uid " + std::to_string(st.st_uid) + ")";
    } else if (st.st_nlink > 1) {
        // Another name means another place that sees every write, perhaps another profile.
        problem = "it has " + std::to_string(st.st_nlink) + " names (hard links); it must have only this one";
    } else if ((st.st_mode & 07777) != 0600 && ::fchmod(fd, 0600) != 0) {
        problem = "it cannot be made private (mode " + Octal(st.st_mode) + "): " + std::strerror(errno);
    }
    // Every refusal after the open ends here, so the descriptor is closed in one place.
    if (!problem.empty()) {
        ::close(fd);
        out.problem = std::move(problem);
        return out;
    }
    out.fd = fd;
    return out;
}

}  // namespace gorlanth
