// SPDX-License-Identifier: MIT
#include "platform/util/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace gorlanth {

namespace {

[[noreturn]] void Fail(int error) {
    throw std::runtime_error(std::strerror(error));
}

/// Writes every byte to `fd`; the errno of the first failure, or 0.
int WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

void WriteInPlace(const std::filesystem::path& file, std::string_view bytes) {
    // Not blocking on open: a pipe with no reader is an error, not a wait for ever.
    const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) Fail(errno);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    int error = WriteAll(fd, bytes);
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) Fail(error);
}

}  // namespace

void WriteWholeFile(const std::filesystem::path& file, std::string_view bytes) {
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) Fail(EISDIR);
        WriteInPlace(file, bytes);
        return;
    }
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path dir = file.parent_path().empty() ? "." : file.parent_path();
    std::filesystem::path temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        std::string name = ".";
        name += file.filename().string();
        name += '.';
        name += std::to_string(::getpid());
        name += '-';
        name += std::to_string(counter++);
        name += ".tmp";
        temporary = dir / name;
        // 0666 under the umask, as a file made by fopen would be.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0 && errno != EEXIST) Fail(errno);
    }
    if (fd < 0) Fail(EEXIST);
    int error = WriteAll(fd, bytes);
    // A disk that filled up may say so only when the data reaches it.
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temporary.c_str(), file.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        Fail(error);
    }
}

}  // namespace gorlanth
