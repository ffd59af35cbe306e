#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "server/Console.h"
#include "server/Fault.h"
#include "server/HttpExchange.h"
#include "server/PayoutDesk.h"
#include "server/RemoteConfigFile.h"
#include "server/ServerLog.h"
#include "server/Storage.h"

namespace gorlanth::server {

/// What the three geolocation stand-ins answer, each in its own format.
struct GeoAnswer {
    std::string country = "Germany";
    std::string ip = "203.0.113.7";
};

/// Every service of the server as one function from a request to a reply, with no sockets in it: the HTTP
/// layer calls it from its threads, tests and the fuzzer call it directly. It never throws; a malformed
/// request gets a 4xx reply.
///
/// Main listener: GET /probe; GET /time; POST /services/init, POST /services/signin, GET
/// /services/config (services token); GET /cloud/status, POST /cloud/auth/anonymous, POST
/// /cloud/auth/delete (cloud token), PUT /cloud/db/users/ID/... (the token of user ID); POST
/// /forms/NAME/formResponse and POST /analytics/batch (each with the player's services token when it has
/// one); GET /services/payouts (services token: the player's own payout requests); GET /operator/forms,
/// /operator/cloud, /operator/analytics, /operator/config, POST /operator/forms/ID/status (operator token);
/// the operator's console under /console; GET /pages/NAME. Geolocation listeners: GET /json/ (services 1
/// and 2) and GET / (service 3).
class ServicesRouter {
  public:
    /// Longest cloud path, deepest node, most events in one batch.
    static constexpr std::size_t kMaxCloudPath = 512;
    static constexpr std::size_t kMaxCloudDepth = 16;
    static constexpr std::size_t kMaxBatchEvents = 1000;

    /// None are owned; all outlive the router. Without `reportPassPhrase` payout reports stay enciphered;
    /// one that is not usable throws PassPhraseError.
    ServicesRouter(Storage& storage, RemoteConfigFile& config, std::string operatorToken, ServerLog log,
                   const std::string& reportPassPhrase = "");

    HttpReply Handle(const HttpRequest& request);

    FaultTable& Faults() { return faults_; }
    gorlanth::server::Console& Console() { return *console_; }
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
    HttpReply Time() const;
    HttpReply SignIn(AccountKind kind);
    HttpReply Config(const HttpRequest& r);
    HttpReply CloudAuthDelete(const HttpRequest& r);
    HttpReply CloudWrite(const HttpRequest& r, const std::string& path);
    HttpReply Form(const HttpRequest& r);
    HttpReply AnalyticsBatch(const HttpRequest& r);
    HttpReply Payouts(const HttpRequest& r);
    HttpReply Operator(const HttpRequest& r, const std::string& what);
    HttpReply OperatorStatus(const HttpRequest& r, const std::string& idText);
    std::optional<std::string> Bearer(const HttpRequest& r) const;
    std::optional<std::string> UserOf(const HttpRequest& r, AccountKind kind);

    Storage& storage_;
    RemoteConfigFile& config_;
    std::string operatorDigest_;
    ServerLog log_;
    std::unique_ptr<PayoutDesk> desk_;
    std::unique_ptr<gorlanth::server::Console> console_;
    FaultTable faults_;
    mutable std::mutex geoMutex_;
    GeoAnswer geo_;
    std::atomic<bool> fixedTime_{false};
    std::atomic<std::int64_t> time_{0};
};

}  // namespace gorlanth::server
