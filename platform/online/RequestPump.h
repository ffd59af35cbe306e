// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <vector>

#include "platform/net/WebRequest.h"

namespace gorlanth {

/// Hands finished web requests of the platform clients to their handlers. Poll runs on the main thread once
/// per frame, right after the web client's Poll, so every completion reaches the game there and nowhere
/// else.
class RequestPump {
  public:
    using Handler = std::function<void(const WebResponse&)>;

    /// Runs `handler` with the outcome of `request` at the first Poll that finds it finished.
    void Then(WebRequest request, Handler handler) {
        waiting_.push_back({std::move(request), std::move(handler)});
    }

    /// Runs `fn` at the next Poll: how a platform hands a completion that needs no request to the game.
    void Post(std::function<void()> fn) { posted_.push_back(std::move(fn)); }

    /// Runs the posted calls, then the handlers of the requests that have finished, in the order they were
    /// handed over.
    void Poll() {
        // Handlers may hand over new requests; those wait for a later poll.
        auto posted = std::move(posted_);
        posted_.clear();
        for (auto& fn : posted) fn();
        std::vector<Entry> ready;
        std::vector<Entry> still;
        for (auto& e : waiting_) (e.request.Done() ? ready : still).push_back(std::move(e));
        waiting_ = std::move(still);
        for (auto& e : ready) e.handler(e.request.Response());
    }

    std::size_t Waiting() const { return waiting_.size() + posted_.size(); }

  private:
    struct Entry {
        WebRequest request;
        Handler handler;
    };
    std::vector<Entry> waiting_;
    std::vector<std::function<void()>> posted_;
};

}  // namespace gorlanth
