// SPDX-License-Identifier: MIT
#include "platform/util/BoundedFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "platform/util/PrivateFile.h"

namespace gorlanth {

bool BoundedFile::Open(const std::filesystem::path& path, std::size_t maxBytes) {
    Close();
    path_ = path;
    maxBytes_ = maxBytes;
    openError_.clear();
    cutOnOpen_ = 0;
    rotateFailing_ = writeFailing_ = false;
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    if (!Reopen()) return false;
    CutPartialLine();
    return true;
}

bool BoundedFile::Reopen() {
    const PrivateFile f = OpenPrivateFile(path_, IfMissing::Create, true);
    if (f.fd < 0) {
        openError_ = f.problem;
        return false;
    }
    fd_ = f.fd;
    struct stat st {};
    bytes_ = ::fstat(fd_, &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
    return true;
}

void BoundedFile::CutPartialLine() {
    if (bytes_ == 0) return;
    // Back from the end to the last line feed; whatever follows it is a line a killed process left half
    // written, and the next line would be glued to it.
    char buffer[4096];
    std::size_t end = bytes_;
    std::size_t keep = 0;
    bool found = false;
    while (end > 0 && !found) {
        const std::size_t n = std::min(end, sizeof buffer);
        const ssize_t got = ::pread(fd_, buffer, n, static_cast<off_t>(end - n));
        if (got != static_cast<ssize_t>(n)) return;  // unreadable: leave it as it is
        for (std::size_t i = n; i > 0; --i) {
            if (buffer[i - 1] == '\n') {
                keep = end - n + i;
                found = true;
                break;
            }
        }
        if (end == bytes_ && keep == bytes_) return;  // ends with a whole line
        end -= n;
    }
    if (::ftruncate(fd_, static_cast<off_t>(keep)) != 0) return;
    cutOnOpen_ = bytes_ - keep;
    bytes_ = keep;
}

void BoundedFile::Close() {
    if (fd_ >= 0) {
        Flush();
        ::close(fd_);
        fd_ = -1;
    }
    waiting_.clear();
    held_ = false;
}

bool BoundedFile::WriteLine(std::string_view line, bool flush) {
    if (fd_ < 0) return false;
    if (line.size() + 1 > maxBytes_ || waiting_.size() + line.size() + 1 > kMaxWaitingBytes) {
        ++dropped_;
        return false;
    }
    waiting_.append(line);
    waiting_.push_back('\n');
    if (flush || waiting_.size() >= kFlushAtBytes) Flush();
    return true;
}

void BoundedFile::Flush() {
    if (fd_ < 0 || held_ || waiting_.empty()) return;
    std::size_t done = 0;
    while (done < waiting_.size() && fd_ >= 0) {
        // The whole lines that still fit under the bound.
        std::size_t end = done;
        for (std::size_t next; end < waiting_.size(); end = next) {
            next = waiting_.find('\n', end) + 1;
            if (bytes_ + (next - done) > maxBytes_) break;
        }
        if (end == done) {
            if (bytes_ > 0 && Rotate()) continue;
            if (fd_ < 0) break;
            // It cannot move aside: keep appending rather than lose the history.
            end = waiting_.size();
        }
        if (!WriteAll(done, end)) break;
        done = end;
    }
    waiting_.erase(0, done);
}

bool BoundedFile::WriteAll(std::size_t from, std::size_t to) {
    const std::size_t start = bytes_;
    for (std::size_t at = from; at < to;) {
        const ssize_t n = ::write(fd_, waiting_.data() + at, to - at);
        if (n > 0) {
            at += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        const int error = n < 0 ? errno : ENOSPC;
        // Take back the part that got in: the file holds whole lines only, and the lines wait to be
        // written again.
        if (::ftruncate(fd_, static_cast<off_t>(start)) != 0) {
            // Even that failed: the partial line stays, but is cut at the next opening.
        }
        if (!writeFailing_) {
            writeFailing_ = true;
            Report(std::string("could not be written (") + std::strerror(error) +
                   "); its lines wait in memory");
        }
        return false;
    }
    bytes_ = start + (to - from);
    writeFailing_ = false;
    return true;
}

bool BoundedFile::Rotate() {
    const std::string older = path_.string() + ".1";
    if (::rename(path_.c_str(), older.c_str()) != 0) {
        const int error = errno;
        if (!rotateFailing_) {
            rotateFailing_ = true;
            Report("could not be moved to " + older + " (" + std::strerror(error) +
                   "); it keeps growing past its bound of " + std::to_string(maxBytes_) + " bytes");
        }
        return false;
    }
    rotateFailing_ = false;
    ::close(fd_);
    fd_ = -1;
    if (!Reopen()) {
        Report("could not be made again after moving it to " + older + ": " + openError_);
        return false;
    }
    return true;
}

void BoundedFile::Report(std::string problem) {
    if (!problem_) problem_ = std::move(problem);
}

}  // namespace gorlanth
