// SPDX-License-Identifier: MIT
#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

namespace gorlanth {

/// What a suspended sequence waits for.
struct SequenceWait {
    enum class Kind { None, GameTime, RealTime, NextFrame, EndOfFrame, Child, Condition };
    Kind kind = Kind::None;
    double until = 0;                 // GameTime / RealTime: the clock value at which it is ready
    long long frame = 0;              // NextFrame: the frame after which it is ready
    std::function<bool()> condition;  // Condition: polled once per frame
};

class Engine;
class Component;

namespace detail {
/// The id of the object `c` sits on (0 when unattached); defined where components are known.
std::uint64_t ObjectIdOf(const Component* c);
// Overloads rather than a type trait: a class is still incomplete inside its own definition, where
// member coroutines written in the class body are instantiated, and a trait would answer no.
inline const Component* AsComponent(const Component* c) {
    return c;
}
inline const Component* AsComponent(const void*) {
    return nullptr;
}
}  // namespace detail

/// A timed sequence written as a C++20 coroutine (`co_await WaitSeconds(1.5f)`). Move-only; the owner
/// (the engine's sequence runner, or the sequence awaiting it) is the only one that resumes it.
class [[nodiscard]] Sequence {
  public:
    struct promise_type {
        SequenceWait wait;
        std::exception_ptr error;
        std::coroutine_handle<promise_type> parent;
        std::coroutine_handle<promise_type> child;
        Engine* engine = nullptr;
        /// For a sequence that is a member of a component: that component and its object's id. The
        /// sequence ends when it goes, whoever runs it.
        const Component* member = nullptr;
        std::uint64_t memberObject = 0;

        promise_type() = default;
        /// Member coroutines (and free ones taking a component first) receive the object here.
        template <class Self, class... Args>
        explicit promise_type(Self& self, Args&&...) : member(detail::AsComponent(&self)) {
            if (member) memberObject = detail::ObjectIdOf(member);
        }

        Sequence get_return_object() { return Sequence(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                // A finished child hands control straight back to the sequence that awaited it.
                if (auto p = h.promise().parent) return p;
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    Sequence(Sequence&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            Reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence() { Reset(); }

    bool Valid() const { return static_cast<bool>(h_); }
    bool Done() const { return !h_ || h_.done(); }
    Handle GetHandle() const { return h_; }

    /// Awaiting a sequence runs it as a child: the parent goes on when the child ends; an exception of the
    /// child is raised in the parent.
    auto operator co_await() && noexcept {
        struct Awaiter {
            Handle child;
            bool await_ready() const noexcept { return !child || child.done(); }
            std::coroutine_handle<> await_suspend(Handle parent) noexcept {
                child.promise().parent = parent;
                child.promise().engine = parent.promise().engine;
                parent.promise().child = child;
                parent.promise().wait = {SequenceWait::Kind::Child, 0, 0, {}};
                return child;
            }
            void await_resume() {
                if (child) {
                    auto& pp = child.promise();
                    if (pp.parent) {
                        pp.parent.promise().child = {};
                        pp.parent.promise().wait = {};
                    }
                    if (pp.error) std::rethrow_exception(pp.error);
                }
            }
        };
        return Awaiter{h_};
    }

  private:
    explicit Sequence(Handle h) : h_(h) {}
    void Reset() {
        if (h_) h_.destroy();
        h_ = {};
    }
    Handle h_;
};

namespace detail {
struct WaitAwaiter {
    SequenceWait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h);
    void await_resume() const noexcept {}
};
}  // namespace detail

/// Waits `seconds` of game time (scaled, paused with the game).
detail::WaitAwaiter WaitSeconds(double seconds);
/// Waits `seconds` of real time.
detail::WaitAwaiter WaitRealSeconds(double seconds);
/// Waits until the end of the current frame (after every component's frame work).
detail::WaitAwaiter EndOfFrame();
/// Waits for the next frame.
detail::WaitAwaiter NextFrame();
/// Callables written inside a `co_await` expression must be trivially destructible: g++ 12 destroys such a
/// temporary twice, which is harmless only when its destructor does nothing. Capture pointers, references and
/// plain values; a callable kept in a named variable may hold anything.
template <class F>
concept SafeInCoAwait =
    std::is_lvalue_reference_v<F> || std::is_trivially_destructible_v<std::remove_cvref_t<F>>;

/// Waits until `ready` returns true; polled once per frame. A temporary callable must be trivially
/// destructible (see SafeInCoAwait); it is copied into the waiting sequence.
template <class F>
requires SafeInCoAwait<F&&> && std::is_invocable_r_v < bool, std::remove_cvref_t<F>
& > detail::WaitAwaiter WaitUntil(F&& ready) {
    return {{SequenceWait::Kind::Condition, 0, 0, std::function<bool()>(std::forward<F>(ready))}};
}

template <class Signature>
class SequenceCallback;

/// A callback handed to a sequence (`TestConnection(callback)`), safe to write inside `co_await`: it holds
/// only trivially copyable callables (pointers, references, plain values) in place, so it has no destructor
/// for g++ 12 to run twice.
template <class R, class... A>
class SequenceCallback<R(A...)> {
  public:
    static constexpr std::size_t kCapacity = 6 * sizeof(void*);

    SequenceCallback() = default;
    /// Only callables that capture pointers, references or plain values, at most kCapacity bytes of them.
    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, SequenceCallback> &&
             std::is_invocable_r_v<R, F&, A...> && std::is_trivially_copyable_v<F> &&
             std::is_trivially_destructible_v<F> && sizeof(F) <= kCapacity &&
             alignof(F) <= alignof(std::max_align_t)) SequenceCallback(F f) {  // converts like std::function
        ::new (static_cast<void*>(storage_)) F(f);
        call_ = [](void* s, A... a) -> R { return (*static_cast<F*>(s))(std::forward<A>(a)...); };
    }

    explicit operator bool() const { return call_ != nullptr; }
    R operator()(A... a) const { return call_(const_cast<unsigned char*>(storage_), std::forward<A>(a)...); }

  private:
    alignas(std::max_align_t) unsigned char storage_[kCapacity] = {};
    R (*call_)(void*, A...) = nullptr;
};

}  // namespace gorlanth
