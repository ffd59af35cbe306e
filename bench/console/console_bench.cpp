// SPDX-License-Identifier: MIT
// The operator's console with 100,000 payout requests: the queue call and the CSV export, in server time
// (the router called without sockets), beside their targets and beside what decoding every request at each
// call (the queue before its facts were kept in the database) costs at the same size.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/ResidentMemory.h"
#include "cashout/ReportCipher.h"
#include "cashout/ReportPassPhrase.h"
#include "server/RemoteConfigFile.h"
#include "server/ServicesRouter.h"
#include "server/SqliteStorage.h"

namespace {

using Clock = std::chrono::steady_clock;
// The router and the key that enciphers the reports both take this phrase. They have to agree, or
// the desk could not decode what the bench stores.
constexpr const char* kPhrase = "Gorlanth-local-1";
constexpr int kRequests = 100000;

double Ms(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

std::string Report(int i) {
    const std::string device = "device-" + std::to_string(i % 40000);
    return "ID - " + std::to_string(1 + i % 5) + "$ - " + std::to_string(1 + i % 5) +
           ".000(EUR/EUR)\n$Profit - [1*1]\n$Revenue - 4.000*" + std::to_string(i % 7) +
           ".000\n$Rev. Ads - 1*1 - [3]\nAds R*B - [3*3] - [0]\nOfferwall - [0*0*0]\nGameInfo - 1*1*1\nBuff "
           "- "
           "0*0*0\nTime - [1*1] - [60*60] - [0.02*0.02]\nVouchers - [1*2000000*0.5] - [*0]\nCurrency - 1*1\n"
           "GameData - Germany*Germany*de*0.1.0*(0.1.0)\nID - Player*" +
           device + "\nIP - 198.51." + std::to_string(i % 250) + "." + std::to_string(i % 199) +
           "**\nDate - a**b**c";
}

}  // namespace

int main() {
    namespace fs = std::filesystem;
    // The process ID in the name gives two benches running at once a folder each.
    const fs::path folder =
        fs::temp_directory_path() / ("gorlanth-console-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    {
        // Storage and config are declared ahead of the router that works on them, so they outlive
        // it.
        gorlanth::server::SqliteStorage storage((folder / "services.db").string());
        storage.ForThisProcessOnly();
        storage.WithoutDiskSyncs();
        gorlanth::server::RemoteConfigFile config(folder / "remote-config.json", nullptr);
        gorlanth::server::ServicesRouter router(storage, config, std::string(64, 'a'), nullptr,
                                                gorlanth::server::RouterLimits{}, kPhrase);
        const auto key = gorlanth::PassPhraseKey(kPhrase, "bench");
        auto t = Clock::now();
        // Requests go straight into the storage, past the router. The 60,000 addresses repeat from
        // index 60,000 on, so the first 40,000 players have two requests and the rest one, while
        // each account number is unique.
        for (int i = 0; i < kRequests; ++i)
            storage.AddForm({{"emailAddress", "player" + std::to_string(i % 60000) + "@example.com"},
                             {"entry.785109500", gorlanth::EncipherReport(key, Report(i))},
                             {"entry.1417047358", i % 2 ? "PayPal" : "Bank"},
                             {"entry.1143269957", "DE44 5001 0517 " + std::to_string(10000000 + i)}});
        std::printf("console bench: %d requests stored in %.1f s\n", kRequests, Ms(t) / 1000);

        // Today's floor before the facts were kept: every call decoded every request.
        gorlanth::server::PayoutDesk& desk = router.Desk();
        // Taken once before the queue calls, so that the first reading of the facts is timed alone
        // and does not weigh on the first view measured below.
        t = Clock::now();
        const auto snapshot = desk.Take();
        const double readOnce = Ms(t);
        std::printf("  reading the facts of all of them once (a database from before): %.1f s\n",
                    readOnce / 1000);
        t = Clock::now();
        std::size_t decoded = 0;
        // Decodes each form of the snapshot again to get the cost the queue calls are shown
        // beside. Counting the results gives the loop something to do with them.
        for (const auto& f : snapshot.forms) decoded += desk.Decode(f).decoded ? 1 : 0;
        const double decodeAll = Ms(t);

        gorlanth::server::HttpRequest signin;
        signin.method = "POST";
        signin.path = "/console/api/signin";
        signin.headers["content-type"] = "application/json";
        // The token is the same 64 letters the router was built with.
        signin.body = R"({"token": ")" + std::string(64, 'a') + R"("})";
        signin.client = "127.0.0.1";
        const auto opened = router.Handle(signin);
        std::string cookie;
        // Keeps the part of the header before the first semicolon, which is what a browser sends
        // back: "k=v; HttpOnly" becomes "k=v". Without a semicolon, find gives npos and substr
        // keeps the whole value.
        for (const auto& [k, v] : opened.headers)
            if (k == "Set-Cookie") cookie = v.substr(0, v.find(';'));

        // Sends a signed-in GET through the router's own entry point, so the time covers the whole
        // handling of a request and not just the query behind it.
        auto call = [&](const std::string& path, const std::map<std::string, std::string>& query) {
            gorlanth::server::HttpRequest r;
            r.method = "GET";
            r.path = path;
            r.query = query;
            r.headers["cookie"] = cookie;
            r.client = "127.0.0.1";
            return router.Handle(r);
        };
        struct View {
            const char* what;
            std::map<std::string, std::string> query;
        };
        // The views cover different work. Page 2,000 at 25 a page starts after 49,975 rows, the
        // middle of the queue. The two searches aim at one request each, index 59,999 by its
        // address and index 99,999 by its account number, and the last two combine filters with a
        // sort.
        const View views[] = {
            {"first page, newest first", {}},
            {"page 2,000 of 25", {{"page", "2000"}}},
            {"search by e-mail", {{"q", "player59999@"}}},
            {"search by the account's last digits", {{"q", "10099999"}}},
            {"received, with signs, sorted by amount, 100 a page",
             {{"status", "received"}, {"signs", "yes"}, {"sort", "asked"}, {"size", "100"}}},
            {"not covered, 2 to 4 EUR, by e-mail",
             {{"covered", "no"}, {"min", "2"}, {"max", "4"}, {"sort", "email"}, {"order", "asc"}}},
        };
        std::printf(
            "  queue call, median of 15 (target under 50 ms; decoding every request, as each call did "
            "before, takes %.0f ms alone):\n",
            decodeAll);
        for (const auto& v : views) {
            std::vector<double> runs;
            std::size_t total = 0;
            for (int i = 0; i < 15; ++i) {
                const auto t0 = Clock::now();
                const auto reply = call("/console/api/requests", v.query);
                // The time is taken before the status check, so parsing the reply is not counted,
                // and a failed first call still leaves one entry for the median below to read.
                runs.push_back(Ms(t0));
                if (reply.status != 200) {
                    std::printf("    %s: answer %d %s\n", v.what, reply.status, reply.body.c_str());
                    break;
                }
                total = nlohmann::json::parse(reply.body)["total"].get<std::size_t>();
            }
            std::sort(runs.begin(), runs.end());
            // With 15 sorted runs the index is 15 / 2 = 7, the middle one. After an early break it
            // is the upper middle of the runs made.
            std::printf("    %-52s %7.2f ms  (%zu found) %s\n", v.what, runs[runs.size() / 2], total,
                        runs[runs.size() / 2] < 50 ? "" : "MISSED");
        }

        // The baseline is read after the queue calls, so memory they left in use is not charged to
        // the export.
        const long before = gorlanth::bench::ResidentKiB();
        long peak = before;
        t = Clock::now();
        const auto reply = call("/console/api/export.csv", {});
        std::size_t bytes = 0, lines = 0;
        // An empty chunk ends the export. A streamed reply is pulled piece by piece, each piece
        // replacing the last, so the CSV is not gathered here and the peak shows what the server
        // holds. A reply without a stream passes once, as its body.
        for (std::string chunk = reply.stream ? reply.stream() : reply.body; !chunk.empty();
             chunk = reply.stream ? reply.stream() : "") {
            bytes += chunk.size();
            lines += static_cast<std::size_t>(std::count(chunk.begin(), chunk.end(), '\n'));
            peak = std::max(peak, gorlanth::bench::ResidentKiB());
        }
        const double exportMs = Ms(t);
        // One line is taken off the count for the CSV's header.
        std::printf(
            "  export of all %zu rows (%.1f MB): %.2f s (target under 10 s) %s; resident memory grew by "
            "%.1f MB while the CSV was %.1f MB\n",
            lines - 1, bytes / 1e6, exportMs / 1000, exportMs < 10000 ? "" : "MISSED",
            (peak - before) / 1024.0, bytes / 1e6);
        std::printf(
            "  (before: 5.1 s at 2,000 requests and 21.4 s at 4,000, each row weighed against every "
            "other twice)\n");
        (void)decoded;
    }
    // The block above has ended, so the storage is closed before its folder is deleted.
    fs::remove_all(folder);
    return 0;
}
