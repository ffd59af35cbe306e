// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "support/PgCluster.h"
#include "support/RawHttp.h"
#include "support/ServicesWorld.h"

namespace gorlanth {
namespace {

using testing::PgCluster;
using testing::RawHttp;
using testing::ServicesWorld;

/// One scrape read by the rules of Prometheus's text format: every sample's family has its TYPE first,
/// names and labels are well formed, values are numbers, histogram buckets grow to +Inf, which is the
/// count. A rule broken is a test failure; the samples come back by "name{labels}".
std::map<std::string, double> ParseMetrics(const std::string& text) {
    std::map<std::string, double> samples;
    // Types are noted as their lines are read, so a sample that comes ahead of its TYPE finds
    // nothing here and fails below. That is how the order of the text is checked without a second
    // pass.
    std::map<std::string, std::string> types;
    const std::regex typeLine(
        R"(# TYPE ([a-zA-Z_:][a-zA-Z0-9_:]*) (counter|gauge|histogram|summary|untyped))");
    const std::regex helpLine(R"(# HELP ([a-zA-Z_:][a-zA-Z0-9_:]*) .*)");
    // Group 1 is the name and group 2 the label block with its braces. A label value may hold a
    // backslash only as part of an escaped backslash, quote or n. The whole line has to match, so
    // anything after the number makes it no sample.
    const std::regex sample(
        R"(([a-zA-Z_:][a-zA-Z0-9_:]*)(\{([a-zA-Z_][a-zA-Z0-9_]*="([^"\\\n]|\\[\\"n])*"(,[a-zA-Z_][a-zA-Z0-9_]*="([^"\\\n]|\\[\\"n])*")*)?\})? ([-+]?([0-9]*\.?[0-9]+([eE][-+]?[0-9]+)?|Inf|NaN)))");
    std::istringstream in(text);
    std::string line;
    // Checked on the whole text, because getline hands back a last line without its line feed just
    // like the others.
    EXPECT_TRUE(text.empty() || text.back() == '\n') << "the last line ends with a line feed";
    while (std::getline(in, line)) {
        std::smatch m;
        if (line.starts_with("# TYPE")) {
            EXPECT_TRUE(std::regex_match(line, m, typeLine)) << line;
            EXPECT_FALSE(types.count(m[1])) << "a family declared twice: " << line;
            types[m[1]] = m[2];
            continue;
        }
        if (line.starts_with("# HELP")) {
            EXPECT_TRUE(std::regex_match(line, m, helpLine)) << line;
            continue;
        }
        if (line.starts_with("#")) continue;
        if (!std::regex_match(line, m, sample)) {
            ADD_FAILURE() << "not a sample: " << line;
            continue;
        }
        // A histogram's samples carry a suffix its TYPE line lacks:
        // gorlanth_http_request_duration_seconds_count is looked up without "_count". The suffix
        // is cut only when the full name has no TYPE and the shorter one has, so a family whose
        // own name ends in "_count" stays whole.
        std::string family = m[1];
        for (const char* suffix : {"_bucket", "_sum", "_count"})
            if (!types.count(family) && family.ends_with(suffix) &&
                types.count(family.substr(0, family.size() - std::strlen(suffix))))
                family = family.substr(0, family.size() - std::strlen(suffix));
        EXPECT_TRUE(types.count(family)) << "no TYPE before " << line;
        // The key keeps the label block as it was written, so a test that looks a sample up must
        // give the labels in the server's order. A sample without labels is keyed by its name
        // alone.
        const std::string key = std::string(m[1]) + std::string(m[2]);
        EXPECT_FALSE(samples.count(key)) << "a sample twice: " << line;
        samples[key] = std::stod(m[8].str() == "+Inf" ? "inf" : m[8].str());
    }
    // The histograms' buckets.
    for (const auto& [name, type] : types) {
        if (type != "histogram") continue;
        // By their bounds: each holds what the one below it holds, and more.
        std::map<double, double> buckets;
        // Finds only buckets whose one label is le. The last two characters of the key, the quote
        // and the brace, are cut below: name_bucket{le="0.5"} gives 0.5.
        const std::string prefix = name + "_bucket{le=\"";
        for (const auto& [key, value] : samples) {
            if (!key.starts_with(prefix)) continue;
            const std::string le = key.substr(prefix.size(), key.size() - prefix.size() - 2);
            // Keyed by number, since as text "10" would sort before "5" and the check for growth
            // would compare the wrong neighbours.
            buckets[le == "+Inf" ? INFINITY : std::stod(le)] = value;
        }
        double last = 0;
        for (const auto& [le, value] : buckets) {
            EXPECT_GE(value, last) << name << " le=" << le;
            last = value;
        }
        EXPECT_TRUE(buckets.count(INFINITY)) << name;
        // Reading with [] takes a missing sample as 0, so two missing ones would agree here; the
        // check above is what notices a missing +Inf bucket.
        EXPECT_EQ(samples[name + "_bucket{le=\"+Inf\"}"], samples[name + "_count"]) << name;
    }
    return samples;
}

// Takes a scrape, makes a known set of requests, scrapes again and compares the differences, so
// what the counters held at the start does not matter.
TEST(ServicesHealthTest, MetricsParseAndMoveWithTheRequestsMade) {
    ServicesWorld w;
    const auto before = ParseMetrics(w.Get(w.Main("/metrics")).body);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(w.Get(w.Main("/probe")).status, 200);
    EXPECT_EQ(w.Get(w.Main("/no/such/thing")).status, 404);
    EXPECT_EQ(w.Get(w.Geo(2)).status, 200);
    // A body past the limit: 413, counted among the refusals.
    RawHttp big(w.server->Port(server::Listener::Main));
    // Only the head is sent: the declared length alone has to bring the 413, with no body to read.
    ASSERT_TRUE(big.Send("POST /analytics/batch HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999\r\n\r\n"));
    EXPECT_EQ(RawHttp::Status(big.Read(3)), 413);
    w.Send("POST", w.Main("/forms/f/formResponse"),
           "emailAddress=a%40b.c&entry.785109500=UkVQT1JU&entry.1417047358=PayPal&entry.1143269957=1", "",
           "application/x-www-form-urlencoded");

    const auto response = w.Get(w.Main("/metrics"));
    ASSERT_EQ(response.status, 200);
    const auto after = ParseMetrics(response.body);
    // A key missing from a scrape counts as 0, so a label set that first appears between the two
    // scrapes moves by its full value.
    const auto moved = [&](const std::string& key) {
        const auto a = after.find(key);
        const auto b = before.find(key);
        return (a == after.end() ? 0 : a->second) - (b == before.end() ? 0 : b->second);
    };
    EXPECT_EQ(moved(R"(gorlanth_http_requests_total{endpoint="/probe",status="200"})"), 3);
    EXPECT_EQ(moved(R"(gorlanth_http_requests_total{endpoint="other",status="404"})"), 1);
    EXPECT_EQ(moved(R"(gorlanth_http_requests_total{endpoint="geo2",status="200"})"), 1);
    EXPECT_EQ(moved(R"(gorlanth_http_requests_total{endpoint="/analytics/batch",status="413"})"), 1);
    EXPECT_EQ(moved(R"(gorlanth_http_refusals_total{kind="413"})"), 1);
    // The first scrape is among those the second counts; every answer has its duration.
    EXPECT_EQ(moved(R"(gorlanth_http_requests_total{endpoint="/metrics",status="200"})"), 1);
    // 3 probes, the 404, the geo request, the 413, the form and the first scrape make 8. The
    // second scrape is not yet in its own figures.
    EXPECT_EQ(moved("gorlanth_http_request_duration_seconds_count"), 8);
    // These are states, not counters, so they are read as they stand; at() throws, and so fails
    // the test, if one is missing.
    EXPECT_EQ(after.at(R"(gorlanth_payout_requests{status="received"})"), 1);
    EXPECT_GT(after.at("gorlanth_storage_data_bytes"), 0);
    EXPECT_GE(after.at("gorlanth_http_open_connections"), 1);
    // A client's path never becomes a label of its own.
    EXPECT_EQ(response.body.find("/no/such/thing"), std::string::npos);
}

TEST(ServicesHealthTest, MetricsFromElsewhereNeedTheOperatorToken) {
    server::ServicesServerOptions options;
    options.metricsFrom = {"127.0.0.2"};
    ServicesWorld w(options);
    const int port = w.server->Port(server::Listener::Main);
    // Opens a connection of its own from the given address for each call. An empty token leaves
    // the Authorization header out altogether.
    const auto get = [port](const char* from, const std::string& token = "") {
        RawHttp raw(port, from);
        raw.Send("GET /metrics HTTP/1.1\r\nHost: x\r\n" +
                 (token.empty() ? std::string() : "Authorization: Bearer " + token + "\r\n") + "\r\n");
        return RawHttp::Status(raw.ReadAnswer(3));
    };
    EXPECT_EQ(get("127.0.0.2"), 200);
    EXPECT_EQ(get("127.0.0.1"), 403);
    EXPECT_EQ(get("127.0.0.1", "not-the-token-but-long-enough-to-look-like-one"), 403);
    EXPECT_EQ(get("127.0.0.1", w.OperatorToken()), 200);
    // Health is for anyone who can reach the port.
    EXPECT_EQ(w.Get(w.Main("/healthz")).status, 200);
}

TEST(ServicesHealthTest, ReadyzSays503WhileSqlitesFileCannotBeRead) {
    ServicesWorld w;
    EXPECT_EQ(w.Get(w.Main("/readyz")).status, 200);
    const auto db = w.folder.Path() / "services" / "services.db";
    // Permissions are checked when a file is opened, so a descriptor already open would go on
    // reading; the 503 needs a fresh look at the file. The test has to run as an ordinary user,
    // since root may open the file whatever its mode.
    ASSERT_EQ(::chmod(db.c_str(), 0), 0);
    const auto refused = w.Get(w.Main("/readyz"));
    EXPECT_EQ(refused.status, 503);
    EXPECT_NE(refused.body.find("services.db"), std::string::npos) << refused.body;
    // The process itself still serves.
    EXPECT_EQ(w.Get(w.Main("/healthz")).status, 200);
    // The mode is put back so that the same server, without a restart, can report ready again.
    ASSERT_EQ(::chmod(db.c_str(), 0600), 0);
    EXPECT_EQ(w.Get(w.Main("/readyz")).status, 200);
}

TEST(ServicesHealthTest, ReadyzSays503WhilePostgresqlIsStopped) {
    if (PgCluster::BinDir().empty()) GTEST_SKIP() << "PostgreSQL's initdb and pg_ctl are not installed";
    // Declared before the world, so it is destroyed after it: the server goes while its database
    // still exists.
    PgCluster cluster;
    server::ServicesServerOptions options;
    options.databaseUrl = cluster.CreateDatabase("services");
    ServicesWorld w(options);
    EXPECT_EQ(w.Get(w.Main("/readyz")).status, 200);
    cluster.Stop();
    const auto refused = w.Get(w.Main("/readyz"));
    EXPECT_EQ(refused.status, 503);
    EXPECT_NE(refused.body.find("not ready"), std::string::npos) << refused.body;
    // The figures that need no database are still there.
    const auto metrics = w.Get(w.Main("/metrics"));
    EXPECT_EQ(metrics.status, 200);
    const auto scraped = ParseMetrics(metrics.body);
    EXPECT_GE(scraped.at("gorlanth_storage_errors_total"), 1);
    // The server is not restarted with the database; it has to find its way back to it by itself.
    cluster.Start();
    EXPECT_EQ(w.Get(w.Main("/readyz")).status, 200);
}

}  // namespace
}  // namespace gorlanth
