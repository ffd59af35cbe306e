// SPDX-License-Identifier: MIT
// The web layer's work on the main thread: 10 requests kept in flight against the local services server on
// loopback, the way a frame loop drives them (Poll, then a new request for each one that finished). Frames
// are spaced about 1 ms apart; only the main thread's own time in Poll and Send counts.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <stdlib.h>

#include "platform/net/WebClient.h"
#include "platform/net/curl/CurlTransport.h"
#include "server/ServicesServer.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Figures {
    double meanMs, p99Ms, maxMs;
    long completed;
};

Figures Run(gorlanth::WebClient& web, const std::string& url, int frames) {
    std::vector<gorlanth::WebRequest> inFlight;
    for (int i = 0; i < 10; ++i) inFlight.push_back(web.Get(url));
    std::vector<double> costs;
    costs.reserve(static_cast<std::size_t>(frames));
    long completed = 0;
    for (int f = 0; f < frames; ++f) {
        const auto t0 = Clock::now();
        web.Poll();
        for (auto& r : inFlight) {
            if (!r.Done()) continue;
            ++completed;
            r = web.Get(url);
        }
        const auto t1 = Clock::now();
        costs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        std::this_thread::sleep_for(std::chrono::microseconds(1000));
    }
    std::sort(costs.begin(), costs.end());
    double sum = 0;
    for (double c : costs) sum += c;
    return {sum / static_cast<double>(costs.size()), costs[costs.size() * 99 / 100], costs.back(), completed};
}

}  // namespace

int main() {
    char pattern[] = "/tmp/gorlanth-web-bench-XXXXXX";
    if (!::mkdtemp(pattern)) return 1;
    gorlanth::server::ServicesServerOptions options;
    options.dataDir = std::string(pattern) + "/services";
    options.log = [](const std::string&) {};
    gorlanth::server::ServicesServer server(options);
    server.Start();
    gorlanth::WebClient web(std::make_unique<gorlanth::CurlTransport>());
    const std::string url = "http://" + server.MainHost() + "/time";

    Run(web, url, 200);  // warm up: connections made, caches filled
    const Figures busy = Run(web, url, 3000);
    // Requests that stay in flight (the server holds them): the cost of waiting alone.
    server.SetFault(gorlanth::server::Service::Time, {gorlanth::server::FaultKind::Timeout, ""});
    web.Settle(std::chrono::milliseconds(100));
    const Figures held = Run(web, url, 1000);
    server.Stop();
    std::filesystem::remove_all(pattern);

    std::printf("\n%-52s %10s %10s %10s %12s  %s\n", "web layer, 10 requests in flight", "mean", "p99", "max",
                "completed", "target");
    std::printf("%-52s %7.3f ms %7.3f ms %7.3f ms %12ld  mean <= 0.2 ms: %s\n",
                "answered at once, a new request for each (3000 frames)", busy.meanMs, busy.p99Ms, busy.maxMs,
                busy.completed, busy.meanMs <= 0.2 ? "met" : "MISSED");
    std::printf("%-52s %7.3f ms\n", "  main-thread time per finished request, mean",
                busy.meanMs * 3000 / static_cast<double>(std::max(busy.completed, 1L)));
    std::printf("%-52s %7.3f ms %7.3f ms %7.3f ms %12ld  mean <= 0.2 ms: %s\n",
                "held by the server (1000 frames)", held.meanMs, held.p99Ms, held.maxMs, held.completed,
                held.meanMs <= 0.2 ? "met" : "MISSED");
    return busy.meanMs <= 0.2 && held.meanMs <= 0.2 ? 0 : 1;
}
