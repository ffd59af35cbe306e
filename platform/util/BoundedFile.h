// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace gorlanth {

/// A file of whole lines that stays bounded: past `maxBytes` it moves to "<path>.1" (replacing the older
/// one) and starts again, so the latest history survives a roll-over. Lines wait in memory until Flush();
/// a write that fails half-way is taken back, so the file only ever holds whole lines, and a partial last
/// line left by a killed process is cut when the file is opened. The file is opened as OpenPrivateFile
/// does: never through a link, only a regular file of this user's, mode 0600.
class BoundedFile {
  public:
    /// How much may wait in memory (on hold, or while writes fail) before new lines are dropped.
    static constexpr std::size_t kMaxWaitingBytes = 256 << 10;
    /// Past this much waiting, a line is written at once even without `flush`: a fast run must not
    /// reach the bound between two flushes.
    static constexpr std::size_t kFlushAtBytes = 64 << 10;

    BoundedFile() = default;
    BoundedFile(const BoundedFile&) = delete;
    BoundedFile& operator=(const BoundedFile&) = delete;
    ~BoundedFile() { Close(); }

    /// Appends to `path` (its folder is made). False when it cannot be opened or may not be used; see
    /// OpenError().
    bool Open(const std::filesystem::path& path, std::size_t maxBytes);
    /// Writes what waits (unless on hold) and closes.
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    const std::filesystem::path& Path() const { return path_; }
    /// Why the last Open() failed ("it is a symbolic link", ...).
    const std::string& OpenError() const { return openError_; }
    /// The bytes of a partial last line that Open() cut.
    std::size_t CutOnOpen() const { return cutOnOpen_; }

    /// Adds `line` and a line feed to what waits; with `flush`, or once kFlushAtBytes wait, writes at once.
    /// False when the line was dropped: the file is closed, the line could never fit under the bound, or
    /// too much already waits.
    bool WriteLine(std::string_view line, bool flush);
    /// Writes every waiting line, unless on hold. What cannot be written waits for the next call.
    void Flush();
    /// On hold, lines wait in memory and nothing is written, so the file takes no more space.
    void Hold(bool on) { held_ = on; }
    bool Held() const { return held_; }
    /// True while some line waits to be written.
    bool Waiting() const { return !waiting_.empty(); }

    /// Lines dropped since the last call.
    std::size_t TakeDropped() { return std::exchange(dropped_, 0); }
    /// What went wrong since the last call ("could not be moved to ...", "could not be written: ..."),
    /// once for each spell of trouble; nullopt when nothing did.
    std::optional<std::string> TakeProblem() { return std::exchange(problem_, std::nullopt); }

  private:
    bool Reopen();
    bool Rotate();
    bool WriteAll(std::size_t from, std::size_t to);
    void CutPartialLine();
    void Report(std::string problem);

    int fd_ = -1;
    std::filesystem::path path_;
    std::size_t bytes_ = 0;
    std::size_t maxBytes_ = 0;
    std::string waiting_;
    bool held_ = false;
    bool rotateFailing_ = false;
    bool writeFailing_ = false;
    std::size_t dropped_ = 0;
    std::size_t cutOnOpen_ = 0;
    std::string openError_;
    std::optional<std::string> problem_;
};

}  // namespace gorlanth
