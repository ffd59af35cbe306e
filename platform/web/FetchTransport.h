// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/net/WebTransport.h"

namespace gorlanth::web {

/// Web requests through the browser's fetch (emscripten's fetch API), under the same limits and ending
/// with the same kinds of outcome as the libcurl transport: a status of 400 or more is an HTTP error with
/// its status line, no answer, a time-out or a body over the limit a connection error. The browser calls
/// back between frames; what finished is handed over by Poll only.
class FetchTransport : public WebTransport {
  public:
    FetchTransport();
    ~FetchTransport() override;
    FetchTransport(const FetchTransport&) = delete;
    FetchTransport& operator=(const FetchTransport&) = delete;

    void Start(std::uint64_t id, const WebRequestInfo& info, const WebLimits& limits) override;
    void Cancel(std::uint64_t id) override;
    void Poll(const Finished& finished) override;
    /// The browser cannot be waited on: requests move on between frames only.
    void Wait(std::chrono::milliseconds /*limit*/) override {}

    /// What the browser's callbacks share with the transport; outlives it while requests are under way.
    struct Inbox;

  private:
    std::shared_ptr<Inbox> inbox_;
};

}  // namespace gorlanth::web
