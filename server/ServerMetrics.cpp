// SPDX-License-Identifier: MIT
#include "server/ServerMetrics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace gorlanth::server {

namespace {

// Writes the two header lines the text format wants before a metric's samples, so a call belongs
// right before the lines of that metric.
void Family(std::string& out, const char* name, const char* type, const char* help) {
    out += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
}

std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

/// A label value as the format quotes it; the label values here are ours, but a status name is stored.
std::string Quoted(std::string_view v) {
    std::string out;
    for (char c : v) {
        // A bare backslash, quote or line break would end the label value or the sample line
        // early.
        if (c == '\\' || c == '"') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out;
}

}  // namespace

std::size_t ServerMetrics::EndpointIndex(Listener listener, std::string_view path) {
    // Looks a label up by its name, so the list can be reordered as long as "other" stays last:
    // that is what an unmatched name falls back to.
    const auto at = [](std::string_view name) {
        for (std::size_t i = 0; i < kEndpoints.size(); ++i)
            if (kEndpoints[i] == name) return i;
        return kEndpoints.size() - 1;
    };
    switch (listener) {
        case Listener::Geo1:
            return at("geo1");
        case Listener::Geo2:
            return at("geo2");
        case Listener::Geo3:
            // geo3 is not in the list: its index, one past the end, is the extra row that
            // kEndpointCount allows for and EndpointName names.
            return kEndpoints.size();
        case Listener::Main:
            break;
    }
    if (const auto query = path.find('?'); query != std::string_view::npos) path = path.substr(0, query);
    // Names without a leading slash are passed over here, since they are labels and not paths.
    // Fixed paths are matched before the prefixes below, whose rest, such as a user's path, is
    // folded into one label.
    for (std::size_t i = 0; i < kEndpoints.size(); ++i)
        if (kEndpoints[i].starts_with('/') && kEndpoints[i] == path) return i;
    if (path.starts_with("/cloud/db/")) return at("/cloud/db/");
    // The geolocation stand-ins under the main port count with their own listeners'.
    if (path.starts_with("/geo1/")) return at("geo1");
    if (path.starts_with("/geo2/")) return at("geo2");
    if (path.starts_with("/geo3/")) return kEndpoints.size();
    if (path.starts_with("/forms/") && path.ends_with("/formResponse")) return at("/forms/NAME/formResponse");
    if (path.starts_with("/operator/")) return at("/operator/");
    if (path.starts_with("/console/")) return at("/console");
    if (path.starts_with("/pages/")) return at("/pages/");
    return at("other");
}

std::string_view ServerMetrics::EndpointName(std::size_t index) {
    return index < kEndpoints.size() ? kEndpoints[index] : std::string_view("geo3");
}

std::string_view ServerMetrics::Endpoint(Listener listener, std::string_view path) {
    return EndpointName(EndpointIndex(listener, path));
}

std::size_t ServerMetrics::StatusIndex(int status) {
    for (std::size_t i = 0; i < kStatuses.size(); ++i)
        if (kStatuses[i] == status) return i;
    // A status outside the list takes the extra column past its end, shown as "other".
    return kStatuses.size();
}

void ServerMetrics::CountAnswer(Listener listener, std::string_view path, int status, double seconds) {
    requests_[EndpointIndex(listener, path)][StatusIndex(status)].fetch_add(1, std::memory_order_relaxed);
    // A duration lands in one bucket, the first whose bound is not below it: 0.003 s passes
    // 0.0005, 0.001 and 0.0025 and is counted under 0.005, while 12 s passes 10 and goes to the
    // last slot.
    std::size_t bucket = 0;
    while (bucket < kBuckets.size() && seconds > kBuckets[bucket]) ++bucket;
    durations_[bucket].fetch_add(1, std::memory_order_relaxed);
    // The sum is kept in whole microseconds so that an integer add will do: 0.0034 s adds 3400. A
    // negative time counts as 0, as it would wrap in the unsigned counter.
    durationMicros_.fetch_add(static_cast<std::uint64_t>(std::llround(std::max(0.0, seconds) * 1e6)),
                              std::memory_order_relaxed);
}

std::string ServerMetrics::Text(const Gauges& gauges) const {
    std::string out;
    Family(out, "gorlanth_http_requests_total", "counter", "Requests answered, by endpoint and status.");
    std::array<std::uint64_t, kStatusCount> byStatus{};
    for (std::size_t e = 0; e < kEndpointCount; ++e)
        for (std::size_t s = 0; s < kStatusCount; ++s) {
            const std::uint64_t n = requests_[e][s].load(std::memory_order_relaxed);
            // Added up before zero counts are skipped; the refusals further down are read from
            // these totals and have no counter of their own.
            byStatus[s] += n;
            if (n == 0) continue;
            const std::string status = s < kStatuses.size() ? std::to_string(kStatuses[s]) : "other";
            out += "gorlanth_http_requests_total{endpoint=\"" + Quoted(EndpointName(e)) + "\",status=\"" +
                   status + "\"} " + std::to_string(n) + "\n";
        }
    Family(out, "gorlanth_http_request_duration_seconds", "histogram",
           "Time from a request's head to its answer being queued.");
    std::uint64_t cumulative = 0;
    for (std::size_t b = 0; b <= kBuckets.size(); ++b) {
        // The format wants running totals: counts of 4, 2 and 1 come out as 4, 6 and 7. The same
        // variable then gives the _count line, which so agrees with the +Inf bucket even when
        // other threads count in between.
        cumulative += durations_[b].load(std::memory_order_relaxed);
        const std::string le = b < kBuckets.size() ? Number(kBuckets[b]) : "+Inf";
        out += "gorlanth_http_request_duration_seconds_bucket{le=\"" + le + "\"} " +
               std::to_string(cumulative) + "\n";
    }
    out += "gorlanth_http_request_duration_seconds_sum " +
           Number(static_cast<double>(durationMicros_.load(std::memory_order_relaxed)) / 1e6) + "\n";
    out += "gorlanth_http_request_duration_seconds_count " + std::to_string(cumulative) + "\n";
    Family(out, "gorlanth_http_open_connections", "gauge", "Connections open now.");
    out += "gorlanth_http_open_connections " + std::to_string(gauges.openConnections) + "\n";
    Family(out, "gorlanth_http_refusals_total", "counter",
           "Requests refused by a limit: 413 body too large, 429 rate, 431 head too large, 503 busy or "
           "storage away, 507 storage full.");
    // These series are written even at 0, unlike the requests above.
    for (int kind : kRefusals)
        out += "gorlanth_http_refusals_total{kind=\"" + std::to_string(kind) + "\"} " +
               std::to_string(byStatus[StatusIndex(kind)]) + "\n";
    Family(out, "gorlanth_storage_errors_total", "counter", "Requests that met a storage error.");
    out += "gorlanth_storage_errors_total " + std::to_string(storageErrors_.load(std::memory_order_relaxed)) +
           "\n";
    // Values the storage could not give are left out instead of shown as 0.
    if (gauges.dataBytes) {
        Family(out, "gorlanth_storage_data_bytes", "gauge", "What the stored data takes.");
        out += "gorlanth_storage_data_bytes " + std::to_string(*gauges.dataBytes) + "\n";
    }
    if (!gauges.payouts.empty()) {
        Family(out, "gorlanth_payout_requests", "gauge", "Payout requests stored, by status.");
        for (const auto& [status, n] : gauges.payouts)
            out += "gorlanth_payout_requests{status=\"" + Quoted(status) + "\"} " + std::to_string(n) + "\n";
    }
    return out;
}

}  // namespace gorlanth::server
