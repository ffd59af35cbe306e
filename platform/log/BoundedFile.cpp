/*
 * Keeps a running byte count, begun from the file's size on opening, and compares it with the
 * limit before each write, so that a roll-over falls between lines and not within one.
 */
#include "platform/log/BoundedFile.h"

#include <system_error>

namespace gorlanth {

bool BoundedFile::Open(const std::filesystem::path& path, std::size_t maxBytes) {
    Close();
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    file_ = std::fopen(path.c_str(), "a");
    if (!file_) return false;
    path_ = path;
    maxBytes_ = maxBytes;
    bytes_ = static_cast<std::size_t>(std::filesystem::file_size(path, ec));
    if (ec) bytes_ = 0;
    return true;
}

void BoundedFile::Close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

void BoundedFile::WriteLine(std::string_view line, bool flush) {
    if (!file_) return;
    // An empty file takes a line of any length. With a limit of 100 and 95 bytes written, a 5-byte
    // line needs 6 and rolls over.
    if (bytes_ > 0 && bytes_ + line.size() + 1 > maxBytes_) {
        std::fclose(file_);
        std::error_code ec;
        std::filesystem::rename(path_, path_.string() + ".1", ec);
        file_ = std::fopen(path_.c_str(), "w");
        bytes_ = 0;
        if (!file_) return;
    }
    std::fwrite(line.data(), 1, line.size(), file_);
    std::fputc('\n', file_);
    bytes_ += line.size() + 1;
    if (flush) std::fflush(file_);
}

}  // namespace gorlanth
