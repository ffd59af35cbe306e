// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "server/ConsoleSessions.h"
#include "server/HttpExchange.h"
#include "server/PayoutDesk.h"
#include "server/RemoteConfig.h"
#include "server/ServerLog.h"

namespace gorlanth::server {

/// The operator's console under /console: a static page, its style sheet and script, and the JSON
/// endpoints under /console/api/ that the script calls. Operators sign in with their name, password and,
/// for those who may move money or change settings, a code of their second factor; a fresh install with
/// no account yet takes the operator token. The session is kept in an HttpOnly, SameSite=Strict cookie;
/// every POST or PUT but the sign-in must echo the session's CSRF token in the X-CSRF-Token header. Every
/// answer forbids framing and scripts from anywhere but here. What people do is written to the audit log.
class Console {
  public:
    static constexpr const char* kCookie = "gorlanth_console";
    static constexpr const char* kCsrfHeader = "x-csrf-token";
    static constexpr std::size_t kPageSize = 25;
    /// How the audit log and the history name the operator token.
    static constexpr const char* kTokenName = "operator token";
    static constexpr std::size_t kMinPassword = 10;
    static constexpr std::size_t kMaxPassword = 200;

    /// None are owned; all outlive the console. Its sessions, accounts and the operator token are in
    /// `storage`; `config` is the remote configuration the admin pages show and change (none: no such pages).
    Console(PayoutDesk& desk, Storage& storage, KeyedLog log, RemoteConfig* config = nullptr);

    /// A request whose path is /console or below it.
    HttpReply Handle(const HttpRequest& r);

    ConsoleSessions& Sessions() { return sessions_; }

    /// Who acts, as the checks and the audit log see it.
    struct Actor {
        /// The operator's name, or kTokenName.
        std::string name;
        /// "viewer", "payer" or "admin".
        std::string role;
        /// The session's label ("ana (console session 1a2b3c4d from 127.0.0.1)"), or "operator token (ADDR)".
        std::string label;
        std::string client;
        /// The account still has to set up its second factor.
        bool enrol = false;
        bool totp = false;
    };

    // Shared with the operator-token endpoints under /operator/, so both check and record the same.
    /// Replaces the remote configuration with `text` after the check of what the game reads.
    HttpReply PutConfig(const std::string& text, const Actor& actor, const char* action = "config");
    HttpReply ConfigVersionsReply(const HttpRequest& r);
    HttpReply Rollback(const std::string& body, const Actor& actor);
    HttpReply AuditReply(const HttpRequest& r);

    /// A name an operator account may have: 1 to 40 of a-z, 0-9, '.', '_', '-', starting with a letter or
    /// digit.
    static bool GoodName(const std::string& name);
    static bool GoodRole(const std::string& role);

  private:
    HttpReply Route(const HttpRequest& r);
    HttpReply SignIn(const HttpRequest& r);
    HttpReply SessionReply(const Actor& actor, const std::string& id);
    HttpReply Me(const HttpRequest& r, const std::string& what, const Actor& actor, const std::string& id);
    HttpReply OperatorsApi(const HttpRequest& r, const std::string& what, const Actor& actor);
    HttpReply ConfigApi(const HttpRequest& r, const std::string& what, const Actor& actor);
    HttpReply Queue(const HttpRequest& r);
    HttpReply Export(const HttpRequest& r, const Actor& actor);
    HttpReply Request(const HttpRequest& r, const std::string& rest, const Actor& actor);
    /// Writes `entry` to the audit log; a storage that is full or away loses the line, not the operator's way
    /// in.
    void Record(const AuditEntry& entry);
    AuditEntry Entry(const Actor& actor, const std::string& action, const std::string& target,
                     const nlohmann::json& detail) const;
    /// Whether no operator account exists yet: only then does the operator token sign in here.
    bool NoAccounts();

    PayoutDesk& desk_;
    Storage& storage_;
    KeyedLog log_;
    RemoteConfig* config_;
    ConsoleSessions sessions_;
};

}  // namespace gorlanth::server
