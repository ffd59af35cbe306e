// SPDX-License-Identifier: MIT
#include "platform/net/WebClient.h"

namespace gorlanth {

// Tracks each request as a State shared by the caller's handle and the client's inFlight_ map, and
// completes it by storing a response and setting done. Send registers the state, then starts a
// transfer or queues a local failure; Poll later passes both kinds of outcome to Finish, which
// takes the entry out of the map. The id links map, failure queue and transport, and Finish
// ignores an id the map no longer holds.
const WebResponse& WebRequest::Response() const {
    static const WebResponse empty = WebResponse::ConnectionFailure("No request");
    if (!state_ || !state_->done) return empty;
    return state_->response;
}

void WebRequest::Cancel() {
    if (state_ && !state_->done && state_->client) state_->client->Cancel(state_->id);
}

void WebRequest::await_suspend(Sequence::Handle h) const {
    // Set the wait here rather than build a WaitUntil inside the caller's co_await: g++ 12 destroys
    // temporaries made inside a co_await expression twice.
    std::shared_ptr<State> state = state_;
    h.promise().wait.kind = SequenceWait::Kind::Condition;
    // The lambda holds its own reference to the state, so done stays readable even if the awaited
    // handle is destroyed meanwhile.
    h.promise().wait.condition = [state] { return state->done; };
}

WebClient::WebClient(std::unique_ptr<WebTransport> transport, WebLimits limits)
    : transport_(std::move(transport)), limits_(limits) {}

WebClient::~WebClient() {
    for (auto& [id, state] : inFlight_) {
        transport_->Cancel(id);
        // A handle may outlive the client; with a null pointer here, its Cancel does nothing.
        state->client = nullptr;
        state->response = WebResponse::ConnectionFailure(kCancelledError);
        state->done = true;
    }
}

WebRequest WebClient::Get(std::string url) {
    WebRequestInfo info;
    info.url = std::move(url);
    return Send(info);
}

WebRequest WebClient::Post(std::string url, const WebForm& fields) {
    WebRequestInfo info;
    info.method = "POST";
    info.url = std::move(url);
    info.headers.emplace_back("Content-Type: application/x-www-form-urlencoded");
    info.body = EncodeForm(fields);
    return Send(info);
}

WebRequest WebClient::Send(const WebRequestInfo& info) {
    auto state = std::make_shared<WebRequest::State>();
    state->id = nextId_++;
    state->client = this;
    // With now_() at 12 and a time-out of 30 the deadline is 42. Without a time source it stays 0.
    if (now_) state->deadline = now_() + limits_.requestTimeout;
    inFlight_.emplace(state->id, state);
    if (networkOff_)
        FailLater(state->id, kNetworkOffError);
    else
        transport_->Start(state->id, info, limits_);
    return WebRequest(state);
}

void WebClient::Poll() {
    // Local failures first: they were decided before anything the transport finishes now.
    auto failures = std::move(localFailures_);
    localFailures_.clear();
    for (auto& [id, error] : failures) Finish(id, WebResponse::ConnectionFailure(std::move(error)));
    transport_->Poll([this](std::uint64_t id, WebResponse response) { Finish(id, std::move(response)); });
}

bool WebClient::Settle(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // Polling before the clock is checked lets even a limit of 0 deliver what is ready.
    Poll();
    while (!inFlight_.empty()) {
        auto now = std::chrono::steady_clock::now();
        if (now >= end) return false;
        // A queued local failure needs just another Poll, so there is no wait for it. Other waits
        // last 50 ms at most before the loop looks at the clock again.
        if (localFailures_.empty())
            transport_->Wait(std::min(std::chrono::duration_cast<std::chrono::milliseconds>(end - now),
                                      std::chrono::milliseconds(50)));
        Poll();
    }
    return true;
}

void WebClient::SetNetworkOff(bool off) {
    networkOff_ = off;
    if (!off) return;
    for (auto& [id, state] : inFlight_) {
        bool pending = false;
        for (auto& f : localFailures_) pending = pending || f.first == id;
        // The reason already queued is kept: a cancelled request still ends as cancelled.
        if (pending) continue;
        transport_->Cancel(id);
        FailLater(id, kNetworkOffError);
    }
}

void WebClient::TimeOutAll() {
    // Ids are copied first because Finish erases from the map being walked.
    std::vector<std::uint64_t> ids;
    for (auto& entry : inFlight_) ids.push_back(entry.first);
    // Requests with a queued local failure are in ids too; dropping the queue makes them end as
    // timed out.
    localFailures_.clear();
    for (std::uint64_t id : ids) {
        transport_->Cancel(id);
        Finish(id, WebResponse::ConnectionFailure(kTimedOutError));
    }
}

void WebClient::TimeOutOverdue(double now) {
    std::vector<std::uint64_t> ids;
    for (auto& [id, state] : inFlight_) {
        // One already failing here (network off, cancelled) ends as that at the next Poll.
        bool failing = false;
        for (auto& f : localFailures_) failing = failing || f.first == id;
        if (!failing && state->deadline <= now) ids.push_back(id);
    }
    for (std::uint64_t id : ids) {
        transport_->Cancel(id);
        Finish(id, WebResponse::ConnectionFailure(kTimedOutError));
    }
}

void WebClient::Cancel(std::uint64_t id) {
    auto it = inFlight_.find(id);
    if (it == inFlight_.end()) return;
    transport_->Cancel(id);
    FailLater(id, kCancelledError);
}

void WebClient::FailLater(std::uint64_t id, std::string error) {
    // One entry per id, the newest reason winning: cancelling a request that was failing for
    // network off reports the cancellation.
    std::erase_if(localFailures_, [id](const auto& f) { return f.first == id; });
    localFailures_.emplace_back(id, std::move(error));
}

void WebClient::Finish(std::uint64_t id, WebResponse response) {
    auto it = inFlight_.find(id);
    if (it == inFlight_.end()) return;
    // This copy keeps the state alive past the erase when the caller has let go of its handle.
    auto state = it->second;
    inFlight_.erase(it);
    state->response = std::move(response);
    state->done = true;
}

}  // namespace gorlanth
