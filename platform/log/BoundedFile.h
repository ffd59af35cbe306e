#pragma once

#include <cstdio>
#include <filesystem>
#include <string_view>

namespace gorlanth {

/// A file written line by line that stays bounded: past `maxBytes` it moves to "<path>.1" (replacing the
/// older one) and starts again, so the latest history survives a roll-over.
class BoundedFile {
  public:
    BoundedFile() = default;
    BoundedFile(const BoundedFile&) = delete;
    BoundedFile& operator=(const BoundedFile&) = delete;
    ~BoundedFile() { Close(); }

    /// Appends to `path` (its folder is made). False when it cannot be opened.
    bool Open(const std::filesystem::path& path, std::size_t maxBytes);
    void Close();
    bool IsOpen() const { return file_ != nullptr; }
    /// Writes `line` and a line feed; with `flush` it reaches the file at once.
    void WriteLine(std::string_view line, bool flush);
    /// Hands what is written so far to the file.
    void Flush() {
        if (file_) std::fflush(file_);
    }

  private:
    std::FILE* file_ = nullptr;
    std::filesystem::path path_;
    std::size_t bytes_ = 0;
    std::size_t maxBytes_ = 0;
};

}  // namespace gorlanth
