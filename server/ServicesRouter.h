// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/Console.h"
#include "server/Fault.h"
#include "server/HttpExchange.h"
#include "server/PayoutDesk.h"
#include "server/RemoteConfig.h"
#include "server/ServerLog.h"
#include "server/Storage.h"
#include "server/WebSite.h"

namespace gorlanth::server {

/// What the three geolocation stand-ins answer, each in its own format.
struct GeoAnswer {
    std::string country = "Germany";
    std::string ip = "203.0.113.7";
};

/// What one account and one client address may do. 0 switches a limit off.
struct RouterLimits {
    /// Bytes of paths and values one cloud account may store; past it a write gets 507.
    std::uint64_t accountBytes = 1 << 20;
    /// Per client address and minute: new accounts (either sign-in), payout forms and analytics events;
    /// past it a request gets 429.
    unsigned accountsPerMinute = 0;
    unsigned formsPerMinute = 0;
    unsigned eventsPerMinute = 0;
};

/// What the router answers of the server's health and its figures, from the HTTP layer that knows them.
struct Observability {
    /// "" when the storage answered a query within its bound, else why not.
    std::function<std::string()> notReady;
    /// The /metrics text.
    std::function<std::string()> metrics;
    /// Client addresses (numeric, canonical) that may read /metrics without the operator token.
    std::vector<std::string> metricsFrom;
    /// Called for each request that met a storage error.
    std::function<void()> storageError;
};

/// Every service of the server as one function from a request to a reply, with no sockets in it: the HTTP
/// layer calls it from its threads, tests and the fuzzer call it directly. It never throws; a malformed
/// request gets a 4xx reply.
///
/// Main listener: GET /probe; GET /time; POST /services/init, POST /services/signin, POST
/// /services/signin/token and GET /services/config (services token); GET /cloud/status, POST
/// /cloud/auth/anonymous, POST /cloud/auth/token and POST /cloud/auth/delete (cloud token), PUT
/// /cloud/db/users/ID/... (the token of user ID); POST /forms/NAME/formResponse and POST /analytics/batch
/// (each with the player's services token when it has one); GET /services/payouts (services token: the
/// player's own payout requests); GET /operator/forms, /operator/cloud, /operator/analytics,
/// /operator/config, POST /operator/forms/ID/status, PUT /operator/config (operator token); the operator's
/// console under /console; GET /pages/NAME. Geolocation listeners: GET /json/ (services 1 and 2) and GET /
/// (service 3).
class ServicesRouter {
  public:
    /// Longest cloud path, deepest node, most events in one batch.
    static constexpr std::size_t kMaxCloudPath = 512;
    static constexpr std::size_t kMaxCloudDepth = 16;
    static constexpr std::size_t kMaxBatchEvents = 1000;

    /// None are owned; all outlive the router. A non-empty `operatorToken` becomes the one the storage
    /// keeps (its digest, replacing another); with an empty one the storage's stays. Without
    /// `reportPassPhrase` payout reports stay enciphered; one that is not usable throws PassPhraseError.
    ServicesRouter(Storage& storage, RemoteConfig& config, const std::string& operatorToken, KeyedLog log,
                   RouterLimits limits = {}, const std::string& reportPassPhrase = "");

    HttpReply Handle(const HttpRequest& request);

    /// The reply to a request that needs nothing but its listener, method and path (the time), as Handle
    /// would give it; nullptr for any other, which then goes to Handle. The HTTP layer asks this first, so
    /// that the busiest endpoint costs no request to be built. The reply is this thread's, valid until its
    /// next call here.
    const HttpReply* Quick(Listener listener, std::string_view method, std::string_view path) const;

    /// Set before the first request: /healthz, /readyz and /metrics answer from it.
    void Observe(Observability observability) { observe_ = std::move(observability); }

    FaultTable& Faults() { return faults_; }
    gorlanth::server::Console& Console() { return *console_; }
    /// Serves the game's browser build from `folder` under /play/ (before the first request).
    void ServeSite(std::filesystem::path folder);
    PayoutDesk& Desk() { return *desk_; }
    void SetGeo(GeoAnswer answer);
    GeoAnswer Geo() const;
    /// The Unix time the time service answers from now on; nothing for the clock.
    void SetTime(std::optional<std::int64_t> unixTime);

    /// The stored cloud nodes as one tree.
    nlohmann::json CloudTree();

  private:
    HttpReply Route(const HttpRequest& r);
    HttpReply ApplyFault(const Fault& fault) const;
    HttpReply Geolocation(const HttpRequest& r, int which);
    const HttpReply& Time() const;
    HttpReply SignIn(const HttpRequest& r, AccountKind kind);
    /// Signs in again with a token of an earlier sign-in (the bearer): the same answer as then, or 401
    /// when no live account of `kind` holds it.
    HttpReply SignInAgain(const HttpRequest& r, AccountKind kind);
    /// Takes `cost` from the client's allowance of one kind; a 429 reply when it is used up.
    std::optional<HttpReply> Spend(const HttpRequest& r, int kind, unsigned perMinute, std::size_t cost);
    HttpReply Config(const HttpRequest& r);
    HttpReply CloudAuthDelete(const HttpRequest& r);
    HttpReply CloudWrite(const HttpRequest& r, const std::string& path);
    HttpReply Form(const HttpRequest& r);
    HttpReply AnalyticsBatch(const HttpRequest& r);
    HttpReply Payouts(const HttpRequest& r);
    HttpReply Operator(const HttpRequest& r, const std::string& what);
    HttpReply OperatorStatus(const HttpRequest& r, const std::string& idText);
    /// GET /healthz, /readyz, /metrics.
    HttpReply Health(const HttpRequest& r, const std::string& what);
    std::optional<std::string> Bearer(const HttpRequest& r) const;
    std::optional<std::string> UserOf(const HttpRequest& r, AccountKind kind);

    Storage& storage_;
    RemoteConfig& config_;
    KeyedLog log_;
    RouterLimits limits_;
    /// When this instance last had the storage forget the full buckets of each kind, in Unix ms.
    std::atomic<std::int64_t> swept_[3] = {0, 0, 0};
    /// Services tokens this instance found live lately, by digest, with when: while the database is away
    /// they still get the configuration, and nothing else does.
    static constexpr std::size_t kMaxRememberedTokens = 10000;
    static constexpr std::chrono::hours kRememberTokens{1};
    std::mutex tokensMutex_;
    std::map<std::string, std::chrono::steady_clock::time_point> liveTokens_;
    std::unique_ptr<PayoutDesk> desk_;
    std::unique_ptr<gorlanth::server::Console> console_;
    std::unique_ptr<WebSite> site_;
    FaultTable faults_;
    Observability observe_;
    mutable std::mutex geoMutex_;
    GeoAnswer geo_;
    std::atomic<bool> fixedTime_{false};
    std::atomic<std::int64_t> time_{0};
};

}  // namespace gorlanth::server
