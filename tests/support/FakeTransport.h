// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/net/WebTransport.h"

namespace gorlanth {

/// A transport for unit tests: it keeps what was sent and finishes a request only when the test says so;
/// the outcome comes out of the client's next Poll, so timing is exact to the frame.
class FakeTransport : public WebTransport {
  public:
    struct Sent {
        std::uint64_t id;
        WebRequestInfo info;
        WebLimits limits;
        bool open = true;  // neither finished nor cancelled yet
    };

    void Start(std::uint64_t id, const WebRequestInfo& info, const WebLimits& limits) override;
    void Cancel(std::uint64_t id) override;
    void Poll(const Finished& finished) override;
    void Wait(std::chrono::milliseconds) override {}

    /// Every request handed over, in order (finished ones included).
    const std::vector<Sent>& Requests() const { return sent_; }
    /// The requests still open, oldest first.
    std::vector<const Sent*> Open() const;
    /// Finishes the request `id` with `response` (delivered by the next Poll). False if it is not open.
    bool Finish(std::uint64_t id, WebResponse response);
    /// Finishes the oldest open request whose address is `url`. False if there is none.
    bool FinishUrl(const std::string& url, WebResponse response);

  private:
    std::vector<Sent> sent_;
    std::vector<std::pair<std::uint64_t, WebResponse>> ready_;
};

}  // namespace gorlanth
