// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "platform/net/WebRequestInfo.h"
#include "platform/net/WebResponse.h"

namespace gorlanth {

/// What carries web requests for `WebClient`: libcurl in the game, a fake in unit tests. Main thread only;
/// nothing is delivered outside Poll.
class WebTransport {
  public:
    using Finished = std::function<void(std::uint64_t id, WebResponse response)>;

    virtual ~WebTransport() = default;
    /// Begins a transfer; its outcome comes out of a later Poll under `id`.
    virtual void Start(std::uint64_t id, const WebRequestInfo& info, const WebLimits& limits) = 0;
    /// Drops a transfer; nothing is delivered for it afterwards.
    virtual void Cancel(std::uint64_t id) = 0;
    /// Moves the transfers on without blocking and hands each finished one to `finished`.
    virtual void Poll(const Finished& finished) = 0;
    /// Blocks up to `limit` until a transfer may have moved on. For tests, benchmarks and the virtual-clock
    /// runner only: the frame loop of a played game never blocks.
    virtual void Wait(std::chrono::milliseconds limit) = 0;
};

}  // namespace gorlanth
