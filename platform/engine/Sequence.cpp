// SPDX-License-Identifier: MIT
#include "platform/engine/Sequence.h"

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"

namespace gorlanth {

namespace detail {
std::uint64_t ObjectIdOf(const Component* c) {
    return c && c->IsAttached() ? c->Object().Id() : 0;
}

void WaitAwaiter::await_suspend(Sequence::Handle h) {
    auto& p = h.promise();
    // A child sequence has its parent's engine from being awaited; one without an engine uses the
    // current one.
    Engine* e = p.engine ? p.engine : Engine::Current();
    // Up to here `until` is a duration. The clock cases turn the promise's copy into a deadline,
    // so the wait counts from the co_await, not from the call that built the awaiter: at game time
    // 10, WaitSeconds(1.5) stores 11.5.
    p.wait = wait;
    switch (wait.kind) {
        case SequenceWait::Kind::GameTime:
            p.wait.until = e->GameTime() + wait.until;
            break;
        case SequenceWait::Kind::RealTime:
            p.wait.until = e->RealTime() + wait.until;
            break;
        // With FrameCount() at 7 this stores 7 inside a frame and 6 between frames.
        case SequenceWait::Kind::NextFrame:
            // Ready in the next frame that runs: started between frames, that is the coming one.
            p.wait.frame = e->InFrame() ? e->FrameCount() : e->FrameCount() - 1;
            break;
        default:
            break;
    }
}
}  // namespace detail

detail::WaitAwaiter WaitSeconds(double seconds) {
    return {{SequenceWait::Kind::GameTime, seconds, 0, {}}};
}
detail::WaitAwaiter WaitRealSeconds(double seconds) {
    return {{SequenceWait::Kind::RealTime, seconds, 0, {}}};
}
detail::WaitAwaiter EndOfFrame() {
    return {{SequenceWait::Kind::EndOfFrame, 0, 0, {}}};
}
detail::WaitAwaiter NextFrame() {
    return {{SequenceWait::Kind::NextFrame, 0, 0, {}}};
}

}  // namespace gorlanth
