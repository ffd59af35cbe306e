// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "server/ConsoleSessions.h"
#include "server/HttpExchange.h"
#include "server/PayoutDesk.h"
#include "server/ServerLog.h"

namespace gorlanth::server {

/// The operator's console under /console: a static page, its style sheet and script, and the JSON
/// endpoints under /console/api/ that the script calls. Sign-in takes the operator token and opens a
/// session in an HttpOnly, SameSite=Strict cookie; every POST but the sign-in must echo the session's CSRF
/// token in the X-CSRF-Token header. Every answer forbids framing and scripts from anywhere but here.
class Console {
  public:
    static constexpr const char* kCookie = "gorlanth_console";
    static constexpr const char* kCsrfHeader = "x-csrf-token";
    static constexpr std::size_t kPageSize = 25;

    /// None are owned; all outlive the console. Its sessions and the operator token are in `storage`.
    Console(PayoutDesk& desk, Storage& storage, KeyedLog log);

    /// A request whose path is /console or below it.
    HttpReply Handle(const HttpRequest& r);

    ConsoleSessions& Sessions() { return sessions_; }

  private:
    HttpReply Route(const HttpRequest& r);
    HttpReply SignIn(const HttpRequest& r);
    HttpReply Queue(const HttpRequest& r);
    HttpReply Export(const HttpRequest& r);
    HttpReply Request(const HttpRequest& r, const std::string& rest, const std::string& session);

    PayoutDesk& desk_;
    KeyedLog log_;
    ConsoleSessions sessions_;
};

}  // namespace gorlanth::server
