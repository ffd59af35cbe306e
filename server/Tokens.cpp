// SPDX-License-Identifier: MIT
#include "server/Tokens.h"

#include <fcntl.h>
#include <gnutls/crypto.h>
#include <gnutls/gnutls.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

#include "server/DataFolder.h"

namespace gorlanth::server {

namespace {
// Supplies random text, digests, a secret comparison and owner-only files. RandomHex and RandomId
// both draw their bytes through Random, and the hex results, digests included, are spelled by Hex.
// ReadOrMakeOwnerOnly tries ReadDataFile first and falls back to `make` and WriteOwnerOnly. No
// state is kept between calls.
std::string Hex(const unsigned char* data, std::size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

void Random(unsigned char* out, std::size_t n) {
    while (n > 0) {
        // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
        // moves on by what came and retries on EINTR.
        ssize_t got = getrandom(out, n, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error(std::string("no random bytes: ") + std::strerror(errno));
        }
        out += got;
        n -= static_cast<std::size_t>(got);
    }
}
}  // namespace

std::string RandomHex(std::size_t bytes) {
    std::vector<unsigned char> b(bytes);
    Random(b.data(), b.size());
    return Hex(b.data(), b.size());
}

std::string RandomId(std::size_t length) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::vector<unsigned char> b(length);
    Random(b.data(), b.size());
    std::string id;
    // 62 letters: drop the bias of the top values by mapping 0..247 only, redrawing the rest.
    for (std::size_t i = 0; id.size() < length;) {
        // Redrawn bytes can use up the buffer before the id is full; it is then filled afresh.
        if (i == b.size()) {
            Random(b.data(), b.size());
            i = 0;
        }
        unsigned char c = b[i++];
        // 248 is 4 * 62, so each letter stands for exactly four byte values: 61 gives '9', 62
        // gives 'A' again, and 250 is dropped.
        if (c < 248) id += alphabet[c % 62];
    }
    return id;
}

std::string Sha256Hex(const std::string& text) {
    unsigned char digest[32];
    if (gnutls_hash_fast(GNUTLS_DIG_SHA256, text.data(), text.size(), digest) != 0)
        throw std::runtime_error("SHA-256 failed");
    return Hex(digest, sizeof digest);
}

bool SameSecret(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    // Differences are gathered over the whole length with no early exit, so the time does not tell
    // where the first mismatch lies.
    for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

void WriteOwnerOnly(const std::filesystem::path& file, const std::string& text) {
    const std::filesystem::path temp = file.string() + ".tmp";
    ::unlink(temp.c_str());
    // With the old temporary file unlinked, O_EXCL insists on creating a new one. That matters
    // because the mode 0600 applies only to a file open() creates; an existing one would keep its
    // own mode.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error(temp.string() + ": " + std::strerror(errno));
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Saved first, since close() may overwrite errno.
            int e = errno;
            ::close(fd);
            throw std::runtime_error(temp.string() + ": " + std::strerror(e));
        }
        done += static_cast<std::size_t>(n);
    }
    // The data must reach the disk before the rename; otherwise a crash could leave the final name
    // pointing at incomplete contents.
    if (::fsync(fd) != 0 || ::close(fd) != 0)
        throw std::runtime_error(temp.string() + ": " + std::strerror(errno));
    if (::rename(temp.c_str(), file.c_str()) != 0)
        throw std::runtime_error(file.string() + ": " + std::strerror(errno));
}

std::string ReadOrMakeOwnerOnly(const std::filesystem::path& file, const std::function<std::string()>& make,
                                bool* narrowed) {
    struct stat st {};
    // Taken before the read, so it tells the mode the file was found with: 0644 & 077 is 044,
    // wide; 0600 gives 0. lstat looks at a link itself, which then is no regular file.
    const bool wide = ::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0;
    std::optional<std::string> text = ReadDataFile(file, kMaxOwnerOnlyBytes);
    if (!text) {
        text = make();
        WriteOwnerOnly(file, *text);
        return *text;
    }
    // Set to true but never cleared, so the caller has to start it at false.
    if (wide && narrowed) *narrowed = true;
    return *text;
}

}  // namespace gorlanth::server
