// SPDX-License-Identifier: MIT
#include "server/ServicesRouter.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>

#include "platform/util/BoundedJson.h"
#include "server/RemoteConfigFile.h"
#include "server/Tokens.h"
#include "server/WebSite.h"

namespace gorlanth::server {

namespace {

/// Texts from clients may hold bytes that are not UTF-8; they go out replaced rather than failing the reply.
constexpr auto kReplace = nlohmann::json::error_handler_t::replace;

/// The payout form's fields, in the order they are stored.
const char* const kFormFields[] = {"emailAddress", "entry.785109500", "entry.1417047358", "entry.1143269957"};

/// Decodes one application/x-www-form-urlencoded component; false on a bad escape.
bool DecodeComponent(std::string_view in, std::string& out) {
    out.clear();
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < in.size(); ++i) {
        char c = in[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            // Two characters must follow the percent sign: "%41" passes and gives 4 * 16 + 1 = 65,
            // the letter A, while "%4" at the end of the text is refused.
            if (i + 2 >= in.size()) return false;
            int hi = hex(in[i + 1]);
            int lo = hex(in[i + 2]);
            if (hi < 0 || lo < 0) return false;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += c;
        }
    }
    return true;
}

/// A path segment of the cloud database: letters, digits, '_' and '-'.
bool GoodSegment(std::string_view s) {
    // An empty segment is refused too, so "users//x" and a path ending in a slash do not pass. The
    // limit counts bytes.
    if (s.empty() || s.size() > 128) return false;
    for (unsigned char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
              c == '-'))
            return false;
    return true;
}

/// PostgreSQL keeps no NUL in a text, so neither back end takes one: what is refused must not depend on it.
bool HasNul(std::string_view s) {
    return s.find('\0') != std::string_view::npos;
}

/// Whether `s` is UTF-8 as a database of UTF-8 texts takes it.
bool IsUtf8(const std::string& s) {
    // dump() in its default strict mode throws type_error for a text that is not UTF-8, so the
    // JSON library does the checking. The result itself is thrown away.
    try {
        (void)nlohmann::json(s).dump();
        return true;
    } catch (const nlohmann::json::type_error&) {
        return false;
    }
}

// Requests without an address share the name "?", and with it one allowance and one log key.
std::string ClientOf(const HttpRequest& r) {
    return r.client.empty() ? "?" : r.client;
}

}  // namespace

HttpReply HttpReply::Error(int status, const std::string& message) {
    return Json(status, nlohmann::json{{"error", message}}.dump(-1, ' ', false, kReplace));
}

// The console is given log_, since the parameter log has been moved from by then. Members are made
// in the order the class declares them, so log_ and desk_ have to be declared before console_,
// which uses both.
ServicesRouter::ServicesRouter(Storage& storage, RemoteConfig& config, const std::string& operatorToken,
                               KeyedLog log, RouterLimits limits, const std::string& reportPassPhrase)
    : storage_(storage),
      config_(config),
      log_(std::move(log)),
      limits_(limits),
      desk_(std::make_unique<PayoutDesk>(storage, reportPassPhrase)),
      console_(std::make_unique<gorlanth::server::Console>(*desk_, storage, log_, &config)) {
    if (!operatorToken.empty()) storage_.KeepOperatorDigest(Sha256Hex(operatorToken), true);
}

// Charges cost to the client's bucket and returns the 429 reply when it cannot pay, nothing when
// the request may go on. kind is the index into both name lists and into swept_: 0 for accounts, 1
// for forms, 2 for events. A limit of 0 per minute turns the check off.
std::optional<HttpReply> ServicesRouter::Spend(const HttpRequest& r, int kind, unsigned perMinute,
                                               std::size_t cost) {
    if (perMinute == 0) return std::nullopt;
    static const char* const kNames[] = {"accounts", "payout forms", "analytics events"};
    static const char* const kKinds[] = {"accounts", "forms", "events"};
    // The buckets are in the storage, so that an address has one allowance however many instances it
    // reaches.
    const Allowance allowance{static_cast<double>(perMinute), perMinute / 60000.0};
    // System time since the epoch, because the buckets are shared through the storage and a steady
    // clock's readings cannot be compared between machines.
    const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    // A bucket that has filled up again is as good as none: this instance has them forgotten once a minute.
    std::int64_t last = swept_[kind].load();
    // Several threads may find the sweep due; the exchange succeeds for one of them, and that one
    // does it. A minute is enough because an empty bucket fills in 60000 ms at this rate.
    if (now - last >= 60000 && swept_[kind].compare_exchange_strong(last, now))
        storage_.ForgetFullBuckets(kKinds[kind], allowance, now);
    const auto left = storage_.Spend(kKinds[kind], ClientOf(r), allowance, static_cast<double>(cost), now);
    if (!left) return std::nullopt;
    // A cost above the capacity is reckoned as a full bucket, the most there can be to wait for.
    // With 10 a minute, a cost of 1 and 0.25 left, 0.75 / 10 * 60 = 4.5 seconds become 5.
    const double need = std::min(allowance.capacity, static_cast<double>(cost));
    const long wait = static_cast<long>(std::ceil((need - *left) / perMinute * 60));
    if (log_)
        log_("limit:" + std::to_string(kind) + ":" + ClientOf(r),
             std::string("limits: ") + ClientOf(r) + " sent more than " + std::to_string(perMinute) + " " +
                 kNames[kind] + " in a minute; refused with 429");
    HttpReply reply = HttpReply::Error(
        429, std::string("too many ") + kNames[kind] + " from this address; try again later");
    reply.headers.emplace_back("Retry-After", std::to_string(std::max(1L, wait)));
    return reply;
}

void ServicesRouter::SetGeo(GeoAnswer answer) {
    std::lock_guard lock(geoMutex_);
    geo_ = std::move(answer);
}

// Returns a copy, so that the caller can build its reply without holding the lock while SetGeo may
// replace the answer.
GeoAnswer ServicesRouter::Geo() const {
    std::lock_guard lock(geoMutex_);
    return geo_;
}

void ServicesRouter::SetTime(std::optional<std::int64_t> unixTime) {
    time_.store(unixTime.value_or(0));
    fixedTime_.store(unixTime.has_value());
}

// Exceptions from the handlers become replies here. The order of the catch blocks matters:
// std::exception has to stay last, or it would catch exceptions derived from it before their own
// block is reached. The details of an unexpected failure go to the log, while the client gets a
// plain 500.
HttpReply ServicesRouter::Handle(const HttpRequest& request) {
    try {
        return Route(request);
    } catch (const StorageFull& e) {
        if (observe_.storageError) observe_.storageError();
        if (log_)
            log_("storage-full", std::string(e.what()) + ": writes are refused with 507 until there is room");
        return HttpReply::Error(507, "the server's storage is full");
    } catch (const StorageUnavailable& e) {
        if (observe_.storageError) observe_.storageError();
        if (log_) log_("storage-unavailable", std::string(e.what()) + ": requests get 503 until it is back");
        return HttpReply::Error(503, "the server's database is unavailable; try again shortly");
    } catch (const std::exception& e) {
        if (log_)
            log_("failed:" + request.path,
                 "services: " + request.method + " " + request.path + " failed: " + e.what());
        return HttpReply::Error(500, "internal error");
    }
}

// Refuse and Timeout yield no body but an action other than a normal answer, for the caller to
// carry out. Empty and Garbage come with status 200, so a client that looks at the status alone
// takes them for success.
HttpReply ServicesRouter::ApplyFault(const Fault& fault) const {
    HttpReply r;
    switch (fault.kind) {
        case FaultKind::None:
            break;
        case FaultKind::Http500:
            return HttpReply::Text(500, "Internal Server Error");
        case FaultKind::Refuse:
            r.action = HttpReply::Action::Close;
            return r;
        case FaultKind::Timeout:
            r.action = HttpReply::Action::Hold;
            return r;
        case FaultKind::Empty:
            return HttpReply::Text(200, "");
        case FaultKind::Garbage:
            return HttpReply::Text(200, "<html><body>Service temporarily unavailable</body></html>",
                                   "text/html; charset=utf-8");
        case FaultKind::Json:
            return HttpReply::Json(200, fault.body);
    }
    return r;
}

HttpReply ServicesRouter::Route(const HttpRequest& r) {
    const std::string& p = r.path;
    auto only = [&](const char* method) { return r.method == method; };
    // Checks the method first, then a fault set for the service, and runs the handler last. A
    // request with the wrong method thus gets 405 even while a fault is set, and a fault stands in
    // for the handler entirely, so nothing is stored.
    auto serve = [&](Service service, const char* method, auto&& handler) -> HttpReply {
        if (!only(method)) return HttpReply::Error(405, "method not allowed");
        if (auto fault = faults_.Get(service)) return ApplyFault(*fault);
        return handler();
    };

    // A geolocation request returns from this switch whatever its path, so the routes below are
    // reached from the main listener alone.
    switch (r.listener) {
        case Listener::Geo1:
        case Listener::Geo2:
            if (p != "/json/" && p != "/json") return HttpReply::Error(404, "not found");
            return serve(r.listener == Listener::Geo1 ? Service::Geo1 : Service::Geo2, "GET",
                         [&] { return Geolocation(r, r.listener == Listener::Geo1 ? 1 : 2); });
        case Listener::Geo3:
            if (p != "/") return HttpReply::Error(404, "not found");
            return serve(Service::Geo3, "GET", [&] { return Geolocation(r, 3); });
        case Listener::Main:
            break;
    }

    // Not wrapped in serve, so the faults set for services do not touch these.
    if (p == "/healthz" || p == "/readyz" || p == "/metrics") return Health(r, p);
    // The geolocation stand-ins under the main port too, so that a deployment behind one address has them.
    if (p == "/geo1/json/" || p == "/geo1/json")
        return serve(Service::Geo1, "GET", [&] { return Geolocation(r, 1); });
    if (p == "/geo2/json/" || p == "/geo2/json")
        return serve(Service::Geo2, "GET", [&] { return Geolocation(r, 2); });
    if (p == "/geo3/") return serve(Service::Geo3, "GET", [&] { return Geolocation(r, 3); });
    // substr(5) drops "/play" and keeps the slash: "/play/a.js" is passed on as "/a.js", "/play"
    // as an empty path. The slash in the prefix test keeps "/player" out. Until ServeSite is
    // called, these paths end in 404.
    if (site_ && (p == "/play" || p.starts_with("/play/"))) return site_->Handle(r, p.substr(5));
    if (p == "/probe") return serve(Service::Probe, "GET", [] { return HttpReply::Text(200, "OK"); });
    if (p == "/time") return serve(Service::Time, "GET", [&] { return Time(); });
    // Service::Auth covers both kinds of sign-in, so a fault set there hits the /services sign-in
    // and the /cloud/auth routes together.
    if (p == "/services/init")
        return serve(Service::Auth, "POST",
                     [] { return HttpReply::Json(200, R"({"status":"initialized"})"); });
    if (p == "/services/signin")
        return serve(Service::Auth, "POST", [&] { return SignIn(r, AccountKind::Services); });
    if (p == "/services/signin/token")
        return serve(Service::Auth, "POST", [&] { return SignInAgain(r, AccountKind::Services); });
    if (p == "/services/config") return serve(Service::Config, "GET", [&] { return Config(r); });
    if (p == "/cloud/status")
        return serve(Service::Auth, "GET", [] { return HttpReply::Json(200, R"({"status":"Available"})"); });
    if (p == "/cloud/auth/anonymous")
        return serve(Service::Auth, "POST", [&] { return SignIn(r, AccountKind::Cloud); });
    if (p == "/cloud/auth/token")
        return serve(Service::Auth, "POST", [&] { return SignInAgain(r, AccountKind::Cloud); });
    if (p == "/cloud/auth/delete") return serve(Service::Auth, "POST", [&] { return CloudAuthDelete(r); });
    // The handler gets the part after the ten characters of "/cloud/db/":
    // "/cloud/db/users/abc/gold" becomes "users/abc/gold".
    if (p.starts_with("/cloud/db/"))
        return serve(Service::Cloud, "PUT", [&] { return CloudWrite(r, p.substr(10)); });
    // The prefix is 7 and the ending 13 characters long, so a size above 20 means that at least
    // one character of a name stands between them. Which name it is makes no difference to Form.
    if (p.starts_with("/forms/") && p.size() > 20 && p.compare(p.size() - 13, 13, "/formResponse") == 0)
        return serve(Service::Form, "POST", [&] { return Form(r); });
    if (p == "/analytics/batch") return serve(Service::Analytics, "POST", [&] { return AnalyticsBatch(r); });
    // The player's own requests come from the payout form's service, and fail with it.
    if (p == "/services/payouts") return serve(Service::Form, "GET", [&] { return Payouts(r); });
    if (p.starts_with("/operator/")) return Operator(r, p.substr(10));
    if (p == "/console" || p.starts_with("/console/")) return console_->Handle(r);
    if (p == "/pages/instagram" || p == "/pages/telegram") {
        if (!only("GET")) return HttpReply::Error(405, "method not allowed");
        const std::string name = p == "/pages/instagram" ? "Instagram" : "Telegram";
        return HttpReply::Text(200,
                               "<!doctype html><title>Gorlanth</title><p>Gorlanth on " + name +
                                   " (the local services server stands in for it).</p>\n",
                               "text/html; charset=utf-8");
    }
    return HttpReply::Error(404, "not found");
}

// Route reads site_ without a lock, so this belongs before the first request.
void ServicesRouter::ServeSite(std::filesystem::path folder) {
    site_ = std::make_unique<WebSite>(std::move(folder));
}

HttpReply ServicesRouter::Health(const HttpRequest& r, const std::string& what) {
    if (r.method != "GET") return HttpReply::Error(405, "method not allowed");
    if (what == "/healthz") return HttpReply::Text(200, "OK\n");
    if (what == "/readyz") {
        const std::string why = observe_.notReady ? observe_.notReady() : "";
        if (!why.empty()) return HttpReply::Text(503, "not ready: " + why + "\n");
        return HttpReply::Text(200, "ready\n");
    }
    const auto& from = observe_.metricsFrom;
    // The address list is tried first, and a token is looked for when the client is not on it.
    // With an empty list the operator token is the one way in.
    if (std::find(from.begin(), from.end(), r.client) == from.end()) {
        const auto token = Bearer(r);
        if (!token || !console_->Sessions().IsOperatorToken(*token))
            return HttpReply::Error(
                403, "the metrics are for the addresses of --metrics-from, or the operator token");
    }
    return HttpReply::Text(200, observe_.metrics ? observe_.metrics() : "",
                           "text/plain; version=0.0.4; charset=utf-8");
}

HttpReply ServicesRouter::Geolocation(const HttpRequest&, int which) {
    // The three shapes differ in their keys: the first says country_name where the others say
    // country, and the second has a status and calls the address query. A client has to read the
    // shape of the route it asked.
    const GeoAnswer geo = Geo();
    nlohmann::json j;
    switch (which) {
        case 1:
            j = {{"ip", geo.ip}, {"version", "IPv4"}, {"country_name", geo.country}};
            break;
        case 2:
            j = {{"status", "success"}, {"country", geo.country}, {"query", geo.ip}};
            break;
        default:
            j = {{"ip", geo.ip}, {"country", geo.country}};
            break;
    }
    return HttpReply::Json(200, j.dump(-1, ' ', false, kReplace));
}

// The reference points to a reply that belongs to the calling thread and is rewritten by that
// thread's later calls, so it must be used or copied there before the next call.
const HttpReply& ServicesRouter::Time() const {
    std::int64_t now = fixedTime_.load() ? time_.load()
                                         : std::chrono::duration_cast<std::chrono::seconds>(
                                               std::chrono::system_clock::now().time_since_epoch())
                                               .count();
    // The busiest endpoint answers the same body all second: each thread makes its reply once a second.
    thread_local std::int64_t madeFor = -1;
    thread_local HttpReply reply;
    // An empty body marks a reply not made yet; without this test a fixed time of -1 would equal
    // the starting value and go out without content.
    if (now != madeFor || reply.body.empty()) {
        char text[48];
        std::snprintf(text, sizeof text, "{\"UnixTimeStamp\":%lld}", static_cast<long long>(now));
        reply = HttpReply::Json(200, text);
        madeFor = now;
    }
    return reply;
}

// A null result means that the request has to go through Handle, not that it failed. The reply is
// the calling thread's own from Time.
const HttpReply* ServicesRouter::Quick(Listener listener, std::string_view method,
                                       std::string_view path) const {
    // Route's own steps for the time: another method gets its 405 there, a fault its answer.
    if (listener != Listener::Main || path != "/time" || method != "GET" || faults_.Get(Service::Time))
        return nullptr;
    return &Time();
}

std::optional<std::string> ServicesRouter::Bearer(const HttpRequest& r) const {
    const std::string* h = r.Header("authorization");
    // "Bearer " is 7 characters, so a size of 8 is the least that leaves a token; with 256 as the
    // most, a token has up to 249 characters. Outside this range the header counts as missing.
    if (!h || !h->starts_with("Bearer ") || h->size() < 8 || h->size() > 256) return std::nullopt;
    return h->substr(7);
}

std::optional<std::string> ServicesRouter::UserOf(const HttpRequest& r, AccountKind kind) {
    auto token = Bearer(r);
    if (!token) return std::nullopt;
    return storage_.AccountOf(kind, Sha256Hex(*token));
}

namespace {

HttpReply SignedInAs(AccountKind kind, const std::string& id, const std::string& token) {
    if (kind == AccountKind::Services)
        return HttpReply::Json(
            200, nlohmann::json{{"player_id", id}, {"token", token}}.dump(-1, ' ', false, kReplace));
    return HttpReply::Json(200, nlohmann::json{{"user_id", id}, {"token", token}, {"display_name", ""}}.dump(
                                    -1, ' ', false, kReplace));
}

}  // namespace

HttpReply ServicesRouter::SignIn(const HttpRequest& r, AccountKind kind) {
    // Charged before the account is made, so a refused request leaves nothing in the storage. The
    // storage gets the token's digest and the client the token itself, so a client that loses it
    // has to make a new account.
    if (auto refused = Spend(r, 0, limits_.accountsPerMinute, 1)) return *refused;
    const std::string id = RandomId(28);
    const std::string token = RandomHex(32);
    storage_.AddAccount(kind, id, Sha256Hex(token));
    return SignedInAs(kind, id, token);
}

HttpReply ServicesRouter::SignInAgain(const HttpRequest& r, AccountKind kind) {
    // Makes no account, so it costs nothing of the client's allowance; a token is too long to guess, and a
    // refusal is not logged, so guessing cannot flood the log either.
    auto token = Bearer(r);
    auto user = token ? storage_.AccountOf(kind, Sha256Hex(*token)) : std::nullopt;
    if (!user) return HttpReply::Error(401, "this account is not known here; sign in anew");
    return SignedInAs(kind, *user, *token);
}

// The token is looked at before the content is read. One found live is remembered with the time,
// and that memory is consulted when the storage throws StorageUnavailable; while the storage
// answers, its word decides.
HttpReply ServicesRouter::Config(const HttpRequest& r) {
    const auto token = Bearer(r);
    if (!token) return HttpReply::Error(401, "sign in first");
    const std::string digest = Sha256Hex(*token);
    const auto now = std::chrono::steady_clock::now();
    try {
        if (!storage_.AccountOf(AccountKind::Services, digest)) return HttpReply::Error(401, "sign in first");
        std::lock_guard lock(tokensMutex_);
        // A digest already held needs no new slot, so room is made for a new one alone: entries
        // older than kRememberTokens go first.
        if (liveTokens_.size() >= kMaxRememberedTokens && !liveTokens_.contains(digest)) {
            std::erase_if(liveTokens_, [&](const auto& kept) { return now - kept.second > kRememberTokens; });
            // Still full: forget them all; each is looked at again once the database is back.
            if (liveTokens_.size() >= kMaxRememberedTokens) liveTokens_.clear();
        }
        liveTokens_[digest] = now;
    } catch (const StorageUnavailable&) {
        // The token cannot be looked at while the database is away: one this instance found live lately
        // still gets the last good content, so that players already in the game keep it; any other waits
        // for the database like every other call.
        std::lock_guard lock(tokensMutex_);
        const auto kept = liveTokens_.find(digest);
        // The bare throw passes the StorageUnavailable on to Handle, which answers 503.
        if (kept == liveTokens_.end() || now - kept->second > kRememberTokens) throw;
    }
    return HttpReply::Json(200, nlohmann::json{{"values", config_.Current()}}.dump(-1, ' ', false, kReplace));
}

HttpReply ServicesRouter::CloudAuthDelete(const HttpRequest& r) {
    // The account to close comes from the token and not from the request's body, so a client can
    // close its own alone.
    auto user = UserOf(r, AccountKind::Cloud);
    if (!user) return HttpReply::Error(401, "not signed in");
    storage_.CloseAccount(AccountKind::Cloud, *user);
    return HttpReply::Json(200, nlohmann::json{{"deleted", *user}}.dump(-1, ' ', false, kReplace));
}

HttpReply ServicesRouter::CloudWrite(const HttpRequest& r, const std::string& path) {
    // The shape of the path is checked before the token, so that a malformed one is refused
    // without a lookup in the storage.
    if (path.size() > kMaxCloudPath) return HttpReply::Error(400, "path too long");
    std::vector<std::string_view> segments;
    std::string_view rest(path);
    while (true) {
        auto slash = rest.find('/');
        // With no slash left, substr(0, npos) takes the rest as the last segment: "users/abc/gold"
        // splits into "users", "abc" and "gold". The views point into path and are valid as long
        // as it is.
        segments.push_back(rest.substr(0, slash));
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    if (segments.size() > kMaxCloudDepth) return HttpReply::Error(400, "path too deep");
    for (auto s : segments)
        if (!GoodSegment(s)) return HttpReply::Error(400, "bad path segment");
    if (segments.size() < 2 || segments[0] != "users")
        return HttpReply::Error(403, "only users/ID may be written");

    auto user = UserOf(r, AccountKind::Cloud);
    if (!user) return HttpReply::Error(401, "not signed in");
    // The second segment is the account's id, so this is what keeps a user inside its own subtree.
    // It stands before the body is parsed.
    if (*user != segments[1]) {
        if (log_)
            log_("cloud-refused:" + ClientOf(r),
                 "cloud: refused a write to " + path + " from another user (" + ClientOf(r) + ")");
        return HttpReply::Error(403, "this path belongs to another user");
    }

    nlohmann::json value = ParseBoundedJson(r.body, false);
    CloudValue v;
    // The order of the tests matters: is_number_integer is true for unsigned numbers as well, so
    // the range test must come before it. 9223372036854775807 still passes, one more is refused.
    // 1.5, true, null, arrays and objects reach the last branch.
    if (value.is_string()) {
        v.text = value.get<std::string>();
        if (HasNul(v.text)) return HttpReply::Error(400, "the value may not contain a NUL character");
    } else if (value.is_number_unsigned() &&
               value.get<std::uint64_t>() >
                   static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        // Stored as a signed 64-bit number, it would come back negative.
        return HttpReply::Error(400, "the number is beyond the 64-bit range");
    } else if (value.is_number_integer()) {
        v.isText = false;
        v.number = value.get<std::int64_t>();
    } else {
        return HttpReply::Error(400, "the body must be a JSON text or whole number");
    }
    // However deep the path goes, the write is charged to "users/ID", the account that the quota
    // in limits_ is for.
    const std::string account = "users/" + std::string(segments[1]);
    if (!storage_.WriteCloud(path, v, account, limits_.accountBytes))
        return HttpReply::Error(507, "this account has used its storage quota of " +
                                         std::to_string(limits_.accountBytes) + " bytes");
    return HttpReply::Json(200, nlohmann::json{{"written", path}}.dump(-1, ' ', false, kReplace));
}

HttpReply ServicesRouter::Form(const HttpRequest& r) {
    const std::string* type = r.Header("content-type");
    if (!type || !type->starts_with("application/x-www-form-urlencoded"))
        return HttpReply::Error(415, "expected application/x-www-form-urlencoded");
    std::vector<std::pair<std::string, std::string>> given;
    std::string_view rest(r.body);
    while (!rest.empty()) {
        auto amp = rest.find('&');
        std::string_view pair = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        // Stray separators, as in "a=1&&b=2", are passed over. A part without "=" counts as a name
        // with an empty value.
        if (pair.empty()) continue;
        auto eq = pair.find('=');
        std::string name, value;
        if (!DecodeComponent(pair.substr(0, eq), name) ||
            !DecodeComponent(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1), value))
            return HttpReply::Error(400, "bad form encoding");
        given.emplace_back(std::move(name), std::move(value));
    }
    std::vector<std::pair<std::string, std::string>> fields;
    // Picks the known fields in their fixed order whatever order the client sent; others are
    // dropped. A field has to be present, but an empty value passes.
    for (const char* name : kFormFields) {
        const std::pair<std::string, std::string>* found = nullptr;
        // No break here: of a field given twice the last one counts, so
        // "emailAddress=a&emailAddress=b" stores b.
        for (const auto& g : given)
            if (g.first == name) found = &g;
        if (!found) return HttpReply::Error(400, std::string("missing field ") + name);
        if (HasNul(found->second))
            return HttpReply::Error(400, std::string("field ") + name + " may not contain a NUL character");
        if (!IsUtf8(found->second))
            return HttpReply::Error(400, std::string("field ") + name + " is not UTF-8");
        fields.push_back(*found);
    }
    // Charged after the checks, so that a form refused for its content costs nothing of the
    // allowance.
    if (auto refused = Spend(r, 1, limits_.formsPerMinute, 1)) return *refused;
    // The game sends its services token when the form is on this server: the request is then the player's.
    std::string owner;
    if (r.Header("authorization")) {
        // No authorization header means no owner and no log line; a token that matches no account
        // is logged, and the request is stored without owner all the same.
        owner = UserOf(r, AccountKind::Services).value_or("");
        if (owner.empty() && log_)
            log_("form-token:" + ClientOf(r),
                 "form: a payout request came with a token that is no player's; kept "
                 "without owner (" +
                     ClientOf(r) + ")");
    }
    const std::int64_t id = storage_.AddForm(fields, owner, r.client);
    // Read once as it is filed, so that the queue finds it in the database; what fails here is read again
    // at the console's next look, and the player's request stands either way.
    try {
        // Without the catch around it, a StorageUnavailable from here would reach Handle and
        // answer 503 for a request that is already stored, and a client that tries again could
        // file it twice.
        desk_->RefreshFacts(100);
    } catch (const std::exception& e) {
        if (log_) log_("form-facts", std::string("form: the request's facts are read later: ") + e.what());
    }
    if (log_)
        log_("form:" + ClientOf(r), "form: payout request " + std::to_string(id) + " stored" +
                                        (owner.empty() ? "" : " for its player"));
    return HttpReply::Text(200,
                           "<!doctype html><title>Gorlanth</title><p>Your response has been recorded.</p>\n",
                           "text/html; charset=utf-8");
}

// The whole batch is checked before it is charged or stored, so one bad event refuses the batch
// with nothing stored.
HttpReply ServicesRouter::AnalyticsBatch(const HttpRequest& r) {
    nlohmann::json j = ParseBoundedJson(r.body, false);
    if (!j.is_object()) return HttpReply::Error(400, "the body must be a JSON object");
    auto device = j.find("device");
    auto events = j.find("events");
    if (device == j.end() || !device->is_string() || device->get_ref<const std::string&>().empty() ||
        device->get_ref<const std::string&>().size() > 128)
        return HttpReply::Error(400, "\"device\" must be a text of 1 to 128 characters");
    if (HasNul(device->get_ref<const std::string&>()))
        return HttpReply::Error(400, "\"device\" may not contain a NUL character");
    if (events == j.end() || !events->is_array()) return HttpReply::Error(400, "\"events\" must be an array");
    if (events->size() > kMaxBatchEvents) return HttpReply::Error(413, "too many events in one batch");
    // With the player's services token the server knows whose adverts and play time these are.
    std::string owner;
    if (r.Header("authorization")) {
        owner = UserOf(r, AccountKind::Services).value_or("");
        if (owner.empty() && log_)
            log_("analytics-token:" + ClientOf(r),
                 "analytics: a batch came with a token that is no player's; kept without owner (" +
                     ClientOf(r) + ")");
    }
    std::vector<StoredEvent> batch;
    batch.reserve(events->size());
    for (const auto& e : *events) {
        if (!e.is_object()) return HttpReply::Error(400, "each event must be an object");
        auto id = e.find("id");
        auto name = e.find("name");
        auto params = e.find("params");
        if (id == e.end() || !id->is_string() || id->get_ref<const std::string&>().empty() ||
            id->get_ref<const std::string&>().size() > 128)
            return HttpReply::Error(400, "each event needs an \"id\" text of 1 to 128 characters");
        if (name == e.end() || !name->is_string() || name->get_ref<const std::string&>().empty() ||
            name->get_ref<const std::string&>().size() > 128)
            return HttpReply::Error(400, "each event needs a \"name\" text of 1 to 128 characters");
        if (HasNul(id->get_ref<const std::string&>()) || HasNul(name->get_ref<const std::string&>()))
            return HttpReply::Error(400, "an event's \"id\" and \"name\" may not contain a NUL character");
        nlohmann::json p = nlohmann::json::object();
        if (params != e.end()) {
            if (!params->is_object()) return HttpReply::Error(400, "\"params\" must be an object");
            for (const auto& [k, v] : params->items()) {
                // Booleans, null, arrays and objects are refused as values, which leaves params
                // flat.
                if (!(v.is_string() || v.is_number()))
                    return HttpReply::Error(400, "parameter \"" + k + "\" must be a number or a text");
                if (HasNul(k) || (v.is_string() && HasNul(v.get_ref<const std::string&>())))
                    return HttpReply::Error(400, "a parameter may not contain a NUL character");
            }
            p = *params;
        }
        batch.push_back({device->get<std::string>(), id->get<std::string>(), name->get<std::string>(),
                         p.dump(-1, ' ', false, kReplace), owner, ""});
    }
    // An event costs one, even if the storage turns out to have it already. An empty batch costs
    // 0.
    if (auto refused = Spend(r, 2, limits_.eventsPerMinute, batch.size())) return *refused;
    // AddEvents tells how many were new: ten sent with three known before give accepted 7 and
    // duplicates 3 below.
    const std::size_t added = storage_.AddEvents(batch);
    // The player's open requests are weighed against these events: the console reads them again.
    if (added > 0 && !owner.empty()) {
        // These two event names are the ones that call for a new reading. The test runs over the
        // whole batch, while added > 0 rules out a batch made of repeats alone.
        const bool weighed = std::any_of(batch.begin(), batch.end(), [](const StoredEvent& e) {
            return e.name == "ad_impression" || e.name == "DataUser_TimePlayed";
        });
        if (weighed) storage_.MarkFactsStale(owner);
    }
    return HttpReply::Json(
        200, nlohmann::json{{"accepted", added}, {"duplicates", batch.size() - added}}.dump(-1, ' ', false,
                                                                                            kReplace));
}

nlohmann::json ServicesRouter::CloudTree() {
    // Turns flat paths into nested objects: "users/abc/gold" with 5 becomes
    // {"users":{"abc":{"gold":5}}}.
    nlohmann::json tree = nlohmann::json::object();
    for (const auto& [path, value] : storage_.CloudNodes()) {
        nlohmann::json* node = &tree;
        std::string_view rest(path);
        while (true) {
            auto slash = rest.find('/');
            std::string key(rest.substr(0, slash));
            // A node that holds a value, or is new and so null, becomes an object first, as
            // operator[] with a key throws on a text or a number. A value stored at "users/abc"
            // gives way when a longer path below it follows.
            if (!node->is_object()) *node = nlohmann::json::object();
            node = &(*node)[key];
            if (slash == std::string_view::npos) break;
            rest.remove_prefix(slash + 1);
        }
        if (value.isText)
            *node = value.text;
        else
            *node = value.number;
    }
    return tree;
}

HttpReply ServicesRouter::Payouts(const HttpRequest& r) {
    auto user = UserOf(r, AccountKind::Services);
    if (!user) return HttpReply::Error(401, "sign in first");
    const auto forms = storage_.FormsOf(*user);
    nlohmann::json list = nlohmann::json::array();
    // Walked from the back, so the list is in the reverse of the order FormsOf gives.
    for (auto it = forms.rbegin(); it != forms.rend(); ++it) list.push_back(desk_->ForPlayer(*it));
    return HttpReply::Json(200, nlohmann::json{{"payouts", list}}.dump(-1, ' ', false, kReplace));
}

// The token is checked before the path, so without it an unknown path gets 401 like a known one.
// Routes that take POST or PUT have to stand above the general GET test; what follows that test is
// reached by GET alone.
HttpReply ServicesRouter::Operator(const HttpRequest& r, const std::string& what) {
    auto token = Bearer(r);
    if (!token || !console_->Sessions().IsOperatorToken(*token)) {
        if (log_)
            log_("operator-refused:" + ClientOf(r),
                 "operator: refused " + r.path + " without the operator token (" + ClientOf(r) + ")");
        return HttpReply::Error(401, "the operator token is needed");
    }
    // Its uses are the audit log's as well: the token is one more operator, named as such.
    const gorlanth::server::Console::Actor actor{
        gorlanth::server::Console::kTokenName, "admin",
        std::string(gorlanth::server::Console::kTokenName) + " (" + ClientOf(r) + ")", ClientOf(r)};
    // "forms/" and "/status" have 13 characters together, so a longer text has an id between them:
    // "forms/12/status" gives substr(6, 2), which is "12".
    if (what.starts_with("forms/") && what.size() > 13 && what.compare(what.size() - 7, 7, "/status") == 0) {
        if (r.method != "POST") return HttpReply::Error(405, "method not allowed");
        return OperatorStatus(r, what.substr(6, what.size() - 13));
    }
    if (what == "config" && r.method == "PUT") return console_->PutConfig(r.body, actor);
    if (what == "config/rollback") {
        if (r.method != "POST") return HttpReply::Error(405, "method not allowed");
        return console_->Rollback(r.body, actor);
    }
    if (r.method != "GET") return HttpReply::Error(405, "method not allowed");
    if (what == "forms") {
        nlohmann::json forms = nlohmann::json::array();
        for (const auto& f : storage_.Forms()) {
            // An array of name and value pairs keeps the stored order of the fields, which the
            // keys of one default JSON object would not. The owner's id is not given out, just
            // whether there is one.
            nlohmann::json fields = nlohmann::json::array();
            for (const auto& [name, value] : f.fields) fields.push_back({{"name", name}, {"value", value}});
            forms.push_back({{"id", f.id},
                             {"received", f.received},
                             {"fields", fields},
                             {"status", PayoutStatusName(f.status)},
                             {"reason", f.reason},
                             {"reference", f.reference},
                             {"owned", !f.owner.empty()}});
        }
        return HttpReply::Json(200, nlohmann::json{{"forms", forms}}.dump(-1, ' ', false, kReplace));
    }
    if (what.starts_with("forms/")) {
        const auto id = PayoutDesk::RequestId(what.substr(6));
        // No id leads to null here and so to the 404 below, which is why *id can be read after
        // that test without another.
        const nlohmann::json current = id ? desk_->CurrentState(*id) : nlohmann::json(nullptr);
        if (current.is_null())
            return HttpReply::Error(404, id ? "no request " + std::to_string(*id) : "no such request");
        return HttpReply::Json(200, nlohmann::json{{"id", *id},
                                                   {"status", current["status"]},
                                                   {"changed_by", current["by"]},
                                                   {"changed_at", current["at"]}}
                                        .dump(-1, ' ', false, kReplace));
    }
    if (what == "audit") return console_->AuditReply(r);
    if (what == "config/versions") return console_->ConfigVersionsReply(r);
    if (what == "cloud") return HttpReply::Json(200, CloudTree().dump(-1, ' ', false, kReplace));
    if (what == "analytics") {
        std::int64_t total = 0;
        nlohmann::json counts = nlohmann::json::object();
        for (const auto& [name, n] : storage_.EventCounts()) {
            counts[name] = n;
            total += n;
        }
        return HttpReply::Json(
            200, nlohmann::json{{"events", total}, {"counts", counts}}.dump(-1, ' ', false, kReplace));
    }
    if (what == "config")
        return HttpReply::Json(200,
                               nlohmann::json{{"values", config_.Current()}}.dump(-1, ' ', false, kReplace));
    return HttpReply::Error(404, "not found");
}

HttpReply ServicesRouter::OperatorStatus(const HttpRequest& r, const std::string& idText) {
    const auto id = PayoutDesk::RequestId(idText);
    if (!id) return HttpReply::Error(404, "no such request");
    AuditEntry who;
    who.who = gorlanth::server::Console::kTokenName;
    who.client = ClientOf(r);
    const auto change =
        desk_->SetStatusFromJson(*id, r.body, "operator token (" + ClientOf(r) + ")", who, false);
    if (change.code != 200) {
        // The fields in change.extra are kept and the message is added to them under "error".
        // extra has to be an object or null, since a key cannot be set on other JSON values.
        nlohmann::json j = change.extra;
        j["error"] = change.message;
        return HttpReply::Json(change.code, j.dump(-1, ' ', false, kReplace));
    }
    if (log_) {
        // The line is its own repeat key, so changes to different requests or to different
        // statuses are not folded into one summary.
        const std::string line =
            "operator: set request " + std::to_string(*id) + " to " + PayoutStatusName(change.to);
        log_(line, line);
    }
    return HttpReply::Json(
        200, nlohmann::json{{"message", change.message}, {"status", PayoutStatusName(change.to)}}.dump(
                 -1, ' ', false, kReplace));
}

}  // namespace gorlanth::server
