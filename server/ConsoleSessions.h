// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "server/Storage.h"

namespace gorlanth::server {

/// The operator's console sessions, kept in the storage, so that every instance on one database knows
/// them: a session opened at one works at all, and signing out at one ends it everywhere. Only digests of
/// session ids are kept. The CSRF token of a session is derived from its id, which only the operator's
/// browser and the request itself hold, so any instance can check it and none stores it. Failed sign-ins
/// from one address are slowed down, wherever they were tried: after the n-th failure in a row the next
/// attempt waits 2^(n-1) seconds, at most 30.
class ConsoleSessions {
  public:
    /// The wall clock: the instances sharing a database share its times, so it must be one they agree on.
    using Clock = std::chrono::system_clock;
    /// A session unused this long has ended.
    static constexpr std::chrono::hours kIdle{12};
    static constexpr std::chrono::seconds kLongestWait{30};
    /// Addresses remembered for slowing down; past it the oldest is forgotten.
    static constexpr std::size_t kMaxClients = 10000;
    static constexpr std::size_t kMaxSessions = 1000;

    /// `storage` is not owned and outlives this.
    explicit ConsoleSessions(Storage& storage);

    struct Opened {
        /// The secret for the cookie.
        std::string id;
        /// How the history names the session ("console session 1a2b3c4d from 127.0.0.1").
        std::string label;
    };
    /// A session of the operator `account` ("" for the operator token), whose name leads its label.
    Opened Open(const std::string& client, const std::string& account = "");
    /// The label of the live session `id`, which counts as used now; nothing for an unknown or idle one.
    /// `account`, when given, is set to the operator it belongs to.
    std::optional<std::string> Find(const std::string& id, std::string* account = nullptr);
    void Close(const std::string& id);
    /// The CSRF token of session `id`.
    static std::string CsrfOf(const std::string& id);

    /// True when `token` is the operator token the storage holds; false while it holds none.
    bool IsOperatorToken(const std::string& token);

    /// A sign-in attempt from `client`: the seconds it must still wait, or 0 when it may try now, and then
    /// the attempt counts as a failure until SignInSucceeded.
    long StartSignIn(const std::string& client);
    /// The same per operator name, wherever the attempts come from.
    long StartSignInAs(const std::string& name) { return StartSignIn("operator:" + name); }
    void SignInSucceededAs(const std::string& name) { SignInSucceeded("operator:" + name); }
    void SignInSucceeded(const std::string& client);

    /// For tests: the clock the idle time and the waits are measured on.
    void SetClock(std::function<Clock::time_point()> now) { now_ = std::move(now); }
    /// Unix seconds on that clock: what the second factor's codes are counted in.
    std::int64_t NowSeconds() const { return NowMs() / 1000; }

  private:
    std::int64_t NowMs() const;

    Storage& storage_;
    std::function<Clock::time_point()> now_;
};

}  // namespace gorlanth::server
