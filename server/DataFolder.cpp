// SPDX-License-Identifier: MIT
#include "server/DataFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "platform/util/PrivateFile.h"
#include "platform/util/SmallFile.h"

namespace gorlanth::server {

namespace {

// Guards the server's data folder at file-system level: makes it private, reads files from it,
// locks it for one process, sets damaged files aside and stamps file versions. Checks that matter
// are made on an open descriptor, so what was examined is also what gets read, narrowed or locked.
// Reading goes either through OpenPrivateFile or, for files left with their own mode, through
// OpenShared, and both end in ReadToEnd. Refused builds the errors that begin with the path
// concerned, while a file that is simply absent is an empty result to a reader.
std::runtime_error Refused(const std::filesystem::path& file, const std::string& problem) {
    return std::runtime_error(file.string() + ": " + problem);
}

/// A descriptor of the existing regular file `file` of this user's, read-only and not narrowed; -1 when
/// there is none.
int OpenShared(const std::filesystem::path& file) {
    struct stat st {};
    // Looks before opening, so that a device or pipe is turned away without being opened. Only
    // ENOENT means "none"; any other failure throws, so an unreadable path is not mistaken for a
    // missing file.
    if (::lstat(file.c_str(), &st) != 0) {
        if (errno == ENOENT) return -1;
        throw Refused(file, std::string("it cannot be examined: ") + std::strerror(errno));
    }
    if (!S_ISREG(st.st_mode)) throw Refused(file, "it is " + FileKind(st.st_mode) + ", not a regular file");
    // The name may have changed hands since lstat: O_NOFOLLOW stops a link put there meanwhile,
    // and O_NONBLOCK keeps the open from hanging on a pipe.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ELOOP) throw Refused(file, "it is a symbolic link, not a regular file");
        throw Refused(file, std::string("it cannot be opened: ") + std::strerror(errno));
    }
    std::string problem;
    // Repeats the type check on the descriptor itself, because the lstat above described only the
    // name. The problem is collected rather than thrown, so that the descriptor is closed on one
    // path.
    if (::fstat(fd, &st) != 0)
        problem = std::string("it cannot be examined: ") + std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        problem = "it is " + FileKind(st.st_mode) + ", not a regular file";
    else if (st.st_uid != ::geteuid())
        problem = "it belongs to another user (uid " + std::to_string(st.st_uid) + ")";
    else if (st.st_nlink > 1)
        // As for the private files: a second name is a second place that sees and changes it.
        problem = "it has " + std::to_string(st.st_nlink) + " names (hard links); it must have only this one";
    if (!problem.empty()) {
        ::close(fd);
        throw Refused(file, problem);
    }
    return fd;
}

}  // namespace

void PrepareDataFolder(const std::filesystem::path& folder, bool followLink) {
    std::error_code ec;
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) {
        std::filesystem::create_directories(folder, ec);
        if (ec) throw Refused(folder, "the folder cannot be made: " + ec.message());
        ::chmod(folder.c_str(), 0700);
    }
    // Owner and mode are checked and changed through this descriptor, so they concern one and the
    // same folder even if the path is renamed meanwhile.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        // Saved first, as the lstat below may overwrite errno. A link refused by O_NOFOLLOW can
        // show up as ELOOP or ENOTDIR, so both lead to the message naming what is there.
        const int error = errno;
        if ((error == ELOOP || error == ENOTDIR) && ::lstat(folder.c_str(), &st) == 0)
            throw Refused(folder, "it is " + FileKind(st.st_mode) + ", not a folder");
        throw Refused(folder, std::string("the folder cannot be opened: ") + std::strerror(error));
    }
    std::string problem;
    // The order counts: the mode is touched only once the owner is known to be this user. A folder
    // of mode 0755 gives 0755 & 077 = 055 and is narrowed to 0700; one of 0700 gives 0 and is left
    // as it is.
    if (::fstat(fd, &st) != 0)
        problem = std::string("the folder cannot be examined: ") + std::strerror(errno);
    else if (st.st_uid != ::geteuid())
        problem = "the folder belongs to another user (uid " + std::to_string(st.st_uid) +
                  "); the server needs a folder of its own";
    else if ((st.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0)
        problem = std::string("the folder cannot be made private: ") + std::strerror(errno);
    ::close(fd);
    if (!problem.empty()) throw Refused(folder, problem);
}

std::optional<std::string> ReadDataFile(const std::filesystem::path& file, std::size_t maxBytes,
                                        bool ownerOnly) {
    int fd = -1;
    if (ownerOnly) {
        const PrivateFile f = OpenPrivateFile(file, IfMissing::Skip);
        if (f.missing) return std::nullopt;
        if (!f.problem.empty()) throw Refused(file, f.problem);
        fd = f.fd;
    } else {
        fd = OpenShared(file);
        if (fd < 0) return std::nullopt;
    }
    std::string text;
    const BoundedRead read = ReadToEnd(fd, maxBytes, text);
    ::close(fd);
    // The descriptor is already closed here, so neither throw leaks it; the cause comes from
    // read.error, since close may have changed errno.
    if (read.error != 0) throw Refused(file, std::string("it cannot be read: ") + std::strerror(read.error));
    if (read.tooLarge) throw Refused(file, "it is longer than " + std::to_string(maxBytes) + " bytes");
    return text;
}

void CheckDataFile(const std::filesystem::path& file) {
    const PrivateFile f = OpenPrivateFile(file, IfMissing::Skip);
    // Closing any descriptor of a file drops the fcntl locks this process holds on it, so run this
    // before a library that locks that way has the file open.
    if (f.fd >= 0) ::close(f.fd);
    if (!f.problem.empty()) throw Refused(file, f.problem);
}

FolderLock::FolderLock(const std::filesystem::path& folder) {
    const auto file = folder / "services.lock";
    // A file of the folder like the others: never through a link, never another user's.
    const PrivateFile f = OpenPrivateFile(file, IfMissing::Create);
    if (!f.problem.empty()) throw Refused(file, f.problem);
    // flock, not fcntl: its lock belongs to this descriptor, so a second server in this same process is
    // refused too, and closing another descriptor of the file does not drop it.
    if (::flock(f.fd, LOCK_EX | LOCK_NB) != 0) {
        // Kept before pread and close can change errno.
        const int error = errno;
        std::string holder;
        if (error == EWOULDBLOCK) {
            char text[32] = {};
            const ssize_t n = ::pread(f.fd, text, sizeof text - 1, 0);
            // Takes the leading digits only: "4711\n" gives "4711". An empty file or a failed read
            // leaves the holder empty, as when the other server has the lock but has not yet
            // written its number.
            for (ssize_t i = 0; i < n && text[i] >= '0' && text[i] <= '9'; ++i) holder += text[i];
        }
        ::close(f.fd);
        if (error != EWOULDBLOCK)
            throw Refused(file, std::string("it cannot be locked: ") + std::strerror(error));
        throw std::runtime_error(
            folder.string() + " is in use by another gorlanth-services (" +
            (holder.empty() ? std::string("a process starting just now") : "process " + holder) +
            "); one server keeps a SQLite data folder alone. To run several instances, give each its own "
            "--data "
            "folder and one PostgreSQL database (--database)");
    }
    // Stored only once the lock is held. A constructor that throws runs no destructor, which is
    // why the failure path above closes the descriptor itself.
    fd_ = f.fd;
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd_, 0) != 0 ||
        ::pwrite(fd_, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
        // The lock holds all the same; only the message of a second server would lack the number.
    }
}

// Closing the descriptor releases the lock. The file stays: were it removed, one server could hold
// the old inode while another locked a new one.
FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

namespace {

// Uses lstat so that a dangling link counts as taken too.
bool Taken(const std::filesystem::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
}

}  // namespace

std::filesystem::path KeepAside(const std::filesystem::path& file,
                                std::initializer_list<const char*> companions) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = file.string() + ".damaged-" + stamp;
    std::string target = base;
    // The file and its companions must share one free name, since rename silently replaces an
    // existing target. With a companion suffix "-wal", a leftover BASE-wal alone is enough to move
    // the whole set on to BASE-2.
    const auto anyTaken = [&](const std::string& t) {
        if (Taken(t)) return true;
        for (const char* suffix : companions)
            if (Taken(t + suffix)) return true;
        return false;
    };
    for (int n = 2; anyTaken(target); ++n) target = base + "-" + std::to_string(n);
    const auto move = [](const std::string& from, const std::string& to) {
        if (!Taken(from)) return;
        if (::rename(from.c_str(), to.c_str()) != 0)
            throw Refused(from, std::string("it cannot be moved aside: ") + std::strerror(errno));
    };
    // If a move throws, those already made are not undone, but the main file is still in its
    // place.
    for (const char* suffix : companions) move(file.string() + suffix, target + suffix);
    move(file.string(), target);
    return target;
}

FileStamp StampOf(const std::filesystem::path& file) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) return {};
    // Whole nanoseconds, so 1 s and 5 ns become 1000000005. The inode tells apart a file replaced
    // by rename even when time and size agree.
    return {static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec,
            static_cast<long long>(st.st_size), static_cast<long long>(st.st_ino)};
}

}  // namespace gorlanth::server
