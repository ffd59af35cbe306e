// SPDX-License-Identifier: MIT
#include "server/ServerLogger.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <ctime>

#include "platform/util/Escape.h"

namespace gorlanth::server {

namespace {

/// More kinds than this in one window share one count: a flood of ever-different lines stays bounded too.
constexpr std::size_t kMaxKinds = 4096;
const std::string kOtherKinds = "\x01other";

std::string Grouped(std::size_t n) {
    std::string digits = std::to_string(n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits still to come are a multiple of three: 4211 has three
        // left after its first digit and gives 4,211, while the i > 0 test keeps 123 from starting
        // with one.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string UtcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

}  // namespace

std::string ServerLogger::Escape(std::string_view text) {
    return EscapeControls(text);
}

// A file that cannot be opened does not stop the logger: the reason is kept for FileProblem, and
// lines go to the sink or stderr alone. The writer thread is started last because it uses the
// queue's members at once.
ServerLogger::ServerLogger(Options options) : options_(std::move(options)) {
    if (!options_.file.empty() && !file_.Open(options_.file, options_.fileMaxBytes))
        fileProblem_ = options_.file.string() + ": " + file_.OpenError();
    if (!options_.sink) writer_ = std::thread([this] { WriteStderr(); });
}

bool ServerLogger::Reopen() {
    std::lock_guard lock(mutex_);
    if (options_.file.empty()) return true;
    // Closing and opening happen under the lock that Write takes, so no line falls between the
    // two. Clearing the old reason keeps an earlier failure from being reported after a success.
    file_.Close();
    fileProblem_.clear();
    if (file_.Open(options_.file, options_.fileMaxBytes)) return true;
    fileProblem_ = options_.file.string() + ": " + file_.OpenError();
    return false;
}

ServerLogger::~ServerLogger() {
    {
        std::lock_guard lock(mutex_);
        // The summaries have to go out before the file closes and before ending_ is set, so that
        // the writer still finds them in the queue.
        for (const auto& [key, kind] : kinds_) Summarise(kind);
        kinds_.clear();
        file_.Close();
    }
    if (writer_.joinable()) {
        {
            std::lock_guard lock(queueMutex_);
            // Set under the queue's lock, or the writer could test its wait condition just before
            // the change and then sleep through the wake-up.
            ending_ = true;
        }
        queueWake_.notify_all();
        writer_.join();
    }
}

void ServerLogger::ToStderr(const std::string& line) {
    std::string text = "gorlanth-services: " + line + "\n";
    {
        std::lock_guard lock(queueMutex_);
        // queued_ still includes the text the writer is busy with, as that is taken off after the
        // write. With the default 262144 bytes, a 100-byte line is dropped when 262100 are
        // waiting.
        if (queued_ + text.size() > options_.queuedBytes) {
            ++dropped_;
            return;
        }
        queued_ += text.size();
        queue_.push_back(std::move(text));
    }
    queueWake_.notify_one();
}

void ServerLogger::WriteStderr() {
    // A reader that has stopped for good is given this long to take what is left when the logger ends.
    constexpr int kLastWaitMs = 1000;
    constexpr int kPollMs = 100;
    std::unique_lock lock(queueMutex_);
    for (;;) {
        queueWake_.wait(lock, [this] { return ending_ || !queue_.empty() || dropped_ > 0; });
        if (queue_.empty() && dropped_ > 0) {
            // Said once the reader takes lines again, in the place where they were missed.
            std::string text = "gorlanth-services: log: " + Grouped(dropped_) +
                               (dropped_ == 1 ? " line was" : " lines were") +
                               " dropped: the standard error's reader did not take them\n";
            dropped_ = 0;
            queued_ += text.size();
            queue_.push_back(std::move(text));
        }
        if (queue_.empty()) {
            if (ending_) return;
            continue;
        }
        std::string text = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        // In pieces a pipe takes whole once it says it has room, so the write itself never waits, and the
        // logger's end is not held up for long by a reader that never comes back.
        std::size_t done = 0;
        int waitedMs = 0;
        bool failed = false;
        while (done < text.size() && !failed) {
            pollfd p{options_.stderrFd, POLLOUT, 0};
            const int ready = ::poll(&p, 1, kPollMs);
            if (ready < 0 && errno == EINTR) continue;
            if (ready == 0) {
                std::lock_guard again(queueMutex_);
                // Waits count once ending_ is set: ten polls of 100 ms without room reach the 1000
                // ms limit. Before that, a stalled reader is waited for without limit.
                failed = ending_ && (waitedMs += kPollMs) >= kLastWaitMs;
                continue;
            }
            if (ready < 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
                failed = true;
                continue;
            }
            // With a PIPE_BUF of 4096, as on Linux, a 10000-byte text goes out in pieces of at
            // most 4096, 4096 and 1808 bytes; done keeps the position after a partial write.
            const ssize_t n = ::write(options_.stderrFd, text.data() + done,
                                      std::min<std::size_t>(text.size() - done, PIPE_BUF));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) failed = true;
            if (n > 0) done += static_cast<std::size_t>(n);
        }
        lock.lock();
        queued_ -= std::min(queued_, text.size());
        if (failed && ending_) {
            // The reader is gone or stuck at the end: what is left cannot reach it.
            queue_.clear();
            queued_ = 0;
            dropped_ = 0;
            return;
        }
    }
}

std::string ServerLogger::WindowText() const {
    if (options_.windowSeconds == 60) return "in the last minute";
    const long seconds = std::lround(options_.windowSeconds);
    if (seconds <= 1) return "in the last second";
    return "in the last " + std::to_string(seconds) + " seconds";
}

// Called with mutex_ held, so a sink must not call back into this logger: the lock is not
// recursive. The file's copy gets a time stamp, the sink's line does not.
void ServerLogger::Emit(const std::string& escapedLine) {
    if (options_.sink)
        options_.sink(escapedLine);
    else
        ToStderr(escapedLine);
    if (file_.IsOpen()) file_.WriteLine(UtcStamp() + " " + escapedLine, true);
}

void ServerLogger::Summarise(const Kind& kind) {
    if (kind.suppressed == 0) return;
    Emit(kind.lastSuppressed + " ... " + Grouped(kind.suppressed) + " more " + WindowText());
}

// With five lines per window, eight lines of one key are five written and three counted; the
// summary then repeats the last counted text with "... 3 more in the last minute". It comes with
// the key's first line after the window, from Tick or from the destructor.
void ServerLogger::Write(const std::string& repeatKey, const std::string& line) {
    const std::string escaped = Escape(line);
    std::lock_guard lock(mutex_);
    const auto now = Clock::now();
    const auto window =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options_.windowSeconds));
    auto it = kinds_.find(repeatKey);
    if (it == kinds_.end()) {
        // Once 4096 kinds are held, a new key falls back to the shared one, and try_emplace hands
        // back that entry with its running counts if it is already there.
        const std::string& key = kinds_.size() < kMaxKinds ? repeatKey : kOtherKinds;
        it = kinds_.try_emplace(key, Kind{now, 0, 0, {}}).first;
    } else if (now - it->second.start >= window) {
        Summarise(it->second);
        it->second = Kind{now, 0, 0, {}};
    }
    Kind& kind = it->second;
    if (kind.written < options_.linesPerWindow) {
        ++kind.written;
        Emit(escaped);
    } else {
        ++kind.suppressed;
        kind.lastSuppressed = escaped;
    }
}

void ServerLogger::Tick() {
    std::lock_guard lock(mutex_);
    const auto now = Clock::now();
    const auto window =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options_.windowSeconds));
    for (auto it = kinds_.begin(); it != kinds_.end();) {
        if (now - it->second.start >= window) {
            Summarise(it->second);
            // Dropping ended kinds makes room under kMaxKinds again; erase returns the next
            // iterator, since the old one is no longer valid.
            it = kinds_.erase(it);
        } else {
            ++it;
        }
    }
    if (file_.IsOpen()) {
        file_.Flush();
        file_.TakeDropped();
        // Said where the operator looks first; the file itself may be what cannot take it.
        if (auto problem = file_.TakeProblem()) {
            const std::string line = "log " + options_.file.string() + " " + Escape(*problem);
            if (options_.sink)
                options_.sink(line);
            else
                ToStderr(line);
        }
    }
}

}  // namespace gorlanth::server
