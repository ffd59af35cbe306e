// SPDX-License-Identifier: MIT
#include "support/FakeTransport.h"

namespace gorlanth {

// Records stay in sent_ and ending a request only clears its open flag; answers wait apart in
// ready_ from Finish until Poll, where Cancel can still withdraw them.
void FakeTransport::Start(std::uint64_t id, const WebRequestInfo& info, const WebLimits& limits) {
    sent_.push_back({id, info, limits, true});
}

void FakeTransport::Cancel(std::uint64_t id) {
    for (auto& s : sent_)
        if (s.id == id) s.open = false;
    std::erase_if(ready_, [id](const auto& r) { return r.first == id; });
}

void FakeTransport::Poll(const Finished& finished) {
    // Taken out before any callback runs, so a Finish made inside one queues for the next Poll and
    // leaves this loop's list alone.
    auto ready = std::move(ready_);
    ready_.clear();
    for (auto& [id, response] : ready) finished(id, std::move(response));
}

std::vector<const FakeTransport::Sent*> FakeTransport::Open() const {
    // These pointers lead into sent_, so a later Start can invalidate them.
    std::vector<const Sent*> open;
    for (const auto& s : sent_)
        if (s.open) open.push_back(&s);
    return open;
}

bool FakeTransport::Finish(std::uint64_t id, WebResponse response) {
    for (auto& s : sent_) {
        // A second Finish for an id is skipped here and returns false.
        if (s.id != id || !s.open) continue;
        s.open = false;
        ready_.emplace_back(id, std::move(response));
        return true;
    }
    return false;
}

bool FakeTransport::FinishUrl(const std::string& url, WebResponse response) {
    for (auto& s : sent_)
        if (s.open && s.info.url == url) return Finish(s.id, std::move(response));
    return false;
}

}  // namespace gorlanth
