// SPDX-License-Identifier: MIT
#include "platform/web/FetchTransport.h"

#include <emscripten/emscripten.h>
#include <emscripten/fetch.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>

namespace gorlanth::web {

// Runs web requests through the browser's fetch and hands over their outcomes when the owner
// polls. Start gives each accepted request a heap Token with a share of this Inbox; the browser's
// callbacks turn the fetch into a WebResponse, which Deliver queues in `done` if the id is still
// in `running`. Poll then empties that queue. Cancel and the destructor do not abort a fetch: they
// take its id out of `running`, so a late callback has nothing to deliver but still frees its
// Token.
struct FetchTransport::Inbox {
    bool alive = true;
    std::set<std::uint64_t> running;
    std::vector<std::pair<std::uint64_t, WebResponse>> done;
};

namespace {

/// One request's own data: kept until the browser has called back, whatever happened to the transport.
struct Token {
    // A share, not a plain pointer: a callback may come after the transport is destroyed and must
    // still be able to read `alive`.
    std::shared_ptr<FetchTransport::Inbox> inbox;
    std::uint64_t id = 0;
    std::size_t maxBody = 0;
    double timeoutSeconds = 0;
    double started = 0;
    std::string method;
    std::string body;
    std::vector<std::string> headerText;
    std::vector<const char*> headers;
    bool finished = false;
};

// The first answer wins. Erasing the id both checks that the request is still wanted and stops a
// second answer from being queued.
void Deliver(Token* t, WebResponse r) {
    if (!t->finished && t->inbox->alive && t->inbox->running.erase(t->id) > 0)
        t->inbox->done.emplace_back(t->id, std::move(r));
    t->finished = true;
}

std::string StatusLine(const emscripten_fetch_t* f) {
    std::string line = "HTTP/1.1 " + std::to_string(f->status);
    // The length is bounded by the array, so a text that fills it without a terminator is not read
    // past its end.
    const std::size_t n = strnlen(f->statusText, sizeof f->statusText);
    if (n > 0) line += " " + std::string(f->statusText, n);
    return line.substr(0, 200);
}

// Built from pointer and length, so zero bytes in the body survive. The copy has to be made before
// the fetch is closed.
std::string BodyOf(const emscripten_fetch_t* f) {
    if (!f->data || f->numBytes == 0) return {};
    return std::string(f->data, static_cast<std::size_t>(f->numBytes));
}

// Ends a request and frees both the fetch and its Token. Size is checked before status, so a 404
// with a body over the limit is a connection failure, not an HTTP one.
void Finish(emscripten_fetch_t* f, bool succeeded) {
    auto* t = static_cast<Token*>(f->userData);
    if (static_cast<std::size_t>(f->numBytes) > t->maxBody ||
        static_cast<std::size_t>(f->totalBytes) > t->maxBody) {
        Deliver(t, WebResponse::ConnectionFailure("The answer is larger than the limit of " +
                                                  std::to_string(t->maxBody) + " bytes"));
    } else if (f->status >= 400) {
        Deliver(t, WebResponse::HttpFailure(f->status, StatusLine(f), BodyOf(f)));
    } else if (succeeded || (f->status >= 200 && f->status < 400)) {
        Deliver(t, WebResponse::Success(BodyOf(f), f->status));
    } else {
        const double elapsed = (emscripten_get_now() - t->started) / 1000.0;
        // The 0.05 s of slack allows for a callback slightly early by this clock: with a 10 s
        // limit, 9.96 s counts as a time-out and 9.90 s does not.
        if (t->timeoutSeconds > 0 && elapsed + 0.05 >= t->timeoutSeconds)
            Deliver(t, WebResponse::ConnectionFailure("Operation timed out after " +
                                                      std::to_string(static_cast<long long>(elapsed * 1000)) +
                                                      " milliseconds"));
        else
            Deliver(t, WebResponse::ConnectionFailure("Could not connect to the server"));
    }
    emscripten_fetch_close(f);
    delete t;
}

void OnSuccess(emscripten_fetch_t* f) {
    Finish(f, true);
}
void OnError(emscripten_fetch_t* f) {
    Finish(f, false);
}
void OnProgress(emscripten_fetch_t* f) {
    // Only the answer is given early. The Token stays for Finish, which finds `finished` set,
    // delivers nothing more and frees it.
    auto* t = static_cast<Token*>(f->userData);
    // A body announced or arriving over the limit ends the request at once, as libcurl's bound does.
    if (!t->finished && (static_cast<std::size_t>(f->totalBytes) > t->maxBody ||
                         static_cast<std::size_t>(f->dataOffset + f->numBytes) > t->maxBody))
        Deliver(t, WebResponse::ConnectionFailure("The answer is larger than the limit of " +
                                                  std::to_string(t->maxBody) + " bytes"));
}

}  // namespace

FetchTransport::FetchTransport() : inbox_(std::make_shared<Inbox>()) {}

FetchTransport::~FetchTransport() {
    // Callbacks still to come find the inbox closed.
    inbox_->alive = false;
    inbox_->running.clear();
}

void FetchTransport::Start(std::uint64_t id, const WebRequestInfo& info, const WebLimits& limits) {
    if (!(info.url.starts_with("http://") || info.url.starts_with("https://"))) {
        // Queued rather than reported at once, so the caller hears of this failure through Poll
        // like the others. Deliver is not used because the id was never put in `running`.
        inbox_->done.emplace_back(
            id, WebResponse::ConnectionFailure("Not an http or https address: " + info.url));
        return;
    }
    auto* t = new Token;
    t->inbox = inbox_;
    t->id = id;
    t->maxBody = limits.maxBodyBytes;
    t->timeoutSeconds = limits.requestTimeout;
    t->started = emscripten_get_now();
    t->method = info.method.substr(0, 31);
    t->body = info.body;
    for (const std::string& h : info.headers) {
        // Split at the first colon only: "Host: a:80" becomes "Host" and "a:80". A line without a
        // colon is left out.
        const std::size_t colon = h.find(':');
        if (colon == std::string::npos) continue;
        std::string name = h.substr(0, colon);
        std::string value = h.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.erase(value.begin());
        t->headerText.push_back(std::move(name));
        t->headerText.push_back(std::move(value));
    }
    // Pointers are taken only once `headerText` is complete, since a growing vector moves its
    // strings and would leave them dangling.
    for (const std::string& s : t->headerText) t->headers.push_back(s.c_str());
    t->headers.push_back(nullptr);

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strncpy(attr.requestMethod, t->method.c_str(), sizeof attr.requestMethod - 1);
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.onsuccess = OnSuccess;
    attr.onerror = OnError;
    attr.onprogress = OnProgress;
    attr.userData = t;
    attr.timeoutMSecs = static_cast<unsigned long>(limits.requestTimeout * 1000);
    // The closing null is always in the list, so a size of 1 means no headers.
    attr.requestHeaders = t->headers.size() > 1 ? t->headers.data() : nullptr;
    if (t->method != "GET" && t->method != "HEAD") {
        // Points into the Token, which lives until the final callback. A body given with GET or
        // HEAD is not sent.
        attr.requestData = t->body.data();
        attr.requestDataSize = t->body.size();
    }
    // Before the fetch begins, because Deliver drops an answer whose id is not listed.
    inbox_->running.insert(id);
    emscripten_fetch(&attr, info.url.c_str());
}

void FetchTransport::Cancel(std::uint64_t id) {
    // The browser finishes it on its own; what it brings is dropped.
    inbox_->running.erase(id);
    std::erase_if(inbox_->done, [id](const auto& d) { return d.first == id; });
}

void FetchTransport::Poll(const Finished& finished) {
    // The queue is taken out first because `finished` may call Start or Cancel, which change
    // `done` and would upset the loop. What is queued meanwhile waits for the next Poll.
    auto done = std::move(inbox_->done);
    inbox_->done.clear();
    for (auto& [id, response] : done) finished(id, std::move(response));
}

}  // namespace gorlanth::web
