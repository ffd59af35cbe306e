// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/Sequence.h"

namespace gorlanth {

/// How an operation of an online platform (services, cloud) ended.
enum class TaskStatus { Succeeded, Failed, Cancelled };

struct TaskOutcome {
    TaskStatus status = TaskStatus::Failed;
    /// Why it failed or was cancelled ("" on success).
    std::string error;

    bool Succeeded() const { return status == TaskStatus::Succeeded; }
    static TaskOutcome Success() { return {TaskStatus::Succeeded, ""}; }
    static TaskOutcome Failure(std::string why) { return {TaskStatus::Failed, std::move(why)}; }
};

/// An operation of an online platform under way. Handlers given to Then run once it ends, on the main thread
/// (the platforms complete only from the frame loop's poll). Awaitable in a timed sequence; a failed or
/// cancelled operation raises PlatformTaskError in the awaiting sequence.
class PlatformTask {
  public:
    struct State {
        bool done = false;
        TaskOutcome outcome;
        std::vector<std::function<void(const TaskOutcome&)>> handlers;
    };

    PlatformTask() : state_(std::make_shared<State>()) {}

    bool Done() const { return state_->done; }
    const TaskOutcome& Outcome() const { return state_->outcome; }
    /// Runs `handler` when the operation ends (at once when it has).
    void Then(std::function<void(const TaskOutcome&)> handler) const {
        if (state_->done)
            handler(state_->outcome);
        else
            state_->handlers.push_back(std::move(handler));
    }
    /// Ends the operation and runs its handlers. Later calls do nothing. For the platforms.
    void Complete(TaskOutcome outcome) const {
        if (state_->done) return;
        state_->done = true;
        state_->outcome = std::move(outcome);
        auto handlers = std::move(state_->handlers);
        state_->handlers.clear();
        for (auto& h : handlers) h(state_->outcome);
    }

    bool await_ready() const noexcept { return state_->done; }
    void await_suspend(Sequence::Handle h) const {
        // The wait is set here rather than through WaitUntil in the caller's co_await (see WebRequest).
        std::shared_ptr<State> state = state_;
        h.promise().wait.kind = SequenceWait::Kind::Condition;
        h.promise().wait.condition = [state] { return state->done; };
    }
    void await_resume() const;

  private:
    std::shared_ptr<State> state_;
};

/// A failed or cancelled platform operation, raised in the sequence that awaited it.
class PlatformTaskError : public std::runtime_error {
  public:
    PlatformTaskError(TaskOutcome outcome)
        : std::runtime_error(outcome.error.empty() ? "the operation failed" : outcome.error),
          outcome_(std::move(outcome)) {}
    const TaskOutcome& Outcome() const { return outcome_; }

  private:
    TaskOutcome outcome_;
};

inline void PlatformTask::await_resume() const {
    if (!state_->outcome.Succeeded()) throw PlatformTaskError(state_->outcome);
}

/// Handlers of a platform notification, each kept under an id until it is removed.
template <class... A>
class Notification {
  public:
    using Handler = std::function<void(A...)>;
    int Add(Handler h) {
        handlers_.emplace_back(++lastId_, std::move(h));
        return lastId_;
    }
    void Remove(int id) {
        std::erase_if(handlers_, [id](const auto& e) { return e.first == id; });
    }
    std::size_t Count() const { return handlers_.size(); }
    void Raise(A... args) const {
        // A copy: a handler may add or remove handlers.
        auto handlers = handlers_;
        for (auto& [id, h] : handlers) h(args...);
    }

  private:
    int lastId_ = 0;
    std::vector<std::pair<int, Handler>> handlers_;
};

}  // namespace gorlanth
