// SPDX-License-Identifier: MIT
#include "platform/engine/Component.h"

#include <stdexcept>

#include "platform/engine/ClassInfo.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"

namespace gorlanth {

// Reached when a class does not override Clone. Engine::CopyOf catches this and throws again with
// the object's name, before the copy joins the tree.
std::unique_ptr<Component> Component::Clone() const {
    throw std::logic_error("component " + std::string(ClassName()) + " cannot be copied");
}

// Dereferences object_ unchecked, so the component must already be attached; the scheduling and
// sequence calls below depend on this too.
Engine& Component::GetEngine() const {
    return object_->GetEngine();
}

std::string_view Component::ClassName() const {
    return Class().Name();
}

std::string Component::ReferenceName() const {
    return object_ ? object_->Name() : std::string();
}

void Component::Schedule(std::string name, std::function<void()> op, float delay, float interval) {
    // Engine::Sweep cancels a component's calls before its OnDestroy runs, so one scheduled from
    // OnDestroy would outlive the component.
    if (destroyed_) return;
    Engine& e = GetEngine();
    e.GetScheduler().Schedule(this, std::move(name), std::move(op), e.GameTime(), delay, interval);
}

void Component::Cancel(std::string_view name) {
    GetEngine().GetScheduler().Cancel(this, name);
}

void Component::CancelAll() {
    GetEngine().GetScheduler().CancelAll(this);
}

bool Component::IsScheduled(std::string_view name) const {
    return GetEngine().GetScheduler().IsScheduled(this, name);
}

void Component::StartSequence(std::string name, Sequence sequence) {
    if (destroyed_) return;
    GetEngine().StartSequence(this, std::move(name), std::move(sequence));
}

// The StartSequence template has already checked destroyed_. keepAlive holds the callable whose
// captures the running coroutine still reads.
void Component::StartKept(std::string name, Sequence sequence, std::shared_ptr<void> keepAlive) {
    GetEngine().StartSequence(this, std::move(name), std::move(sequence), std::move(keepAlive));
}

}  // namespace gorlanth
