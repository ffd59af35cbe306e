#pragma once

#include <coroutine>
#include <exception>
#include <functional>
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
/// Waits until `ready` returns true; polled once per frame. A lambda that captures anything with a destructor
/// must be named before `co_await WaitUntil(name)`: g++ 12 destroys a lambda (or any brace-built temporary)
/// written inside a co_await expression twice.
detail::WaitAwaiter WaitUntil(std::function<bool()> ready);

}  // namespace gorlanth
