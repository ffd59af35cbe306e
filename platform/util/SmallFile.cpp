// SPDX-License-Identifier: MIT
#include "platform/util/SmallFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/util/PrivateFile.h"

namespace gorlanth {

namespace {

// Reads whole files, descriptors and streams into a string under a size limit. ReadSmallFile opens
// and checks the file, then leaves the reading to ReadToEnd, which reports through BoundedRead so
// that the descriptor can be closed before anything is thrown. ReadBounded does the same for a
// stream, but throws directly.
std::string TooLarge(std::size_t maxBytes) {
    return "it is larger than " + std::to_string(maxBytes) + " bytes";
}

}  // namespace

std::string ReadSmallFile(const std::filesystem::path& file, std::size_t maxBytes, bool ownerOnly) {
    // Not blocking on open: a named pipe with no writer would wait for ever.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) throw std::runtime_error(std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // Kept because close may overwrite errno.
        const int error = errno;
        ::close(fd);
        throw std::runtime_error(std::strerror(error));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw std::runtime_error("it is " + FileKind(st.st_mode) + ", not a regular file");
    }
    // Looked at on what was opened, so the name cannot change hands in between.
    if (ownerOnly && (st.st_mode & 077) != 0) {
        ::close(fd);
        throw std::runtime_error("others may read it; make it readable by its owner only (chmod 600)");
    }
    std::string text;
    const BoundedRead read = ReadToEnd(fd, maxBytes, text);
    ::close(fd);
    if (read.error != 0) throw std::runtime_error(std::strerror(read.error));
    if (read.tooLarge) throw std::runtime_error(TooLarge(maxBytes));
    return text;
}

// New bytes are added to what text already holds, and that content counts towards maxBytes.
BoundedRead ReadToEnd(int fd, std::size_t maxBytes, std::string& text) {
    char buffer[8192];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal interrupted the read before it got any data, so it is simply tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return {errno, false};
        if (n == 0) return {};
        // Tested before appending, so exactly maxBytes passes and text never grows past it. With a
        // limit of 4096, a first read of 5000 bytes leaves an empty text empty.
        if (text.size() + static_cast<std::size_t>(n) > maxBytes) return {0, true};
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

std::string ReadBounded(std::istream& in, std::size_t maxBytes) {
    std::string text;
    char buffer[8192];
    while (in) {
        in.read(buffer, sizeof buffer);
        // The last, short read sets the fail bit but still delivers bytes: 10000 bytes come as
        // 8192 and then 1808, so gcount decides how much to take.
        const auto n = static_cast<std::size_t>(in.gcount());
        if (text.size() + n > maxBytes) throw std::runtime_error(TooLarge(maxBytes));
        text.append(buffer, n);
    }
    // Reaching the end also sets the fail bit, so only bad() tells a real read error.
    if (in.bad()) throw std::runtime_error("it could not be read");
    return text;
}

}  // namespace gorlanth
