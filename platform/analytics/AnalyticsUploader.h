// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/net/WebClient.h"
#include "platform/online/RequestPump.h"

namespace gorlanth {

/// Sends the events of the analytics queue file (the JSON lines Analytics writes) to the collector in
/// batches, one batch in flight at a time. Only whole lines go. What has been delivered is remembered in
/// "<queue>.upload" beside the queue (a file of the profile's kind: no link, no pipe, this user's alone),
/// written only after the collector accepted a batch; every event
/// carries an id (the queue's id and the event's place in the queue) that stays the same when a batch is
/// sent again, so the collector, which keeps ids, counts no event twice. A queue that rolled over to
/// "<queue>.1" is read to its end first. A batch that failed is kept as it was built and sent again after
/// a pause that doubles with each failure, up to a bound, and falls back after a success. Main thread
/// only.
class AnalyticsUploader {
  public:
    static constexpr std::size_t kMaxBatchEvents = 200;
    static constexpr std::size_t kMaxBatchBytes = 256 * 1024;
    /// Real seconds to wait after a first failed batch (doubling with each further failure up to
    /// kMaxRetrySeconds), and between looks at a queue with nothing new.
    static constexpr double kRetrySeconds = 5;
    static constexpr double kMaxRetrySeconds = 300;
    static constexpr double kIdleSeconds = 1;
    /// Real seconds from the first poll that events with no token for their player wait for the run's
    /// sign-in (when one is awaited), so that they go owned; past them, or once the sign-in has failed,
    /// they go without a token (the collector keeps them unowned).
    static constexpr double kSignInWaitSeconds = 15;

    AnalyticsUploader(WebClient& web, RequestPump& pump, std::filesystem::path queue, std::string address);
    ~AnalyticsUploader();
    AnalyticsUploader(const AnalyticsUploader&) = delete;
    AnalyticsUploader& operator=(const AnalyticsUploader&) = delete;

    /// Sends the next batch when none is under way and the retry pause is over; `realTime` in seconds.
    void Poll(double realTime);
    /// Runs before the queue is read: the writer hands over what it holds.
    void SetBeforeRead(std::function<void()> fn) { beforeRead_ = std::move(fn); }
    /// Where each batch takes the sign-in token of the player its events were recorded for ("" when there
    /// is none for that player), so the collector knows whose events they are; the player is "" for events
    /// recorded before the device knew any, which belong to whoever signs in. A batch holds the events of
    /// one player. Set only for a collector on the server that gave the tokens.
    void SetToken(std::function<std::string(const std::string& player)> token) { token_ = std::move(token); }
    /// Whether this run signs in to the services platform, whose token the events should wait for; off
    /// again when the sign-in has failed.
    void AwaitSignIn(bool on) { awaitSignIn_ = on; }
    /// Events the collector has accepted, over the queue's whole life.
    std::uint64_t Delivered() const { return state_.sequence; }
    bool Busy() const { return busy_; }
    /// Real seconds the next failure will wait.
    double RetryPause() const { return retryPause_; }

  private:
    struct State {
        std::string queueId;
        std::uint64_t inode = 0;   // the queue file being read
        std::uint64_t offset = 0;  // bytes of it delivered
        std::uint64_t sequence = 0;
    };
    struct Batch {
        std::string body;
        std::size_t events = 0;
        /// Whose events they are, as the lines say.
        std::string player;
        State after;
    };
    /// A batch ready to go: the request body, whose events it holds and the state once the collector has it.
    struct Prepared {
        std::string request;
        std::string player;
        State after;
    };
    void LoadState();
    void SaveState();
    /// The next whole lines to send, or an empty batch.
    Batch NextBatch();
    /// The queue file `inode` open for reading, or -1.
    int QueueFd(std::uint64_t inode);
    /// The collector's request for `batch`, its events numbered from the delivered count.
    std::string BuildRequest(const Batch& batch) const;
    void Send();

    WebClient& web_;
    RequestPump& pump_;
    std::filesystem::path queue_;
    std::filesystem::path stateFile_;
    /// The state file, open from the first load or save on; -1 before.
    int stateFd_ = -1;
    /// Its length as last read or written.
    std::size_t stateBytes_ = 0;
    /// It may not be used (a link, a pipe, another user's): nothing is written to it.
    bool stateRefused_ = false;
    static constexpr std::size_t kMaxStateBytes = 4096;
    /// The queue's id as a JSON text.
    std::string quotedQueue_;
    int queueFd_ = -1;
    std::uint64_t queueInode_ = 0;
    std::string address_;
    State state_;
    bool busy_ = false;
    /// Built and not yet accepted: sent again as it is.
    std::optional<Prepared> prepared_;
    double retryAt_ = 0;
    double retryPause_ = kRetrySeconds;
    double now_ = 0;
    /// The real time of the first poll, once there was one.
    std::optional<double> firstPoll_;
    bool awaitSignIn_ = false;
    std::function<void()> beforeRead_;
    std::function<std::string(const std::string&)> token_;
};

}  // namespace gorlanth
