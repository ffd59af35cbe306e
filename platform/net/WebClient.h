// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/WebRequest.h"
#include "platform/net/WebRequestInfo.h"
#include "platform/net/WebTransport.h"

namespace gorlanth {

/// The game's web requests. Requests start at once; their outcomes arrive in Poll, which the frame loop
/// calls once per frame before the engine's frame, so a sequence awaiting a request resumes in the frame
/// whose Poll delivered it. Main thread only; never blocks (except Settle, for tests and the virtual clock).
class WebClient {
  public:
    static constexpr const char* kNetworkOffError = "Cannot connect to destination host (network is off)";
    static constexpr const char* kCancelledError = "Request cancelled";
    static constexpr const char* kTimedOutError = "Request timeout";

    WebClient(std::unique_ptr<WebTransport> transport, WebLimits limits = {});
    WebClient(const WebClient&) = delete;
    WebClient& operator=(const WebClient&) = delete;
    /// Requests still under way end as cancelled; their transfers are dropped.
    ~WebClient();

    WebRequest Get(std::string url);
    /// POST of `fields` as application/x-www-form-urlencoded, in their order. Name the form before the
    /// co_await: g++ 12 cannot build a braced list inside a co_await expression.
    WebRequest Post(std::string url, const WebForm& fields);
    /// Any method, header lines and body.
    WebRequest Send(const WebRequestInfo& info);

    /// Moves transfers on and delivers finished ones. Call once per frame.
    void Poll();
    /// Blocks until nothing is under way or `limit` has passed, delivering outcomes as they come; returns
    /// whether everything finished. Not for a played game's frame loop.
    bool Settle(std::chrono::milliseconds limit);

    /// While off, every request (and every one under way) fails with a connection error, as without a
    /// network.
    void SetNetworkOff(bool off);
    bool NetworkOff() const { return networkOff_; }
    /// Ends every request under way at once with a time-out connection error (a run that can wait no
    /// longer).
    void TimeOutAll();
    /// The clock a request's time-out counts on when the transport's own (real seconds) is not the one
    /// that matters: a virtual clock. Send stamps each request with now() + the request time-out.
    void SetTimeSource(std::function<double()> now) { now_ = std::move(now); }
    /// Ends each request under way whose time-out, stamped at Send, is at or before `now` (seconds of the
    /// time source) with the time-out connection error; the others go on.
    void TimeOutOverdue(double now);

    std::size_t InFlight() const { return inFlight_.size(); }
    const WebLimits& Limits() const { return limits_; }
    void SetLimits(const WebLimits& limits) { limits_ = limits; }
    WebTransport& Transport() { return *transport_; }

    // Used by WebRequest.
    void Cancel(std::uint64_t id);

  private:
    void Finish(std::uint64_t id, WebResponse response);
    void FailLater(std::uint64_t id, std::string error);

    std::unique_ptr<WebTransport> transport_;
    WebLimits limits_;
    bool networkOff_ = false;
    std::function<double()> now_;
    std::uint64_t nextId_ = 1;
    std::map<std::uint64_t, std::shared_ptr<WebRequest::State>> inFlight_;
    /// Local failures (network off, cancelled), delivered by the next Poll like any outcome.
    std::vector<std::pair<std::uint64_t, std::string>> localFailures_;
};

}  // namespace gorlanth
