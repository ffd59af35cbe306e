// SPDX-License-Identifier: MIT
#include "platform/analytics/AnalyticsUploader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/log/DebugLog.h"
#include "platform/util/BoundedJson.h"
#include "platform/util/PrivateFile.h"

namespace gorlanth {

namespace {

/// The inode and size of the file at `p`; inode 0 when there is none.
std::pair<std::uint64_t, std::uint64_t> InodeAndSizeOf(const std::filesystem::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return {0, 0};
    return {static_cast<std::uint64_t>(st.st_ino), static_cast<std::uint64_t>(st.st_size)};
}

/// Opens a queue file as the game writes it: never through a link of either kind, and nothing but a regular
/// file (a pipe planted in its place would block the game on opening). -1 when it cannot be read.
int OpenQueue(const std::filesystem::path& file, std::uint64_t& inode) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    // One with another name is not the game's own queue, as for every file of the profile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink > 1) {
        ::close(fd);
        return -1;
    }
    inode = static_cast<std::uint64_t>(st.st_ino);
    return fd;
}

/// The size of the open file `fd`, 0 when it cannot be told.
std::uint64_t SizeOf(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

/// The player a queue line was recorded for, "" for none. The game writes each line with the JSON library's
/// key order (name, params, player), so a recorded player is the line's last member, after the params
/// object: `...},"player":"ID"}`. Inside a text every quote is escaped, so that pattern cannot come from a
/// name or a parameter.
std::string PlayerOfLine(std::string_view line) {
    constexpr std::string_view kKey = "},\"player\":\"";
    if (!line.ends_with("\"}")) return "";
    const auto at = line.rfind(kKey);
    if (at == std::string_view::npos) return "";
    const std::string_view id = line.substr(at + kKey.size(), line.size() - 2 - at - kKey.size());
    if (id.find_first_of("\"\\") != std::string_view::npos) return "";
    return std::string(id);
}

/// Whole lines of the open queue file `fd`, `size` bytes long, from `offset`, at most the batch limits and
/// only those of one player (`player`, the first line's); `consumed` says how many bytes they take.
std::string ReadLines(int fd, std::uint64_t size, std::uint64_t offset, std::size_t maxEvents,
                      std::size_t maxBytes, std::size_t& events, std::uint64_t& consumed,
                      std::string& player) {
    events = 0;
    consumed = 0;
    player.clear();
    std::string chunk;
    if (size > offset) {
        // One batch's worth, and room for the line that crosses its end.
        const std::size_t want = std::min<std::uint64_t>(size - offset, maxBytes + 64 * 1024);
        chunk.resize(want);
        const ssize_t got = ::pread(fd, chunk.data(), want, static_cast<off_t>(offset));
        chunk.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    }
    std::string out;
    std::size_t start = 0;
    while (events < maxEvents && out.size() < maxBytes) {
        const std::size_t end = chunk.find('\n', start);
        if (end == std::string::npos) break;  // a line still being written (no line feed yet) waits
        const std::string_view line(chunk.data() + start, end - start);
        const bool blank = line.find_first_not_of(" \t\r") == std::string_view::npos;
        if (!blank) {
            std::string whose = PlayerOfLine(line);
            // Another player's events go in a batch of their own, with that player's token.
            if (events > 0 && whose != player) break;
            player = std::move(whose);
        }
        consumed += line.size() + 1;
        start = end + 1;
        if (blank) continue;
        out += line;
        out += '\n';
        ++events;
    }
    return out;
}

}  // namespace

AnalyticsUploader::AnalyticsUploader(WebClient& web, RequestPump& pump, std::filesystem::path queue,
                                     std::string address)
    : web_(web),
      pump_(pump),
      queue_(std::move(queue)),
      stateFile_(queue_.string() + ".upload"),
      address_(std::move(address)) {
    LoadState();
}

AnalyticsUploader::~AnalyticsUploader() {
    if (stateFd_ >= 0) ::close(stateFd_);
    if (queueFd_ >= 0) ::close(queueFd_);
}

int AnalyticsUploader::QueueFd(std::uint64_t inode) {
    // Kept open while the queue is the same file: it is looked at every second.
    if (queueFd_ >= 0 && queueInode_ == inode) return queueFd_;
    if (queueFd_ >= 0) ::close(queueFd_);
    queueFd_ = OpenQueue(queue_, queueInode_);
    return queueFd_;
}

void AnalyticsUploader::LoadState() {
    // The state is opened once and rewritten in place: a new file and a rename per batch cost more than
    // the batch itself, and a link planted as a temporary name cannot be written through.
    const PrivateFile f = OpenPrivateFile(stateFile_, IfMissing::Skip);
    if (!f.problem.empty()) {
        DebugLog::Get().Warning("Analytics upload: " + stateFile_.string() + " is not used (" + f.problem +
                                "); sending the queue from its start");
        stateRefused_ = true;
    } else if (f.fd >= 0) {
        stateFd_ = f.fd;
        std::string text(kMaxStateBytes + 1, '\0');
        const ssize_t got = ::pread(stateFd_, text.data(), text.size(), 0);
        text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        stateBytes_ = text.size();
        if (!text.empty()) {
            try {
                if (text.size() > kMaxStateBytes) throw std::runtime_error("it is too long");
                nlohmann::json j = ParseBoundedJson(text);
                state_.queueId = j.at("queue").get<std::string>();
                state_.inode = j.at("inode").get<std::uint64_t>();
                state_.offset = j.at("offset").get<std::uint64_t>();
                state_.sequence = j.at("sequence").get<std::uint64_t>();
            } catch (const std::exception& e) {
                // Starting over could send events twice, so say so; the collector's event ids still hold.
                DebugLog::Get().Warning("Analytics upload: " + stateFile_.string() + " is unreadable (" +
                                        e.what() + "); sending the queue from its start");
                state_ = {};
            }
        }
    }
    if (state_.queueId.empty()) {
        std::random_device rd;
        std::ostringstream id;
        id << std::hex << rd() << rd() << rd() << rd();
        state_.queueId = id.str();
    }
    // The id never changes from here on, and every batch and every save writes it.
    quotedQueue_ =
        nlohmann::json(state_.queueId).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void AnalyticsUploader::SaveState() {
    if (stateRefused_) return;
    if (stateFd_ < 0) {
        const PrivateFile f = OpenPrivateFile(stateFile_, IfMissing::Create);
        if (f.fd < 0) {
            DebugLog::Get().Warning("Analytics upload: " + stateFile_.string() + " is not used (" +
                                    f.problem + ")");
            stateRefused_ = true;
            return;
        }
        stateFd_ = f.fd;
    }
    // Written after every batch: the object as the JSON library writes it (keys in order, no spaces).
    std::string text = "{\"inode\":" + std::to_string(state_.inode) +
                       ",\"offset\":" + std::to_string(state_.offset) + ",\"queue\":" + quotedQueue_ +
                       ",\"sequence\":" + std::to_string(state_.sequence) + "}";
    // Never shorter than what is there, so one write replaces all of it and no old tail is left behind:
    // spaces before the line feed are still the same JSON.
    if (text.size() + 1 < stateBytes_) text.append(stateBytes_ - text.size() - 1, ' ');
    text += '\n';
    const ssize_t put = ::pwrite(stateFd_, text.data(), text.size(), 0);
    if (put == static_cast<ssize_t>(text.size())) stateBytes_ = text.size();
}

AnalyticsUploader::Batch AnalyticsUploader::NextBatch() {
    Batch b;
    b.after = state_;
    // Looked at every second: the one look at the name tells both whether the queue rolled over and how
    // long it is now (the open file is that one when the inode is the same).
    const auto [current, size] = InodeAndSizeOf(queue_);
    if (current == 0) return b;
    std::uint64_t consumed = 0;
    if (state_.inode != 0 && state_.inode != current) {
        // The queue rolled over since the last batch: finish the old file first, if it is still there.
        const auto old = std::filesystem::path(queue_.string() + ".1");
        std::uint64_t oldInode = 0;
        if (const int fd = OpenQueue(old, oldInode); fd >= 0) {
            if (oldInode == state_.inode)
                b.body = ReadLines(fd, SizeOf(fd), state_.offset, kMaxBatchEvents, kMaxBatchBytes, b.events,
                                   consumed, b.player);
            ::close(fd);
            if (b.events > 0) {
                b.after.offset += consumed;
                b.after.sequence += b.events;
                return b;
            }
        }
        b.after.inode = current;
        b.after.offset = 0;
    }
    b.after.inode = current;
    if (const int fd = QueueFd(current); fd >= 0 && queueInode_ == current)
        b.body = ReadLines(fd, size, b.after.offset, kMaxBatchEvents, kMaxBatchBytes, b.events, consumed,
                           b.player);
    b.after.offset += consumed;
    b.after.sequence += b.events;
    return b;
}

void AnalyticsUploader::Poll(double realTime) {
    now_ = realTime;
    if (!firstPoll_) firstPoll_ = realTime;
    if (busy_ || realTime < retryAt_) return;
    if (!prepared_) {
        if (beforeRead_) beforeRead_();
        Batch batch = NextBatch();
        if (batch.events == 0) {
            retryAt_ = realTime + kIdleSeconds;
            // Blank lines or a new file: move past them without a request.
            if (batch.after.offset != state_.offset || batch.after.inode != state_.inode) {
                state_ = batch.after;
                SaveState();
            }
            return;
        }
        prepared_ = Prepared{BuildRequest(batch), batch.player, batch.after};
    }
    // Events of a player with no token yet wait a while for the run's sign-in: sent now they would stay
    // nobody's, and the payout checks would not count them.
    if (awaitSignIn_ && token_ && token_(prepared_->player).empty() &&
        realTime < *firstPoll_ + kSignInWaitSeconds) {
        retryAt_ = std::min(realTime + kIdleSeconds, *firstPoll_ + kSignInWaitSeconds);
        return;
    }
    Send();
}

std::string AnalyticsUploader::BuildRequest(const Batch& batch) const {
    // The body is the JSON object {"device": ..., "events": [{"id", "name", "params"}, ...]} as the JSON
    // library writes it (keys in order, no spaces), put together piece by piece: a batch goes every second
    // of play, and building the whole tree first only to write it out cost more than the request.
    const auto text = [](const nlohmann::json& v) {
        return v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    };
    std::string out = "{\"device\":" + quotedQueue_ + ",\"events\":[";
    bool first = true;
    // Each event's id is the queue's id and its place in the queue: the same when a batch goes again, so
    // the collector keeps it once.
    std::uint64_t seq = state_.sequence;
    std::size_t start = 0;
    while (start < batch.body.size()) {
        std::size_t end = batch.body.find('\n', start);
        const std::string_view line(batch.body.data() + start, end - start);
        start = end + 1;
        const std::string id = state_.queueId + ":" + std::to_string(seq++);
        const nlohmann::json e = ParseBoundedJson(line, false);
        const auto name = e.is_object() ? e.find("name") : e.end();
        if (!e.is_object() || name == e.end() || !name->is_string()) {
            DebugLog::Get().Warning("Analytics upload: skipped a line that is not an event: " +
                                    std::string(line.substr(0, 80)));
            continue;
        }
        if (!first) out += ',';
        first = false;
        out += "{\"id\":" + text(id) + ",\"name\":" + text(*name);
        if (const auto params = e.find("params"); params != e.end() && params->is_object())
            out += ",\"params\":" + text(*params);
        out += '}';
    }
    out += "]}";
    return out;
}

void AnalyticsUploader::Send() {
    busy_ = true;
    WebRequestInfo info;
    info.method = "POST";
    info.url = address_ + "/batch";
    info.headers.emplace_back("Content-Type: application/json");
    // The sign-in's token as it is now: a retry carries the newest one.
    if (const std::string token = token_ ? token_(prepared_->player) : ""; !token.empty())
        info.headers.push_back("Authorization: Bearer " + token);
    info.body = prepared_->request;
    pump_.Then(web_.Send(info), [this](const WebResponse& r) {
        busy_ = false;
        if (!r.Ok()) {
            // Kept as built; while the collector stays away each try waits twice as long as the last.
            retryAt_ = now_ + retryPause_;
            retryPause_ = std::min(retryPause_ * 2, kMaxRetrySeconds);
            return;
        }
        retryAt_ = 0;  // more may wait: the next poll looks at once
        retryPause_ = kRetrySeconds;
        state_ = prepared_->after;
        prepared_.reset();
        SaveState();
    });
}

}  // namespace gorlanth
