// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "server/HttpExchange.h"

namespace gorlanth::server {

/// What /metrics shows of the HTTP layer, counted as the answers go out: requests by endpoint and status,
/// their durations, and the refusals by kind. The endpoints and statuses are fixed lists, so what a client
/// asks for can neither grow the output nor the memory. Safe from any thread; a count costs one relaxed
/// atomic add.
class ServerMetrics {
  public:
    /// The endpoint label of a request: the route it takes, not its path ("/cloud/db/", not a user's path).
    static std::string_view Endpoint(Listener listener, std::string_view path);

    void CountAnswer(Listener listener, std::string_view path, int status, double seconds);
    /// Storage errors the router met (a database away, a full disk, a failed query).
    void CountStorageError() { storageErrors_.fetch_add(1, std::memory_order_relaxed); }

    /// What the process adds at the time of the scrape.
    struct Gauges {
        std::size_t openConnections = 0;
        /// Nothing when the storage cannot say.
        std::optional<std::uint64_t> dataBytes;
        /// Payout requests by status name; empty when the storage could not be asked.
        std::map<std::string, std::int64_t> payouts;
    };
    /// The Prometheus text format (version 0.0.4).
    std::string Text(const Gauges& gauges) const;

    static constexpr std::array<double, 14> kBuckets = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05,
                                                        0.1,    0.25,  0.5,    1,     2.5,  5,     10};

  private:
    static constexpr std::array<std::string_view, 23> kEndpoints = {"/probe",
                                                                    "/time",
                                                                    "/services/init",
                                                                    "/services/signin",
                                                                    "/services/signin/token",
                                                                    "/services/config",
                                                                    "/services/payouts",
                                                                    "/cloud/status",
                                                                    "/cloud/auth/anonymous",
                                                                    "/cloud/auth/token",
                                                                    "/cloud/auth/delete",
                                                                    "/cloud/db/",
                                                                    "/forms/NAME/formResponse",
                                                                    "/analytics/batch",
                                                                    "/operator/",
                                                                    "/console",
                                                                    "/pages/",
                                                                    "/healthz",
                                                                    "/readyz",
                                                                    "/metrics",
                                                                    "geo1",
                                                                    "geo2",
                                                                    "other"};
    /// "geo3" shares a slot with nothing: it is its own listener's only path.
    static constexpr std::size_t kEndpointCount = kEndpoints.size() + 1;
    static constexpr std::array<int, 24> kStatuses = {200, 201, 204, 301, 302, 303, 304, 400,
                                                      401, 403, 404, 405, 409, 411, 413, 415,
                                                      429, 431, 500, 501, 502, 503, 504, 507};
    static constexpr std::size_t kStatusCount = kStatuses.size() + 1;
    static constexpr std::array<int, 5> kRefusals = {413, 429, 431, 503, 507};
    static std::size_t EndpointIndex(Listener listener, std::string_view path);
    static std::string_view EndpointName(std::size_t index);
    static std::size_t StatusIndex(int status);

    std::array<std::array<std::atomic<std::uint64_t>, kStatusCount>, kEndpointCount> requests_{};
    std::array<std::atomic<std::uint64_t>, kBuckets.size() + 1> durations_{};
    std::atomic<std::uint64_t> durationMicros_{0};
    std::atomic<std::uint64_t> storageErrors_{0};
};

}  // namespace gorlanth::server
