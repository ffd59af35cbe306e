// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include "platform/engine/Sequence.h"
#include "platform/net/WebResponse.h"

namespace gorlanth {

class WebClient;

/// A request under way, and what a timed sequence waits on: `WebResponse r = co_await web.Get(url);`.
/// Letting go of it does not stop the request (a write sent without waiting still arrives); Cancel does.
class WebRequest {
  public:
    struct State {
        std::uint64_t id = 0;
        bool done = false;
        WebResponse response;
        WebClient* client = nullptr;  // null once the client is gone
        /// When it times out, on the client's time source (see WebClient::SetTimeSource).
        double deadline = 0;
    };

    WebRequest() = default;
    explicit WebRequest(std::shared_ptr<State> state) : state_(std::move(state)) {}

    bool Done() const { return !state_ || state_->done; }
    /// The outcome once Done(); a connection error for an empty handle.
    const WebResponse& Response() const;
    /// Stops the request if it is still under way; it then ends as a connection error "Request cancelled".
    void Cancel();

    // Awaitable inside a Sequence: the sequence sleeps until the client's Poll has delivered the outcome.
    bool await_ready() const noexcept { return Done(); }
    void await_suspend(Sequence::Handle h) const;
    WebResponse await_resume() const { return Response(); }

  private:
    std::shared_ptr<State> state_;
};

}  // namespace gorlanth
