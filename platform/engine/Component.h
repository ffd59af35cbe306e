// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/engine/Sequence.h"

namespace gorlanth {

class Engine;
class GameObject;
class ClassInfo;

/// Base of every component. Override only the callbacks you need: a callback that is not overridden is
/// called at most once and then never again.
class Component {
  public:
    Component() = default;
    /// Copies are made from templates: the copy starts unattached and with no schedules or sequences.
    Component(const Component&) {}
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    /// Once, when the component comes to life (for scene components: after the whole scene is assembled,
    /// in the order the components were added).
    virtual void OnCreate() {}
    /// Once, before the component's first frame or fixed step.
    virtual void OnFirstRun() {}
    /// Every frame, with the frame's game-time delta in seconds.
    virtual void OnFrame(float) { wantsFrame_ = false; }
    /// Every fixed step, with the step's length in game seconds.
    virtual void OnFixedStep(float) { wantsFixed_ = false; }
    /// When the app is paused (true) or resumed (false).
    virtual void OnPause(bool) {}
    /// Once, when the component or its object is destroyed. Its schedules and sequences are gone already.
    virtual void OnDestroy() {}

    /// The registered description of the component's class (name, fields, operations).
    virtual const ClassInfo& Class() const = 0;
    /// A copy for a template copy. Classes that can be copied override it (see `Copyable`).
    virtual std::unique_ptr<Component> Clone() const;

    GameObject& Object() const { return *object_; }
    bool IsAttached() const { return object_ != nullptr; }
    Engine& GetEngine() const;
    bool IsDestroyed() const { return destroyed_; }
    std::string_view ClassName() const;
    /// How a field that refers to this component appears in a state dump: its object's name.
    std::string ReferenceName() const;

    /// Calls `op` after `delay` game seconds, then every `interval` seconds when interval > 0. Scheduling a
    /// name again replaces the earlier schedule. The first call lands exactly at its delay.
    void Schedule(std::string name, std::function<void()> op, float delay, float interval = 0);
    template <class T>
    void Schedule(std::string name, void (T::*op)(), float delay, float interval = 0) {
        T* self = static_cast<T*>(this);
        Schedule(
            std::move(name), [self, op] { (self->*op)(); }, delay, interval);
    }
    /// Cancels every pending call scheduled under `name` on this component.
    void Cancel(std::string_view name);
    void CancelAll();
    bool IsScheduled(std::string_view name) const;

    /// Starts a timed sequence owned by this component: it runs at once up to its first wait, then is
    /// resumed between frames; it ends when the component is destroyed. `name` appears in error lines.
    void StartSequence(std::string name, Sequence sequence);
    /// Starts the sequence that `makeSequence()` returns and keeps the callable alive as long as the
    /// sequence runs: the way to run a lambda coroutine with captures, whose captures live in the lambda.
    template <class F>
    requires std::is_invocable_r_v<Sequence, F&>
    // NOLINTNEXTLINE(performance-unnecessary-value-param): the name is moved into the entry below.
    void StartSequence(std::string name, F makeSequence) {
        if (destroyed_) return;
        auto holder = std::make_shared<F>(std::move(makeSequence));
        StartKept(std::move(name), (*holder)(), holder);
    }

  private:
    void StartKept(std::string name, Sequence sequence, std::shared_ptr<void> keepAlive);
    friend class Engine;
    friend class GameObject;
    GameObject* object_ = nullptr;
    bool created_ = false;
    bool started_ = false;
    bool destroyed_ = false;
    bool wantsFrame_ = true;
    bool wantsFixed_ = true;
    /// When it joined the engine: the callbacks run in this order.
    std::uint64_t order_ = 0;
};

/// Gives a component class its registered description: `class Buff : public Registered<Buff>` with a
/// `static void Describe(ClassBuilder<Buff>&)`.
template <class T>
class Registered;

}  // namespace gorlanth
