#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace gorlanth::server {

/// The operator's console sessions, in memory: a server restart signs every operator out. Only digests
/// of session ids are kept; the CSRF token of a session is derived from its id under a key of this
/// process, so it is not stored either. Failed sign-ins from one address are slowed down: after the n-th
/// failure in a row the next attempt waits 2^(n-1) seconds, at most 30.
class ConsoleSessions {
  public:
    using Clock = std::chrono::steady_clock;
    /// A session unused this long has ended.
    static constexpr std::chrono::hours kIdle{12};
    static constexpr std::chrono::seconds kLongestWait{30};
    /// Addresses remembered for slowing down; past it the oldest is forgotten.
    static constexpr std::size_t kMaxClients = 10000;
    static constexpr std::size_t kMaxSessions = 1000;

    ConsoleSessions();

    struct Opened {
        /// The secret for the cookie.
        std::string id;
        /// How the history names the session ("console session 1a2b3c4d from 127.0.0.1").
        std::string label;
    };
    Opened Open(const std::string& client);
    /// The label of the live session `id`, which counts as used now; nothing for an unknown or idle one.
    std::optional<std::string> Find(const std::string& id);
    void Close(const std::string& id);
    /// The CSRF token of session `id`.
    std::string CsrfOf(const std::string& id) const;

    /// Seconds `client` must still wait before trying to sign in; 0 when it may.
    long WaitBeforeSignIn(const std::string& client);
    void SignInFailed(const std::string& client);
    void SignInSucceeded(const std::string& client);

    /// For tests: the clock the idle time and the waits are measured on.
    void SetClock(std::function<Clock::time_point()> now) { now_ = std::move(now); }

  private:
    struct Session {
        std::string label;
        Clock::time_point lastUsed;
    };
    struct Failures {
        int count = 0;
        Clock::time_point until;
    };
    std::function<Clock::time_point()> now_;
    std::string csrfKey_;
    mutable std::mutex mutex_;
    std::map<std::string, Session> sessions_;
    std::map<std::string, Failures> failures_;
};

}  // namespace gorlanth::server
