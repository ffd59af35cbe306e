// SPDX-License-Identifier: MIT
#include "server/ServicesServer.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string_view>

#include "platform/util/Text.h"
#include "server/DataFolder.h"
#include "server/ForwardedFor.h"
#include "server/PgStorage.h"
#include "server/RemoteConfigFile.h"
#include "server/SharedRemoteConfig.h"
#include "server/SqliteStorage.h"
#include "server/TcpActivity.h"
#include "server/Tokens.h"

namespace gorlanth::server {

namespace {

/// What the HTTP layer keeps for one request between the calls of the access handler.
struct PendingRequest {
    std::string body;
    bool held = false;
    /// Bytes counted against the bound of all unfinished bodies and the client's share of it, given back
    /// when the request ends; `inFlight` once the body counts as one of the client's.
    std::size_t counted = 0;
    bool inFlight = false;
    /// The address the body is counted for (behind a trusted proxy, the one it names).
    std::string client;
};

/// Stands for the PendingRequest of a request whose head was checked and that has kept nothing yet: most
/// requests have no body and are never held, and need none made. Never written.
PendingRequest gNothingKept;

/// The request's own record, made when it first keeps something.
PendingRequest* Keeping(void** context) {
    if (*context == &gNothingKept) *context = new PendingRequest;
    return static_cast<PendingRequest*>(*context);
}

/// A streamed body as MHD reads it: the chunk being sent and where in it.
struct StreamedBody {
    std::function<std::string()> next;
    std::string chunk;
    std::size_t at = 0;
};

ssize_t ReadStream(void* cls, std::uint64_t, char* buf, std::size_t max) {
    auto* s = static_cast<StreamedBody*>(cls);
    try {
        while (s->at == s->chunk.size()) {
            s->chunk = s->next();
            s->at = 0;
            if (s->chunk.empty()) return MHD_CONTENT_READER_END_OF_STREAM;
        }
    } catch (const std::exception&) {
        // The head is sent already: cutting the connection is the only way left to say it failed.
        return MHD_CONTENT_READER_END_WITH_ERROR;
    }
    const std::size_t n = std::min(max, s->chunk.size() - s->at);
    std::copy_n(s->chunk.data() + s->at, n, buf);
    s->at += n;
    return static_cast<ssize_t>(n);
}

void FreeStream(void* cls) {
    delete static_cast<StreamedBody*>(cls);
}

MHD_Response* MakeResponse(const HttpReply& reply) {
    MHD_Response* response = nullptr;
    if (reply.stream) {
        auto* body = new StreamedBody{reply.stream, "", 0};
        response =
            MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, 64 * 1024, ReadStream, body, FreeStream);
        if (!response) delete body;
    } else {
        response = MHD_create_response_from_buffer(reply.body.size(), const_cast<char*>(reply.body.data()),
                                                   MHD_RESPMEM_MUST_COPY);
    }
    if (!response) return nullptr;
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, std::string(reply.contentType).c_str());
    for (const auto& [name, value] : reply.headers)
        MHD_add_response_header(response, name.c_str(), value.c_str());
    return response;
}

/// The last small answer a thread made, queued again while the next answers are the same: the time service
/// says the same all second, and making a response (its copy, its headers, its lock) costs more than
/// comparing. MHD counts the connections that still send a response, so letting it go never cuts one short.
class LastResponse {
  public:
    LastResponse() = default;
    LastResponse(const LastResponse&) = delete;
    LastResponse& operator=(const LastResponse&) = delete;
    ~LastResponse() { Drop(); }

    MHD_Result Queue(MHD_Connection* connection, const HttpReply& reply) {
        const auto status = static_cast<unsigned>(reply.status);
        // Answers with headers of their own (cookies, Retry-After) are made every time: they are rare,
        // may be long and are seldom the same twice.
        if (!reply.headers.empty() || reply.body.size() > kLargest || reply.stream) {
            MHD_Response* response = MakeResponse(reply);
            if (!response) return MHD_NO;
            const MHD_Result result = MHD_queue_response(connection, status, response);
            MHD_destroy_response(response);
            return result;
        }
        if (!response_ || status_ != reply.status || type_ != reply.contentType || body_ != reply.body) {
            Drop();
            response_ = MakeResponse(reply);
            if (!response_) return MHD_NO;
            status_ = reply.status;
            type_ = reply.contentType;
            body_ = reply.body;
        }
        return MHD_queue_response(connection, status, response_);
    }

  private:
    static constexpr std::size_t kLargest = 512;
    void Drop() {
        if (response_) MHD_destroy_response(response_);
        response_ = nullptr;
    }
    MHD_Response* response_ = nullptr;
    int status_ = 0;
    std::string type_;
    std::string body_;
};

MHD_Result Queue(MHD_Connection* connection, const HttpReply& reply) {
    // One per thread: each worker answers its own connections, so no lock is shared.
    static thread_local LastResponse last;
    return last.Queue(connection, reply);
}

MHD_Result CollectHeader(void* cls, MHD_ValueKind, const char* key, const char* value) {
    auto* headers = static_cast<std::map<std::string, std::string>*>(cls);
    if (key) (*headers)[AsciiLower(key)] = value ? value : "";
    return MHD_YES;
}

/// What MHD sets aside for each connection: the request head as read, a record of each header, the reply's
/// headers and the read buffer of a body. MHD clears it after every request and an idle connection keeps
/// it, so it stays small: 10,000 idle connections hold about 85 MB.
constexpr std::size_t kConnectionMemoryBytes = 8 * 1024;
/// The request line and headers taken, counting each header's record in MHD's memory as this much more:
/// a longer head gets 431 here, leaving room for the largest reply headers (the console's, under 1 KiB)
/// so that no head is taken in and then dropped unanswered for want of room to answer. It holds the 4 KiB
/// X-Forwarded-For a chain of proxies may send, beside a browser's usual headers.
constexpr std::size_t kMaxRequestHeadBytes = 6 * 1024;
constexpr std::size_t kHeaderRecordBytes = 64;

/// Every Content-Length and Transfer-Encoding header, repeats included, how many headers came, and what is
/// wrong with the head's syntax (nullptr: nothing).
///
/// MHD reads the head into its buffer and parses it in place, ending each name and value with a NUL where
/// the colon and the line break were; the names and values it hands over point into that buffer, in the
/// order they came. So what lies between one value's end and the next name is what the client sent there,
/// seen through those NULs: only spaces, tabs and the line break belong there. A fold (a line that starts
/// with a space or a tab), a NUL inside a value, or a name MHD had to move elsewhere shows there, which
/// MHD's own parse would let through and a proxy in front would read another way.
struct Framing {
    std::vector<std::string> lengths;
    std::vector<std::string> encodings;
    std::size_t headers = 0;
    /// The head as received: from its request line, header_size bytes.
    const char* begin = nullptr;
    const char* end = nullptr;
    /// Where the last value (or name) seen ends; nullptr before the first header.
    const char* seen = nullptr;
    const char* malformed = nullptr;
};

/// Whether `c` may be in a header name (a token: RFC 9110 5.6.2).
bool TokenChar(unsigned char c) {
    static constexpr std::string_view kMarks = "!#$%&'*+-.^_`|~";
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (c != 0 && kMarks.find(static_cast<char>(c)) != std::string_view::npos);
}

/// Whether [from, to) holds only what may be left between two header fields (or around a value): the
/// NULs MHD wrote over colons and line breaks, and spaces and tabs.
bool OnlyBetweenFields(const char* from, const char* to) {
    for (const char* p = from; p < to; ++p)
        if (*p != '\0' && *p != ' ' && *p != '\t') return false;
    return true;
}

/// Whether `name` is `lower` in any case of A to Z; no locale is consulted, nor anything allocated.
bool NameIs(const char* name, std::string_view lower) {
    for (char c : lower)
        if (AsciiLower(*name++) != c) return false;
    return *name == '\0';
}

MHD_Result CollectFraming(void* cls, MHD_ValueKind, const char* key, std::size_t keySize, const char* value,
                          std::size_t valueSize) {
    auto* f = static_cast<Framing*>(cls);
    ++f->headers;
    if (!key) return MHD_YES;
    if (!f->malformed && f->begin) {
        const auto inside = [f](const char* p) { return p >= f->begin && p <= f->end; };
        if (!inside(key) || !inside(key + keySize) || (f->seen && key < f->seen)) {
            f->malformed = "a header line folded onto the one before it";
        } else if (f->seen && !OnlyBetweenFields(f->seen, key)) {
            f->malformed = "a header line folded onto the one before it, or a NUL inside a header value";
        } else {
            for (std::size_t i = 0; i < keySize && !f->malformed; ++i) {
                const auto c = static_cast<unsigned char>(key[i]);
                if (c == ' ' || c == '\t')
                    f->malformed = "whitespace between a header name and its colon";
                else if (!TokenChar(c))
                    f->malformed = "a header name with a character a name may not hold";
            }
        }
        f->seen = key + keySize;
        if (!f->malformed && value && valueSize > 0) {
            if (!inside(value) || !inside(value + valueSize) || value < f->seen ||
                !OnlyBetweenFields(f->seen, value)) {
                f->malformed = "a header line folded onto the one before it";
            } else {
                for (std::size_t i = 0; i < valueSize && !f->malformed; ++i)
                    if (value[i] == '\0' || value[i] == '\r' || value[i] == '\n')
                        f->malformed = "a NUL, CR or LF inside a header value";
                f->seen = value + valueSize;
            }
        }
    }
    if (NameIs(key, "content-length")) f->lengths.emplace_back(value ? value : "");
    if (NameIs(key, "transfer-encoding")) f->encodings.emplace_back(value ? value : "");
    return MHD_YES;
}

std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    return s.substr(i);
}

/// A reply that also ends the connection: the body was not read, so nothing after it can be framed.
HttpReply Closing(HttpReply reply) {
    reply.headers.emplace_back("Connection", "close");
    return reply;
}

/// Nothing when the request's head is sound, else the reply that refuses it. Two lengths that differ or a
/// length beside a coding would frame the body one way here and another way in a proxy in front.
std::optional<HttpReply> CheckHead(MHD_Connection* connection, const char* method, std::size_t maxBody,
                                   std::size_t* length) {
    Framing f;
    const MHD_ConnectionInfo* head =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_REQUEST_HEADER_SIZE);
    // The method is where MHD keeps the request line, at the start of the head it read.
    if (head && method) {
        f.begin = method;
        f.end = method + head->header_size;
    }
    MHD_get_connection_values_n(connection, MHD_HEADER_KIND, &CollectFraming, &f);
    if (!f.malformed && f.seen && !OnlyBetweenFields(f.seen, f.end))
        f.malformed = "a header line folded onto the one before it, or a NUL inside a header value";
    *length = 0;
    if (head && head->header_size + f.headers * kHeaderRecordBytes > kMaxRequestHeadBytes)
        return Closing(HttpReply::Error(431, "the request headers are too large"));
    // The syntax first: the framing below is only as good as the fields it reads.
    if (f.malformed)
        return Closing(HttpReply::Error(400, std::string("malformed request head: ") + f.malformed));
    if (!f.encodings.empty()) {
        if (f.encodings.size() > 1 || AsciiLower(Trimmed(f.encodings[0])) != "chunked")
            return Closing(HttpReply::Error(501, "only the chunked transfer coding is supported"));
        if (!f.lengths.empty())
            return Closing(HttpReply::Error(400, "Content-Length and Transfer-Encoding together"));
        return std::nullopt;
    }
    if (f.lengths.empty()) return std::nullopt;
    for (const std::string& l : f.lengths)
        if (Trimmed(l) != Trimmed(f.lengths[0]))
            return Closing(HttpReply::Error(400, "differing Content-Length headers"));
    const std::string text = Trimmed(f.lengths[0]);
    if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos)
        return Closing(HttpReply::Error(400, "a Content-Length that is not a number"));
    const unsigned long long n = std::stoull(text);
    if (n > maxBody) return Closing(HttpReply::Error(413, "the request body is too large"));
    *length = static_cast<std::size_t>(n);
    return std::nullopt;
}

MHD_Result CollectArgument(void* cls, MHD_ValueKind, const char* key, const char* value) {
    auto* query = static_cast<std::map<std::string, std::string>*>(cls);
    if (key) (*query)[key] = value ? value : "";
    return MHD_YES;
}

bool Exists(const std::filesystem::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
}

std::string WithoutPrefix(std::string text, const std::string& prefix) {
    if (text.rfind(prefix, 0) == 0) text.erase(0, prefix.size());
    return text;
}

/// Whether the peer of the socket `fd` has closed its end (or the connection broke).
bool ClientGone(int fd) {
    if (fd < 0) return false;
    pollfd p{fd, POLLIN | POLLRDHUP, 0};
    if (::poll(&p, 1, 0) <= 0) return false;
    return (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

int SocketOf(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    return info ? info->connect_fd : -1;
}

std::string ClientAddress(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (!info || !info->client_addr) return "";
    char text[INET6_ADDRSTRLEN] = {};
    const sockaddr* a = info->client_addr;
    if (a->sa_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a)->sin_addr, text, sizeof text);
    else if (a->sa_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr, text, sizeof text);
    return text;
}

/// Nanoseconds of the coarse monotonic clock, for the deadlines of connections: a phase changes a few
/// times each request and its deadline is seconds away, so the clock's grain of a few milliseconds does not
/// matter but the cost of a finer one would.
std::int64_t CoarseNow() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
    return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

/// Nanoseconds of the monotonic clock, for how long a request took.
std::int64_t MonotonicNow() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

/// Milliseconds since the connection on socket `fd` last sent or received a byte, as its kernel saw it;
/// nullopt when the socket cannot say.
std::optional<std::uint64_t> QuietMs(int fd) {
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0) return std::nullopt;
    return std::min(info.tcpi_last_data_recv, info.tcpi_last_data_sent);
}

/// Processors this process may run on: fewer than the machine's when it is pinned (taskset, cgroups).
unsigned UsableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return static_cast<unsigned>(n);
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

struct ServerCallbacks {
    /// Queues the reply; while the server drains, it also closes the connection once sent.
    static MHD_Result Answer(ServicesServer& s, MHD_Connection* connection, Listener listener,
                             const char* url, const HttpReply& reply) {
        const ServicesServer::Watched* w = ServicesServer::WatchedOf(connection);
        const double seconds =
            w && w->requestStart ? static_cast<double>(MonotonicNow() - w->requestStart) / 1e9 : 0;
        s.metrics_.CountAnswer(listener, url ? url : "", reply.status, seconds);
        if (s.draining_.load(std::memory_order_relaxed)) return Queue(connection, Closing(reply));
        return Queue(connection, reply);
    }

    /// The address a body counts for: the client's, or behind a trusted proxy the one it names, so that
    /// the players behind one proxy do not share one share.
    static std::string BodyClient(ServicesServer& s, MHD_Connection* connection) {
        const ServicesServer::Watched* watched = ServicesServer::WatchedOf(connection);
        std::string peer = watched ? watched->client : ClientAddress(connection);
        if (s.options_.trustedProxies.empty()) return peer;
        // The last header of the name, as the router reads it.
        std::optional<std::string> forwarded;
        MHD_get_connection_values(
            connection, MHD_HEADER_KIND,
            [](void* cls, MHD_ValueKind, const char* key, const char* value) {
                if (key && NameIs(key, "x-forwarded-for"))
                    *static_cast<std::optional<std::string>*>(cls) = value ? value : "";
                return MHD_YES;
            },
            &forwarded);
        return ClientBehindProxy(peer, forwarded ? &*forwarded : nullptr, s.options_.trustedProxies);
    }

    static MHD_Result OnAccess(void* cls, MHD_Connection* connection, const char* url, const char* method,
                               const char*, const char* upload, std::size_t* uploadSize, void** context) {
        auto* lc = static_cast<ServicesServer::ListenerContext*>(cls);
        ServicesServer& s = *lc->server;
        auto* pending = static_cast<PendingRequest*>(*context);
        if (!pending) {
            *context = &gNothingKept;
            if (auto* w = ServicesServer::WatchedOf(connection)) w->requestStart = MonotonicNow();
            std::size_t length = 0;
            if (auto refused = CheckHead(connection, method, s.options_.maxBodyBytes, &length)) {
                s.SetPhase(connection, ServicesServer::Watched::Phase::Answering);
                return Answer(s, connection, lc->listener, url, *refused);
            }
            // A declared length counts in full at once, so that bodies that never finish cannot
            // together hold more than the bound, nor one address more than its share.
            if (length > 0) {
                pending = Keeping(context);
                pending->client = BodyClient(s, connection);
                std::string refusal;
                if (!s.TakeBodyBytes(pending->client, length, true, &refusal)) {
                    s.LogBusy(refusal);
                    s.SetPhase(connection, ServicesServer::Watched::Phase::Answering);
                    HttpReply busy = Closing(HttpReply::Error(503, "the server is busy; try again shortly"));
                    busy.headers.emplace_back("Retry-After", "5");
                    return Answer(s, connection, lc->listener, url, busy);
                }
                pending->counted = length;
                pending->inFlight = true;
            }
            s.SetPhase(connection, ServicesServer::Watched::Phase::Body);
            return MHD_YES;
        }
        // Back from a hold: the client gets no answer at all.
        if (pending->held) return MHD_NO;
        if (*uploadSize > 0) {
            pending = Keeping(context);
            // A body sent without a length that runs past the limit: drop the connection.
            if (pending->body.size() + *uploadSize > s.options_.maxBodyBytes) return MHD_NO;
            if (pending->body.size() + *uploadSize > pending->counted) {
                // A body without a length (chunked) counts as it comes; past a bound it cannot be answered
                // in turn, so the connection goes.
                const std::size_t more = pending->body.size() + *uploadSize - pending->counted;
                if (!pending->inFlight) pending->client = BodyClient(s, connection);
                std::string refusal;
                if (!s.TakeBodyBytes(pending->client, more, !pending->inFlight, &refusal)) {
                    s.LogBusy(refusal);
                    return MHD_NO;
                }
                pending->counted += more;
                pending->inFlight = true;
            }
            pending->body.append(upload, *uploadSize);
            *uploadSize = 0;
            return MHD_YES;
        }
        if (pending == &gNothingKept) {
            if (const HttpReply* quick =
                    s.router_->Quick(lc->listener, method ? method : "", url ? url : "")) {
                s.SetPhase(connection, ServicesServer::Watched::Phase::Answering);
                return Answer(s, connection, lc->listener, url, *quick);
            }
        }
        HttpRequest request;
        request.listener = lc->listener;
        request.method = method ? method : "";
        request.path = url ? url : "";
        MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, &CollectArgument, &request.query);
        MHD_get_connection_values(connection, MHD_HEADER_KIND, &CollectHeader, &request.headers);
        const ServicesServer::Watched* watched = ServicesServer::WatchedOf(connection);
        const std::string peer = watched ? watched->client : ClientAddress(connection);
        request.client =
            ClientBehindProxy(peer, request.Header("x-forwarded-for"), s.options_.trustedProxies);
        request.secure =
            lc->listener == Listener::Geo1 ||
            ForwardedOverTls(peer, request.Header("x-forwarded-proto"), s.options_.trustedProxies);
        if (pending != &gNothingKept) {
            request.body = std::move(pending->body);
            // Only when counted: the bound is shared by every worker, and taking its lock for nothing at
            // each request would pass its cache line from core to core.
            if (pending->inFlight) s.GiveBackBodyBytes(pending->client, pending->counted, true);
            pending->counted = 0;
            pending->inFlight = false;
        }
        // The request is whole: however long the answer takes, the body's deadline is past concern.
        s.SetPhase(connection, ServicesServer::Watched::Phase::Answering);
        HttpReply reply = s.router_->Handle(request);
        switch (reply.action) {
            case HttpReply::Action::Close:
                return MHD_NO;
            case HttpReply::Action::Hold: {
                std::lock_guard lock(s.heldMutex_);
                if (s.stopping_) return MHD_NO;
                pending = Keeping(context);
                pending->held = true;
                s.SetPhase(connection, ServicesServer::Watched::Phase::Held);
                MHD_suspend_connection(connection);
                s.held_.push_back({connection,
                                   std::chrono::steady_clock::now() +
                                       std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                           std::chrono::duration<double>(s.options_.holdSeconds)),
                                   SocketOf(connection)});
                s.heldWake_.notify_all();
                return MHD_YES;
            }
            case HttpReply::Action::Answer:
                break;
        }
        return Answer(s, connection, lc->listener, url, reply);
    }

    static void OnCompleted(void* cls, MHD_Connection* connection, void** context,
                            MHD_RequestTerminationCode) {
        auto* pending = static_cast<PendingRequest*>(*context);
        auto* s = static_cast<ServicesServer*>(cls);
        if (pending == &gNothingKept) pending = nullptr;
        if (pending && pending->inFlight) s->GiveBackBodyBytes(pending->client, pending->counted, true);
        delete pending;
        *context = nullptr;
        // The next request on this connection has its own deadline for its headers.
        s->SetPhase(connection, ServicesServer::Watched::Phase::Headers);
    }

    static void OnConnection(void* cls, MHD_Connection* connection, void** socketContext,
                             MHD_ConnectionNotificationCode code) {
        auto* s = static_cast<ServicesServer*>(cls);
        if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
            // Before the socket is closed: no deadline can reach a descriptor used again.
            std::lock_guard lock(s->watchMutex_);
            s->watched_.erase(connection);
            *socketContext = nullptr;
            return;
        }
        const MHD_ConnectionInfo* info =
            MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
        auto w = std::make_unique<ServicesServer::Watched>();
        w->fd = info ? info->connect_fd : -1;
        w->since = CoarseNow();
        w->client = ClientAddress(connection);
        // The connection's own record, found again without the shared lock at every step of a request.
        *socketContext = w.get();
        std::lock_guard lock(s->watchMutex_);
        s->watched_[connection] = std::move(w);
    }

    static void OnError(void* cls, const char* format, va_list args) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        std::string line(text);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        auto* s = static_cast<ServicesServer*>(cls);
        {
            std::lock_guard lock(s->lastErrorMutex_);
            s->lastHttpError_ = line;
        }
        // Addresses and numbers in some of these lines would make each its own kind.
        std::string key;
        for (char c : line)
            if (!(c >= '0' && c <= '9') && c != '.' && c != ':') key += c;
        s->Log("http:" + key, "http: " + line);
    }
};

ServicesServer::ServicesServer(ServicesServerOptions options) : options_(std::move(options)) {}

ServicesServer::~ServicesServer() {
    Stop();
}

void ServicesServer::Log(const std::string& line) {
    Log(line, line);
}

void ServicesServer::Log(const std::string& key, const std::string& line) {
    if (logger_) logger_->Write(key, line);
}

std::size_t ServicesServer::ClientBodyShare() const {
    if (options_.maxPendingBodyBytesPerClient > 0) return options_.maxPendingBodyBytesPerClient;
    return std::min(options_.maxPendingBodyBytes,
                    std::max(options_.maxPendingBodyBytes / 4, options_.maxBodyBytes));
}

bool ServicesServer::TakeBodyBytes(const std::string& client, std::size_t bytes, bool newBody,
                                   std::string* refusal) {
    const std::size_t share = ClientBodyShare();
    std::lock_guard lock(bodiesMutex_);
    BodyShare& mine = bodyShares_[client];
    const bool tooMany = newBody && mine.bodies >= options_.pendingBodiesPerClient;
    const bool pastShare = mine.bytes + bytes > share;
    const bool pastAll = pendingBodyBytes_ + bytes > options_.maxPendingBodyBytes;
    if (tooMany || pastShare || pastAll) {
        *refusal = "http: refused a request body from " + (client.empty() ? std::string("?") : client) +
                   " with 503: its unfinished bodies hold " + std::to_string(mine.bytes) + " bytes in " +
                   std::to_string(mine.bodies) + (mine.bodies == 1 ? " request" : " requests") +
                   " (an address may hold " + std::to_string(share) + " in " +
                   std::to_string(options_.pendingBodiesPerClient) + "), all of them " +
                   std::to_string(pendingBodyBytes_) + " of " + std::to_string(options_.maxPendingBodyBytes);
        if (mine.bodies == 0) bodyShares_.erase(client);
        return false;
    }
    mine.bytes += bytes;
    if (newBody) ++mine.bodies;
    pendingBodyBytes_ += bytes;
    return true;
}

void ServicesServer::GiveBackBodyBytes(const std::string& client, std::size_t bytes, bool wasBody) {
    std::lock_guard lock(bodiesMutex_);
    pendingBodyBytes_ -= std::min(pendingBodyBytes_, bytes);
    const auto it = bodyShares_.find(client);
    if (it == bodyShares_.end()) return;
    it->second.bytes -= std::min(it->second.bytes, bytes);
    if (wasBody && it->second.bodies > 0) --it->second.bodies;
    if (it->second.bodies == 0) bodyShares_.erase(it);
}

void ServicesServer::LogBusy(const std::string& refusal) {
    std::string line;
    {
        std::lock_guard lock(bodiesMutex_);
        const auto now = std::chrono::steady_clock::now();
        const auto interval = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(options_.logRepeatSeconds));
        // One line a while whoever is refused: each address would otherwise be a kind of its own.
        if (lastBusyLine_ != std::chrono::steady_clock::time_point{} && now - lastBusyLine_ < interval) {
            ++busyUnlogged_;
            return;
        }
        line = refusal;
        if (busyUnlogged_ > 0)
            line += "; " + std::to_string(busyUnlogged_) + " more refused since the last such line";
        busyUnlogged_ = 0;
        lastBusyLine_ = now;
    }
    // Its own kind for the logger, which then writes it as given.
    Log("busy", line);
}

ServicesServer::Watched* ServicesServer::WatchedOf(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info ? static_cast<Watched*>(info->socket_context) : nullptr;
}

void ServicesServer::SetPhase(MHD_Connection* connection, Watched::Phase phase) {
    // Called by the connection's worker only, which also removes the record on close: it stays valid here.
    Watched* w = WatchedOf(connection);
    if (!w) return;
    Watched::Phase current = w->phase.load(std::memory_order_relaxed);
    if (current == Watched::Phase::Closing) return;
    // The phase's release publishes the time, which the housekeeper reads after the phase: no fence more.
    w->since.store(CoarseNow(), std::memory_order_relaxed);
    // A connection the housekeeper is closing stays closing.
    while (current != Watched::Phase::Closing &&
           !w->phase.compare_exchange_weak(current, phase, std::memory_order_release,
                                           std::memory_order_relaxed)) {
    }
}

void ServicesServer::EnforceDeadlines() {
    const std::int64_t now = CoarseNow();
    const auto past = [now](std::int64_t since, double seconds) { return now - since > seconds * 1e9; };
    std::lock_guard lock(watchMutex_);
    for (auto& [connection, entry] : watched_) {
        Watched& w = *entry;
        // The phase first: a worker writes the time before the phase, so this time is the phase's or newer.
        Watched::Phase phase = w.phase.load();
        const std::int64_t since = w.since;
        if (w.fd < 0) continue;
        const char* late = nullptr;
        bool quiet = false;
        if (phase == Watched::Phase::Headers && past(since, options_.headerTimeoutSeconds)) {
            late = "its request headers";
        } else if (phase == Watched::Phase::Body && past(since, options_.bodyTimeoutSeconds)) {
            late = "its request body";
        } else if (phase != Watched::Phase::Held && phase != Watched::Phase::Closing &&
                   past(since, options_.idleTimeoutSeconds)) {
            // Idle time is kept here rather than by MHD, which would read the clock and take a lock at each
            // step of every request. The phase began long enough ago; the kernel knows whether bytes moved
            // since: a long answer to a slow reader goes on while it takes them.
            const auto ms = QuietMs(w.fd);
            quiet = ms && *ms >= std::uint64_t{options_.idleTimeoutSeconds} * 1000;
        }
        if (!late && !quiet) continue;
        // Only if the worker has not moved on meanwhile.
        if (!w.phase.compare_exchange_strong(phase, Watched::Phase::Closing)) continue;
        // The polling thread sees the end of the stream and closes the connection itself; the entry goes
        // with its close notice, under this lock, so the descriptor is still this connection's.
        ::shutdown(w.fd, SHUT_RDWR);
        if (late)
            Log("slow:" + w.client, "http: closed a connection from " + (w.client.empty() ? "?" : w.client) +
                                        " that took too long to send " + late);
    }
}

MHD_Daemon* ServicesServer::Open(Listener listener, int port, bool tls) {
    sockaddr_in v4{};
    sockaddr_in6 v6{};
    const sockaddr* address = nullptr;
    if (ipv6_) {
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(static_cast<std::uint16_t>(port));
        inet_pton(AF_INET6, options_.bindAddress.c_str(), &v6.sin6_addr);
        address = reinterpret_cast<const sockaddr*>(&v6);
    } else {
        v4.sin_family = AF_INET;
        v4.sin_port = htons(static_cast<std::uint16_t>(port));
        inet_pton(AF_INET, options_.bindAddress.c_str(), &v4.sin_addr);
        address = reinterpret_cast<const sockaddr*>(&v4);
    }
    // A server the caller may serve has no thread of MHD's: ServeLoop or the caller runs it.
    // ITC lets a draining server tell MHD's threads to stop accepting (MHD_quiesce_daemon).
    unsigned flags = MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ERROR_LOG | MHD_USE_ITC;
    if (!options_.callerMayServe) flags |= MHD_USE_INTERNAL_POLLING_THREAD;
    if (ipv6_) flags |= MHD_USE_IPv6;
    if (tls) flags |= MHD_USE_TLS;
    unsigned threads = options_.threads;
    if (threads == 0) threads = std::clamp(UsableProcessors(), 1u, 8u);
    if (listener != Listener::Main || options_.callerMayServe) threads = 1;
    // With several workers the connections are accepted here and dealt out in turn (MHD gives each to
    // the worker its descriptor points to): workers that accept for themselves take them in bursts, and
    // the busiest one then sets everyone's slowest answers.
    const bool dealt = threads > 1;
    if (dealt) flags |= MHD_USE_NO_LISTEN_SOCKET;

    ListenerContext* context = &contexts_[static_cast<int>(listener)];
    *context = {this, listener};
    // The logger goes first, so that even the other options' complaints reach our log.
    std::vector<MHD_OptionItem> o;
    auto add = [&o](MHD_OPTION option, intptr_t value, void* ptr = nullptr) {
        o.push_back({option, value, ptr});
    };
    add(MHD_OPTION_EXTERNAL_LOGGER, reinterpret_cast<intptr_t>(&ServerCallbacks::OnError), this);
    if (!dealt) add(MHD_OPTION_SOCK_ADDR, 0, const_cast<sockaddr*>(address));
    if (threads > 1) add(MHD_OPTION_THREAD_POOL_SIZE, threads);
    add(MHD_OPTION_CONNECTION_LIMIT, options_.connections);
    add(MHD_OPTION_PER_IP_CONNECTION_LIMIT, options_.connectionsPerClient);
    // None of MHD's: the housekeeper closes idle connections (EnforceDeadlines).
    add(MHD_OPTION_CONNECTION_TIMEOUT, 0);
    add(MHD_OPTION_CONNECTION_MEMORY_LIMIT, kConnectionMemoryBytes);
    add(MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&ServerCallbacks::OnCompleted), this);
    add(MHD_OPTION_NOTIFY_CONNECTION, reinterpret_cast<intptr_t>(&ServerCallbacks::OnConnection), this);
    if (tls) {
        add(MHD_OPTION_HTTPS_MEM_KEY, 0, const_cast<char*>(cert_.keyPem.c_str()));
        add(MHD_OPTION_HTTPS_MEM_CERT, 0, const_cast<char*>(cert_.certPem.c_str()));
    }
    add(MHD_OPTION_END, 0);
    const std::string where = options_.bindAddress + " port " + std::to_string(port);
    // Bound first on a socket of our own, so the message can say why (the library only says it failed):
    // kept as the listener when connections are dealt out, else only tried.
    if (dealt) {
        mainListen_ = ListenOn(address, ipv6_ ? sizeof v6 : sizeof v4, where);
    } else if (port != 0) {
        ::close(ListenOn(address, ipv6_ ? sizeof v6 : sizeof v4, where));
    }
    {
        std::lock_guard lock(lastErrorMutex_);
        lastHttpError_.clear();
    }
    MHD_Daemon* d = MHD_start_daemon(flags, 0, nullptr, nullptr, &ServerCallbacks::OnAccess, context,
                                     MHD_OPTION_ARRAY, o.data(), MHD_OPTION_END);
    if (!d) {
        std::lock_guard lock(lastErrorMutex_);
        throw std::runtime_error("cannot listen on " + where + ": " +
                                 (lastHttpError_.empty() ? std::string("the HTTP library did not start")
                                                         : ServerLogger::Escape(lastHttpError_)));
    }
    if (dealt) {
        acceptorWake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (acceptorWake_ < 0) {
            MHD_stop_daemon(d);
            throw std::runtime_error("cannot make the acceptor's wake-up event");
        }
        acceptor_ = std::thread([this, d] { AcceptLoop(d); });
    }
    return d;
}

int ServicesServer::ListenOn(const sockaddr* address, unsigned length, const std::string& where) {
    const int fd = ::socket(address->sa_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) throw std::runtime_error("cannot listen on " + where + ": " + std::strerror(errno));
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (address->sa_family == AF_INET6) ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    if (::bind(fd, address, length) == 0 && ::listen(fd, SOMAXCONN) == 0) return fd;
    const int error = errno;
    ::close(fd);
    if (error == EADDRINUSE)
        throw std::runtime_error("cannot listen on " + where +
                                 ": the port is in use (by a listener or a connection of this machine)");
    if (error == EADDRNOTAVAIL)
        throw std::runtime_error("cannot listen on " + where + ": " + options_.bindAddress +
                                 " is not an address of this machine");
    throw std::runtime_error("cannot listen on " + where + ": " + std::strerror(error));
}

void ServicesServer::AcceptLoop(MHD_Daemon* daemon) {
    pollfd watched[2] = {{mainListen_, POLLIN, 0}, {acceptorWake_, POLLIN, 0}};
    for (;;) {
        if (::poll(watched, 2, -1) < 0 && errno != EINTR) return;
        if (watched[1].revents != 0) return;
        for (;;) {
            sockaddr_storage from{};
            socklen_t length = sizeof from;
            const int c = ::accept4(mainListen_, reinterpret_cast<sockaddr*>(&from), &length,
                                    SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (c < 0) {
                if (errno == EINTR || errno == ECONNABORTED) continue;
                // Out of descriptors or memory: the waiting connections stay queued; look again shortly
                // rather than spin on a listener that stays ready.
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                break;
            }
            // The limits per client and in all, and their refusals, are MHD's as for its own accepts; it
            // closes what it does not take.
            MHD_add_connection(daemon, c, reinterpret_cast<const sockaddr*>(&from), length);
        }
    }
}

void ServicesServer::Start() {
    if (Running()) return;
    unsigned char probe[16];
    if (inet_pton(AF_INET, options_.bindAddress.c_str(), probe) == 1)
        ipv6_ = false;
    else if (inet_pton(AF_INET6, options_.bindAddress.c_str(), probe) == 1)
        ipv6_ = true;
    else
        throw std::runtime_error("not a numeric IPv4 or IPv6 address: " + options_.bindAddress);
    if (options_.port < 0 || options_.port > 65532)
        throw std::runtime_error("port " + std::to_string(options_.port) + " is out of range (0 to 65532)");
    if (options_.dataDir.empty()) throw std::runtime_error("no data folder given");

    // The folder's own name may be a link the operator chose; nothing inside it may be. Checked before
    // anything is written there, the log file included.
    PrepareDataFolder(options_.dataDir, true);
    // Before anything is written there: a second server on the folder changes nothing of the first's.
    // PostgreSQL keeps what instances share in the database; the game's own server holds its file alone.
    if (options_.databaseUrl.empty() && !options_.dataForThisProcessOnly && !folderLock_)
        folderLock_ = std::make_unique<FolderLock>(options_.dataDir);
    if (!logger_) {
        ServerLogger::Options lo;
        lo.sink = options_.log;
        lo.file = options_.logFile;
        lo.fileMaxBytes = options_.logMaxBytes;
        lo.windowSeconds = options_.logRepeatSeconds;
        logger_ = std::make_unique<ServerLogger>(lo);
        if (!logger_->FileProblem().empty()) throw std::runtime_error("log " + logger_->FileProblem());
    }
    auto log = [this](const std::string& line) { Log(line); };
    const auto db = options_.dataDir / "services.db";
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) CheckDataFile(db.string() + suffix);
    // Only a folder that held data before can have lost a file; a first start makes them all.
    const bool known = Exists(db);
    // A configuration of an earlier start may still watch the storage that is replaced now.
    config_.reset();
    if (options_.databaseUrl.empty()) {
        OpenStorage(db);
    } else {
        try {
            storage_ = std::make_unique<PgStorage>(options_.databaseUrl, options_.databaseConnections,
                                                   options_.maxDataBytes);
        } catch (const std::invalid_argument& e) {
            throw std::runtime_error(e.what());
        }
        Log("storage: PostgreSQL " + PgStorage::Describe(options_.databaseUrl));
    }
    const auto configFile = options_.dataDir / "remote-config.json";
    if (options_.databaseUrl.empty()) {
        if (options_.renewDamagedFiles) RenewConfiguration(configFile, known);
        config_ = std::make_unique<RemoteConfigFile>(configFile, log);
    } else {
        // Every instance serves the one in the database; the file only gives a new database its first.
        CheckDataFile(configFile);
        config_ = std::make_unique<SharedRemoteConfig>(*storage_, configFile, log);
    }
    tokenFile_ = options_.dataDir / "operator-token";
    // One process: its file is the token. Instances sharing a database: the database's digest is.
    const std::string token = options_.databaseUrl.empty() ? ReadToken(known) : SettleSharedToken();
    // A pass phrase that is not usable throws here; the message says why without quoting it.
    router_ = std::make_unique<ServicesRouter>(
        *storage_, *config_, token,
        [this](const std::string& key, const std::string& line) { Log(key, line); }, options_.limits,
        options_.reportPassPhrase);
    if (!options_.webDir.empty()) router_->ServeSite(options_.webDir);
    {
        Observability o;
        o.notReady = [this] { return NotReady(); };
        o.metrics = [this] { return MetricsText(); };
        for (const std::string& a : options_.metricsFrom)
            if (auto canonical = CanonicalAddress(a)) o.metricsFrom.push_back(*canonical);
        o.storageError = [this] { metrics_.CountStorageError(); };
        router_->Observe(std::move(o));
    }
    std::vector<std::string> hosts;
    if (options_.bindAddress != "0.0.0.0" && options_.bindAddress != "::")
        hosts.push_back(options_.bindAddress);
    const auto tls = options_.dataDir / "tls";
    if (options_.renewDamagedFiles && known)
        for (const char* name : {"cert.pem", "key.pem"})
            if (!Exists(tls / name))
                Notice("services file " + (tls / name).string() + " was missing; made a new one");
    std::vector<std::string> renewed;
    cert_ = TlsCertificate::LoadOrCreate(tls, hosts, options_.renewDamagedFiles ? &renewed : nullptr);
    for (const std::string& line : renewed) Notice(line);

    {
        std::lock_guard lock(heldMutex_);
        stopping_ = false;
    }
    const int base = options_.port;
    try {
        main_ = Open(Listener::Main, base, false);
        geo_[0] = Open(Listener::Geo1, base ? base + 1 : 0, true);
        geo_[1] = Open(Listener::Geo2, base ? base + 2 : 0, false);
        geo_[2] = Open(Listener::Geo3, base ? base + 3 : 0, false);
    } catch (...) {
        Stop();
        throw;
    }
    housekeeper_ = std::thread([this] { Housekeeping(); });
    if (options_.callerMayServe) {
        serveWake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (serveWake_ < 0) {
            Stop();
            throw std::runtime_error("cannot make the server's wake-up event");
        }
        server_ = std::thread([this] { ServeLoop(); });
    }
    Log("listening on http://" + MainHost() + " (geolocation: https://" + GeoHost(1) + ", http://" +
        GeoHost(2) + ", http://" + GeoHost(3) + "); data in " + options_.dataDir.string() +
        "; operator token " +
        (Exists(tokenFile_) ? "in " + tokenFile_.string() : std::string("the database's")));
}

void ServicesServer::Notice(const std::string& line) {
    if (options_.notices)
        options_.notices(line);
    else
        Log(line);
}

void ServicesServer::OpenStorage(const std::filesystem::path& db) {
    const bool renew = options_.renewDamagedFiles;
    try {
        // Renewing is worth a look at every page: a damaged page found later would fail requests instead.
        storage_ = std::make_unique<SqliteStorage>(db.string(), options_.maxDataBytes, renew);
    } catch (const StorageDamaged& e) {
        const std::string why = WithoutPrefix(e.what(), "storage: ");
        if (!renew)
            throw StorageDamaged(db.string() + ": " + why +
                                 "; restore it from a copy, or move it away and a new one is made");
        const auto aside = KeepAside(db, {"-wal", "-shm", "-journal"});
        Notice("services file " + db.string() + " is damaged (" + why + "); moved it to " + aside.string() +
               " and made a new one");
        storage_ = std::make_unique<SqliteStorage>(db.string(), options_.maxDataBytes);
    }
    if (options_.dataForThisProcessOnly) static_cast<SqliteStorage&>(*storage_).ForThisProcessOnly();
}

void ServicesServer::RenewConfiguration(const std::filesystem::path& file, bool known) {
    // Refused as anywhere in the folder when it is not ours to read; renewed only when it is and it is bad.
    CheckDataFile(file);
    if (!Exists(file)) {
        if (known) Notice("services file " + file.string() + " was missing; made a new one");
        return;
    }
    std::string why;
    try {
        RemoteConfigFile::Check(ReadDataFile(file, RemoteConfigFile::kMaxBytes).value_or(""));
    } catch (const std::invalid_argument& e) {
        why = e.what();
    } catch (const std::runtime_error& e) {
        why = WithoutPrefix(e.what(), file.string() + ": ");
    }
    if (why.empty()) return;
    const auto aside = KeepAside(file);
    Notice("services file " + file.string() + " is damaged (" + why + "); moved it to " + aside.string() +
           " and made a new one");
}

std::string ServicesServer::ReadToken(bool known) {
    if (options_.renewDamagedFiles && known && !Exists(tokenFile_))
        Notice("services file " + tokenFile_.string() + " was missing; made a new one");
    const auto read = [this] {
        bool narrowed = false;
        std::string token = ReadOrMakeOwnerOnly(
            tokenFile_, [] { return RandomHex(32) + "\n"; }, &narrowed);
        while (!token.empty() && (token.back() == '\n' || token.back() == '\r' || token.back() == ' '))
            token.pop_back();
        if (narrowed)
            Log(tokenFile_.string() + " was readable by others; now it is readable by its owner only");
        return token;
    };
    std::string token = read();
    if (token.size() >= 32) return token;
    if (!options_.renewDamagedFiles)
        throw std::runtime_error(tokenFile_.string() + ": the operator token is too short");
    const auto aside = KeepAside(tokenFile_);
    Notice("services file " + tokenFile_.string() +
           " is damaged (the operator token is too short); moved it to " + aside.string() +
           " and made a new one");
    return read();
}

std::string ServicesServer::SettleSharedToken() {
    const bool hadFile = Exists(tokenFile_);
    const auto held = storage_->OperatorDigest();
    const auto takeTheDatabases = [&] {
        Log("operator token: the one the database holds, set by the first instance on it (its " +
            tokenFile_.filename().string() + " file); this instance keeps no copy");
        return std::string();
    };
    if (held && !hadFile && !options_.replaceOperatorToken) return takeTheDatabases();
    const std::string digest = Sha256Hex(ReadToken(false));
    if (options_.replaceOperatorToken) {
        storage_->KeepOperatorDigest(digest, true);
        if (held && *held != digest)
            Log("operator token: replaced, for every instance on the database, by the one in " +
                tokenFile_.string() + "; console sessions opened with the old one have ended");
        return "";
    }
    if (storage_->KeepOperatorDigest(digest, false) == digest) return "";
    if (!hadFile) {
        // Another instance started on this new database a moment before, and its token was kept first.
        std::error_code ec;
        std::filesystem::remove(tokenFile_, ec);
        return takeTheDatabases();
    }
    throw std::runtime_error(
        tokenFile_.string() +
        " holds another operator token than the one the database holds (set by the first instance on it); "
        "copy that instance's operator-token file here, remove this one to take the database's, or start "
        "with --replace-operator-token to make this one the token of every instance");
}

void ServicesServer::Housekeeping() {
    std::unique_lock lock(heldMutex_);
    while (!stopping_) {
        lock.unlock();
        EnforceDeadlines();
        logger_->Tick();
        lock.lock();
        const auto now = std::chrono::steady_clock::now();
        // Deadlines and log summaries are looked at a few times a second.
        auto next = now + std::chrono::milliseconds(200);
        for (auto it = held_.begin(); it != held_.end();) {
            // A client that gave up is let go at once: held for nobody, it would only take a connection.
            if (it->until <= now || ClientGone(it->fd)) {
                MHD_resume_connection(it->connection);
                it = held_.erase(it);
            } else {
                next = std::min(next, it->until);
                ++it;
            }
        }
        heldWake_.wait_until(lock, next);
    }
}

void ServicesServer::ServeLoop() {
    const int all = ::epoll_create1(EPOLL_CLOEXEC);
    if (all < 0) {
        Log("cannot wait on the listeners: epoll_create1 failed");
        return;
    }
    auto watch = [all](int fd) {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = fd;
        ::epoll_ctl(all, EPOLL_CTL_ADD, fd, &ev);
    };
    watch(serveWake_);
    for (MHD_Daemon* d : {main_, geo_[0], geo_[1], geo_[2]})
        if (const MHD_DaemonInfo* info = d ? MHD_get_daemon_info(d, MHD_DAEMON_INFO_EPOLL_FD) : nullptr)
            watch(info->epoll_fd);
    for (;;) {
        // Connection time-outs are MHD's to keep: it says how long it may wait at most.
        long long waitMs = 1000;
        for (MHD_Daemon* d : {main_, geo_[0], geo_[1], geo_[2]}) {
            MHD_UNSIGNED_LONG_LONG due = 0;
            if (d && MHD_get_timeout(d, &due) == MHD_YES) waitMs = std::min<long long>(waitMs, due);
        }
        epoll_event ready[8];
        const int n = ::epoll_wait(all, ready, 8, static_cast<int>(waitMs));
        bool woken = false;
        for (int i = 0; i < n; ++i) woken = woken || ready[i].data.fd == serveWake_;
        if (woken) break;
        Serve();
    }
    ::close(all);
}

void ServicesServer::EndServeLoop() {
    if (!server_.joinable()) return;
    const std::uint64_t one = 1;
    (void)!::write(serveWake_, &one, sizeof one);
    server_.join();
}

void ServicesServer::TakeOverServing() {
    EndServeLoop();
}

void ServicesServer::CommitWithoutDiskSyncs() {
    if (options_.dataForThisProcessOnly) static_cast<SqliteStorage&>(*storage_).WithoutDiskSyncs();
}

void ServicesServer::Serve() {
    std::lock_guard lock(serveMutex_);
    for (MHD_Daemon* d : {main_, geo_[0], geo_[1], geo_[2]})
        if (d) MHD_run(d);
}

std::size_t ServicesServer::Drain(std::chrono::milliseconds deadline) {
    if (!Running()) return 0;
    draining_ = true;
    if (acceptor_.joinable()) {
        const std::uint64_t one = 1;
        (void)!::write(acceptorWake_, &one, sizeof one);
        acceptor_.join();
    }
    // Closing our own listener refuses what waits in its queue; MHD's give theirs back to be closed later.
    if (mainListen_ >= 0) {
        quiesced_.push_back(mainListen_);
        mainListen_ = -1;
    }
    for (MHD_Daemon* d : {main_, geo_[0], geo_[1], geo_[2]}) {
        if (!d) continue;
        const MHD_socket fd = MHD_quiesce_daemon(d);
        if (fd != MHD_INVALID_SOCKET) quiesced_.push_back(fd);
    }
    {
        // A held request is never answered; there is nothing to wait for.
        std::lock_guard lock(heldMutex_);
        for (const Held& h : held_) MHD_resume_connection(h.connection);
        held_.clear();
        heldWake_.notify_all();
    }
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        std::size_t busy = 0;
        {
            std::lock_guard lock(watchMutex_);
            for (auto& [connection, entry] : watched_) {
                Watched& w = *entry;
                Watched::Phase phase = w.phase.load();
                if (phase == Watched::Phase::Closing || w.fd < 0) continue;
                if (phase == Watched::Phase::Headers) {
                    const auto activity = ActivityOf(w.fd);
                    if (activity && activity->WaitsForARequest() &&
                        w.phase.compare_exchange_strong(phase, Watched::Phase::Closing)) {
                        ::shutdown(w.fd, SHUT_RDWR);
                        continue;
                    }
                }
                ++busy;
            }
        }
        if (busy == 0 || std::chrono::steady_clock::now() >= end) return busy;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

/// One readiness query and its outcome, shared with the thread that asks it: a storage that hangs keeps
/// its thread, not the probe's answer.
struct ReadyCheck {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::string why;
};

void ServicesServer::AskStorage() {
    if (!options_.databaseUrl.empty()) {
        (void)storage_->OperatorDigest();
        return;
    }
    // The open connection would go on reading a file whose mode no longer lets its owner: look at the
    // file itself, and ask it through a connection of its own.
    const auto db = options_.dataDir / "services.db";
    struct stat st {};
    if (::stat(db.c_str(), &st) != 0) throw std::runtime_error(db.string() + " is missing");
    if ((st.st_mode & 0600) != 0600)
        throw std::runtime_error(db.string() + " cannot be read and written by its owner");
    sqlite3* connection = nullptr;
    const int opened = sqlite3_open_v2(db.c_str(), &connection, SQLITE_OPEN_READONLY, nullptr);
    std::string error;
    if (opened == SQLITE_OK) {
        sqlite3_busy_timeout(connection, static_cast<int>(options_.readySeconds * 1000));
        if (sqlite3_exec(connection, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) !=
            SQLITE_OK)
            error = sqlite3_errmsg(connection);
    } else {
        error = connection ? sqlite3_errmsg(connection) : "cannot be opened";
    }
    sqlite3_close(connection);
    if (!error.empty()) throw std::runtime_error(db.string() + ": " + error);
}

std::string ServicesServer::NotReady() {
    std::shared_ptr<ReadyCheck> check;
    {
        std::lock_guard lock(readyMutex_);
        if (ready_) {
            std::lock_guard l(ready_->mutex);
            if (!ready_->finished) return "the storage has not answered the last readiness query yet";
        }
        if (readyCheck_.joinable()) readyCheck_.join();
        ready_ = check = std::make_shared<ReadyCheck>();
        readyCheck_ = std::thread([this, check] {
            std::string why;
            try {
                AskStorage();
            } catch (const std::exception& e) {
                why = ServerLogger::Escape(e.what());
            }
            std::lock_guard l(check->mutex);
            check->why = why;
            check->finished = true;
            check->done.notify_all();
        });
    }
    std::unique_lock l(check->mutex);
    if (!check->done.wait_for(l, std::chrono::duration<double>(options_.readySeconds),
                              [&] { return check->finished; })) {
        char text[32];
        std::snprintf(text, sizeof text, "%g s", options_.readySeconds);
        return std::string("the storage did not answer within ") + text;
    }
    return check->why;
}

std::string ServicesServer::MetricsText() {
    ServerMetrics::Gauges g;
    {
        std::lock_guard lock(watchMutex_);
        g.openConnections = watched_.size();
    }
    if (options_.databaseUrl.empty()) {
        std::uint64_t bytes = 0;
        for (const char* suffix : {"", "-wal"}) {
            struct stat st {};
            if (::stat((options_.dataDir / ("services.db" + std::string(suffix))).c_str(), &st) == 0)
                bytes += static_cast<std::uint64_t>(st.st_size);
        }
        g.dataBytes = bytes;
    } else {
        g.dataBytes = storage_->DataBytes();
    }
    try {
        for (const PayoutStatus status :
             {PayoutStatus::Received, PayoutStatus::Approved, PayoutStatus::Refused, PayoutStatus::Paid})
            g.payouts[PayoutStatusName(status)] = 0;
        for (const StoredForm& f : storage_->Forms()) ++g.payouts[PayoutStatusName(f.status)];
    } catch (const std::exception&) {
        // The storage is away: the figures that need it are left out, the others still tell.
        g.payouts.clear();
        metrics_.CountStorageError();
    }
    return metrics_.Text(g);
}

void ServicesServer::Reload() {
    if (logger_ && !logger_->Reopen()) Log("log " + logger_->FileProblem() + "; the log goes to stderr only");
    if (config_) config_->Refresh();
    Log("reloaded: log file reopened, remote configuration read again");
}

void ServicesServer::Stop() {
    EndServeLoop();
    {
        std::lock_guard lock(readyMutex_);
        if (readyCheck_.joinable()) readyCheck_.join();
        ready_.reset();
    }
    if (acceptor_.joinable()) {
        const std::uint64_t one = 1;
        (void)!::write(acceptorWake_, &one, sizeof one);
        acceptor_.join();
    }
    for (int* fd : {&acceptorWake_, &mainListen_}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
    if (serveWake_ >= 0) ::close(serveWake_);
    serveWake_ = -1;
    {
        std::lock_guard lock(heldMutex_);
        stopping_ = true;
        for (const Held& h : held_) MHD_resume_connection(h.connection);
        held_.clear();
        heldWake_.notify_all();
    }
    if (housekeeper_.joinable()) housekeeper_.join();
    for (MHD_Daemon*& d : geo_) {
        if (d) MHD_stop_daemon(d);
        d = nullptr;
    }
    if (main_) MHD_stop_daemon(main_);
    main_ = nullptr;
    for (int fd : quiesced_) ::close(fd);
    quiesced_.clear();
    draining_ = false;
    folderLock_.reset();
}

int ServicesServer::Port(Listener listener) const {
    MHD_Daemon* d = listener == Listener::Main ? main_ : geo_[static_cast<int>(listener) - 1];
    if (!d) return 0;
    if (listener == Listener::Main && mainListen_ >= 0) {
        sockaddr_storage bound{};
        socklen_t length = sizeof bound;
        if (::getsockname(mainListen_, reinterpret_cast<sockaddr*>(&bound), &length) != 0) return 0;
        return ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6*>(&bound)->sin6_port
                                                 : reinterpret_cast<const sockaddr_in*>(&bound)->sin_port);
    }
    const MHD_DaemonInfo* info = MHD_get_daemon_info(d, MHD_DAEMON_INFO_BIND_PORT);
    return info ? info->port : 0;
}

std::string ServicesServer::HostOf(int port) const {
    std::string host = options_.bindAddress;
    if (host == "0.0.0.0") host = "127.0.0.1";
    if (host == "::") host = "::1";
    if (ipv6_) host = "[" + host + "]";
    return host + ":" + std::to_string(port);
}

std::string ServicesServer::MainHost() const {
    return HostOf(Port(Listener::Main));
}

std::string ServicesServer::GeoHost(int service) const {
    return HostOf(Port(static_cast<Listener>(service)));
}

std::map<std::string, std::string> ServicesServer::Placeholders() const {
    return {{"{services}", MainHost()},
            {"{geo1}", GeoHost(1)},
            {"{geo2}", GeoHost(2)},
            {"{geo3}", GeoHost(3)},
            {"{services_cert}", cert_.certFile.string()}};
}

void ServicesServer::SetFault(Service service, Fault fault) {
    router_->Faults().Set(service, std::move(fault));
}

void ServicesServer::SetFault(const std::string& name, const std::string& kind, const std::string& text) {
    auto service = ServiceFromName(name);
    if (!service)
        throw std::invalid_argument(
            "unknown service \"" + name +
            "\" (probe, geo1, geo2, geo3, time, config, auth, cloud, form, analytics)");
    auto k = FaultKindFromName(kind);
    if (!k)
        throw std::invalid_argument("unknown fault \"" + kind +
                                    "\" (none, http500, refuse, empty, garbage, timeout, json TEXT)");
    if (*k != FaultKind::Json && !text.empty())
        throw std::invalid_argument("only the json fault takes a text");
    SetFault(*service, {*k, text});
}

void ServicesServer::ClearFaults() {
    router_->Faults().ClearAll();
}

void ServicesServer::SetGeo(const std::string& country, const std::string& ip) {
    router_->SetGeo({country, ip});
}

void ServicesServer::SetTime(std::optional<std::int64_t> unixTime) {
    router_->SetTime(unixTime);
}

void ServicesServer::SetConfig(const std::string& text) {
    config_->Replace(text);
}

std::size_t ServicesServer::HeldRequests() {
    std::lock_guard lock(heldMutex_);
    // Under the lock: a connection let go here or by the housekeeper is never looked at again, so its
    // descriptor cannot be another connection's by then.
    for (auto it = held_.begin(); it != held_.end();) {
        if (ClientGone(it->fd)) {
            MHD_resume_connection(it->connection);
            it = held_.erase(it);
        } else {
            ++it;
        }
    }
    return held_.size();
}

std::vector<StoredForm> ServicesServer::Forms() {
    return storage_->Forms();
}

std::vector<PayoutChange> ServicesServer::PayoutHistory(std::int64_t id) {
    return storage_->History(id);
}

nlohmann::json ServicesServer::CloudTree() {
    return router_->CloudTree();
}

nlohmann::json ServicesServer::ConfigContent() {
    return config_->Current();
}

std::vector<StoredEvent> ServicesServer::AnalyticsEvents() {
    return storage_->Events();
}

}  // namespace gorlanth::server
