// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gorlanth::server {

/// Which listener a request came in on: the main port carries every service but the geolocation
/// stand-ins, which each answer on a port of their own (service 1 over TLS).
enum class Listener { Main, Geo1, Geo2, Geo3 };

/// One request as the router sees it: already split by the HTTP layer, nothing about sockets.
struct HttpRequest {
    Listener listener = Listener::Main;
    std::string method;
    /// The path, percent-decoded, without the query.
    std::string path;
    std::map<std::string, std::string> query;
    /// Header names in lower case.
    std::map<std::string, std::string> headers;
    std::string body;
    /// The peer's address, for the log.
    std::string client;
    /// Whether it came over TLS.
    bool secure = false;

    const std::string* Header(const std::string& lowerName) const {
        auto it = headers.find(lowerName);
        return it == headers.end() ? nullptr : &it->second;
    }
};

/// What the HTTP layer does with a request.
struct HttpReply {
    enum class Action {
        Answer,
        /// Close the connection without an answer.
        Close,
        /// Keep the connection open without answering until the hold time has passed, then close it.
        Hold,
    };
    Action action = Action::Answer;
    int status = 200;
    /// Always a literal or a static text: a reply is made at every request, and a copy would cost more.
    std::string_view contentType = "application/json";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    /// When set, the body is this function's chunks, sent as each is made until it gives an empty one:
    /// a long answer (an export) is never held whole. It runs after the handler has returned, on the
    /// connection's thread, so it holds what it reads by value.
    std::function<std::string()> stream;

    /// The whole body: `body`, or every chunk of `stream`.
    std::string Drained() const {
        if (!stream) return body;
        std::string all;
        for (std::string chunk = stream(); !chunk.empty(); chunk = stream()) all += chunk;
        return all;
    }

    static HttpReply Json(int status, std::string body) {
        HttpReply r;
        r.status = status;
        r.body = std::move(body);
        return r;
    }
    static HttpReply Text(int status, std::string body, std::string_view type = "text/plain; charset=utf-8") {
        HttpReply r;
        r.status = status;
        r.contentType = type;
        r.body = std::move(body);
        return r;
    }
    /// A JSON error object {"error": message}.
    static HttpReply Error(int status, const std::string& message);
};

}  // namespace gorlanth::server
