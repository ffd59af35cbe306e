// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/RawHttp.h"
#include "support/ServicesWorld.h"

namespace gorlanth {
namespace {

using nlohmann::json;
using testing::RawHttp;
using testing::ServicesWorld;

// Runs a real server in each test and drives it over raw sockets and ordinary requests to show
// where it refuses, cuts off or limits its clients. The raw sockets send what an ordinary client
// would not: malformed heads, unfinished bodies, trickled bytes and requests from other loopback
// addresses. Tests set small time-outs, quotas and allowances in the options, so that a bound is
// met within seconds. After a refusal they often look at the server's stored events, cloud tree,
// forms or log too, and check that it still answers others. The helpers here build the requests
// and heads the tests share.
int MainPort(ServicesWorld& world) {
    return world.server->Port(server::Listener::Main);
}

std::string Batch(int events, int firstId = 0) {
    // Made an array from the start, so that zero events would give [] and not null. The ids run on
    // from firstId: Batch(2, 4) holds events 4 and 5, which lets a test send several batches
    // without repeating an id.
    json e = json::array();
    for (int i = 0; i < events; ++i)
        e.push_back({{"id", std::to_string(firstId + i)},
                     {"name", "DataUser_EnemyKill"},
                     {"params", {{"Value", 1}}}});
    return json{{"device", "dev-1"}, {"events", e}}.dump();
}

// The length is counted from the body, so a test that wants a wrong or second one adds it through
// extraHeaders. Each header given there must end with its own CRLF, because the blank line follows
// directly.
std::string Post(const std::string& path, const std::string& body, const std::string& extraHeaders = "") {
    return "POST " + path + " HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n" + extraHeaders + "\r\n" + body;
}

TEST(ServicesFramingTest, AmbiguousFramingIsRefusedAtOnceAndNothingHiddenRuns) {
    ServicesWorld world;
    // A complete request placed where a body's end is in doubt. A server that took the shorter
    // reading would run it as the next request on the connection, and a second answer would show
    // it.
    const std::string hidden = "GET /probe HTTP/1.1\r\nHost: x\r\n\r\n";
    const std::string batch = Batch(1);
    struct Case {
        const char* what;
        std::string request;
        int status;
    };
    // Lengths that contradict each other, or a length beside chunked, get 400; a transfer coding
    // the server does not take gets 501, even when chunked follows it.
    const Case cases[] = {
        {"two differing lengths",
         "POST /analytics/batch HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(batch.size()) +
             "\r\nContent-Length: " + std::to_string(batch.size() + hidden.size()) + "\r\n\r\n" + batch +
             hidden,
         400},
        {"a length beside chunked",
         "POST /analytics/batch HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\nContent-Length: "
         "5\r\n\r\n0\r\n\r\n" +
             hidden,
         400},
        {"a coding other than chunked",
         "POST /analytics/batch HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip\r\n\r\n", 501},
        {"chunked after another coding",
         "POST /analytics/batch HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n",
         501},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RawHttp raw(MainPort(world));
        ASSERT_TRUE(raw.Send(c.request));
        const std::string answer = raw.Read(3);
        EXPECT_EQ(RawHttp::Status(answer), c.status) << answer;
        EXPECT_TRUE(raw.PeerClosed()) << "answered at once and closed, not held";
        // The search starts at 1 to step over the status line of the first answer, so a match can
        // only be a later one.
        EXPECT_EQ(answer.find("HTTP/1.1", 1), std::string::npos) << "a second request ran: " << answer;
    }
    // One server took all the cases, so this covers them together: the batch in the first case was
    // valid and would have left an event had it been accepted.
    EXPECT_TRUE(world.server->AnalyticsEvents().empty());

    // The same length twice is one length.
    RawHttp same(MainPort(world));
    // Post already writes a Content-Length; the extra header repeats it with the same value.
    ASSERT_TRUE(same.Send(
        Post("/analytics/batch", batch, "Content-Length: " + std::to_string(batch.size()) + "\r\n")));
    EXPECT_EQ(RawHttp::Status(same.ReadAnswer(1)), 200);
}

TEST(ServicesFramingTest, AHeadOfLenientSyntaxGetsOne400AndItsBodyIsNeverRead) {
    ServicesWorld world;
    // Each would frame the body one way here and another way in a proxy in front; the body holds a
    // request of its own that must never run.
    const std::string hidden = "GET /probe HTTP/1.1\r\nHost: x\r\n\r\n";
    // A valid batch, so a server that took the body in spite of its head would store an event,
    // which the check after the loop would find.
    const std::string batch = Batch(1);
    const std::string start = "POST /analytics/batch HTTP/1.1\r\nHost: x\r\n";
    struct Case {
        const char* what;
        std::string fields;
    };
    // Each entry ends its last field with CRLF, and the blank line is added when it is sent. A
    // line that starts with a space or tab continues the field above it in the old folded syntax,
    // so the length could be read with or without the 0. The NUL is added as a string of one
    // character because a plain literal would be taken only up to it.
    const Case cases[] = {
        {"a space before the colon, beside a length",
         "Content-Length : " + std::to_string(batch.size() + hidden.size()) +
             "\r\nContent-Length: " + std::to_string(batch.size()) + "\r\n"},
        {"a space before the colon of the coding",
         "Transfer-Encoding : chunked\r\nContent-Length: " + std::to_string(batch.size()) + "\r\n"},
        {"a tab before the colon of the coding",
         "Transfer-Encoding\t: chunked\r\nContent-Length: " + std::to_string(batch.size()) + "\r\n"},
        {"a length folded onto a second line",
         "Content-Length: " + std::to_string(batch.size()) + "\r\n 0\r\n"},
        {"a length folded with a tab, before another field",
         "Content-Length: " + std::to_string(batch.size()) + "\r\n\t0\r\nX-After: 1\r\n"},
        {"another field folded",
         "X-Note: one\r\n two\r\nContent-Length: " + std::to_string(batch.size()) + "\r\n"},
        {"a NUL inside the length",
         "Content-Length: " + std::to_string(batch.size()) + std::string(1, '\0') + "0\r\n"},
        {"a NUL inside a field before the length",
         "X-Note: a" + std::string(1, '\0') + "b\r\nContent-Length: " + std::to_string(batch.size()) +
             "\r\n"},
        {"a CR inside a value", "X-Note: a\rb\r\nContent-Length: " + std::to_string(batch.size()) + "\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RawHttp raw(MainPort(world));
        ASSERT_TRUE(raw.Send(start + c.fields + "\r\n" + batch + hidden));
        const std::string answer = raw.Read(3);
        EXPECT_EQ(RawHttp::Status(answer), 400) << answer;
        // The text matters as well as the status: a 400 for the batch's content would mean that
        // the body had been read.
        EXPECT_NE(answer.find("malformed request head"), std::string::npos) << answer;
        EXPECT_TRUE(raw.PeerClosed()) << "answered at once and closed";
        EXPECT_EQ(answer.find("HTTP/1.1", 1), std::string::npos) << "a second answer came: " << answer;
    }
    EXPECT_TRUE(world.server->AnalyticsEvents().empty()) << "no body was taken";

    // What the syntax allows is served: spaces and tabs around values, an empty value, a cookie, a name
    // of every token character, a line ended by LF alone.
    const std::string sound = start +
                              "X-Spaces:   a b  \r\nX-Tabs:\tc\t\r\nX-Empty:\r\nCookie: a=1; b=2\r\n"
                              "X-!#$%&'*+-.^_`|~09az: 1\nContent-Type: application/json\r\nContent-Length: " +
                              std::to_string(batch.size()) + "\r\n\r\n" + batch;
    RawHttp fine(MainPort(world));
    // Two copies in one send: the second is answered only if the first was framed to its exact
    // last byte.
    ASSERT_TRUE(fine.Send(sound + sound));
    const std::string both = fine.Read(2);
    EXPECT_EQ(RawHttp::Status(both), 200) << both;
    EXPECT_NE(both.find("HTTP/1.1 200", 1), std::string::npos) << "the second, pipelined: " << both;
}

/// A GET of `path` whose head (request line, headers, blank line) is `bytes` long, padded in its last
/// header, after `fields` headers of its own besides Host.
std::string HeadOf(const std::string& path, std::size_t bytes, const std::vector<std::string>& fields = {}) {
    std::string head = "GET " + path + " HTTP/1.1\r\nHost: x\r\n";
    for (const std::string& f : fields) head += f + "\r\n";
    const std::string pad = "X-Pad: ";
    // The 4 are the two line ends after the padding. For /time without extra fields this is 29 + 7
    // + 4 = 40, so a head of 6,016 bytes gets 5,976 characters of padding. When `bytes` is no more
    // than this, as with 0, there is no padding and the head is as long as its fields make it.
    const std::size_t used = head.size() + pad.size() + 4;
    return head + pad + std::string(bytes > used ? bytes - used : 0, 'p') + "\r\n\r\n";
}

TEST(ServicesHeadTest, AHeadUpToItsBoundIsAnsweredInFullAndALongerOneGets431) {
    ServicesWorld world;
    // The bound: 6 KiB of head, each header counting 64 bytes more for MHD's record of it.
    const std::size_t bound = 6 * 1024;
    // Eight headers with Host and X-Pad, counting 512 bytes beside their text. With the 4,000 of
    // X-Forwarded-For that leaves over 1,600 for the rest, so the whole stays under the bound.
    const std::vector<std::string> browser = {
        "User-Agent: Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0",
        "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8",
        "Accept-Language: en-GB,en;q=0.9",
        "Accept-Encoding: gzip, deflate, br",
        "Sec-Fetch-Mode: navigate",
        "X-Forwarded-For: " + std::string(4000, '1')};
    // Little text but many records: the head is 1,290 bytes long, yet its 92 headers count 92 * 64
    // = 5,888 more, 7,178 in all. It is refused for the number of its headers, not for their
    // length.
    std::vector<std::string> many;
    for (int i = 0; i < 90; ++i) many.push_back("X-Many-" + std::to_string(i) + ": v");
    struct Case {
        const char* what;
        std::string request;
        int status;
    };
    // The 2 * 64 stand for Host and X-Pad: 6,016 bytes of head and 128 for the two records make
    // exactly 6,144, which is served, and one byte more is not. Another header in HeadOf would
    // change this sum.
    const Case cases[] = {
        {"a 4 KiB X-Forwarded-For beside a browser's headers", HeadOf("/time", 0, browser), 200},
        {"the time at the bound", HeadOf("/time", bound - 2 * 64), 200},
        // The console's answer carries the longest headers of all; they still fit beside the head.
        {"the console at the bound", HeadOf("/console", bound - 2 * 64), 200},
        {"a byte past the bound", HeadOf("/time", bound - 2 * 64 + 1), 431},
        {"many short headers", HeadOf("/time", 0, many), 431},
        {"well past the bound", HeadOf("/time", 7 * 1024), 431},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RawHttp raw(MainPort(world));
        ASSERT_TRUE(raw.Send(c.request));
        const std::string answer = raw.ReadAnswer(3);
        EXPECT_EQ(RawHttp::Status(answer), c.status) << answer.substr(0, 200);
        if (c.status == 431) {
            EXPECT_NE(answer.find("the request headers are too large"), std::string::npos) << answer;
            // Reads on after the answer, so that the end of the connection has time to arrive
            // before it is checked.
            raw.Read(1);
            EXPECT_TRUE(raw.PeerClosed()) << "the body, if any, was not read: the connection ends";
        }
    }
    EXPECT_TRUE(world.Get(world.Main("/time")).Ok()) << "still answering";
}

// Both deadlines are one second, while the loop allows five, so a connection still open at the end
// is one that no deadline stopped.
TEST(ServicesDeadlineTest, AClientThatTricklesItsRequestIsCutOffWhileOthersAreServed) {
    server::ServicesServerOptions options;
    options.headerTimeoutSeconds = 1;
    options.bodyTimeoutSeconds = 1;
    ServicesWorld world(options);
    // `start` is sent once and leaves the request unfinished; `drip` is then sent again and again
    // and never completes it within the test's time.
    struct Case {
        const char* what;
        std::string start;
        std::string drip;
    };
    const Case cases[] = {
        {"headers a line at a time", "GET /time HTTP/1.1\r\nHost: x\r\n", "X-Filler: y\r\n"},
        {"a body a byte at a time",
         "POST /analytics/batch HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n", "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RawHttp slow(MainPort(world));
        ASSERT_TRUE(slow.Send(c.start));
        const auto start = std::chrono::steady_clock::now();
        bool cut = false;
        // Every byte comes well inside the idle time-out, so only a deadline ends it.
        while (!cut && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
            // A send that fails means the connection is gone. Otherwise the read waits up to a
            // quarter of a second, which sets the pace of the drip, and lets the close be noticed.
            cut = !slow.Send(c.drip) || (slow.Read(0.25), slow.PeerClosed());
            EXPECT_TRUE(world.Get(world.Main("/time")).Ok()) << "another client is served meanwhile";
        }
        EXPECT_TRUE(cut) << "still open after 5 s of trickling";
    }
    // A request that comes whole is not touched by the deadlines, nor is a connection kept between them.
    RawHttp keep(MainPort(world));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(keep.Send("GET /probe HTTP/1.1\r\nHost: x\r\n\r\n"));
        EXPECT_EQ(RawHttp::Status(keep.ReadAnswer(1)), 200);
    }
}

// The header and body deadlines are 20 seconds, far beyond the 2.5 the loop watches, so a close
// seen here comes from the idle time alone.
TEST(ServicesDeadlineTest, AConnectionWithoutAByteForTheIdleTimeIsClosedAndATricklingOneIsNot) {
    server::ServicesServerOptions options;
    options.idleTimeoutSeconds = 1;
    options.headerTimeoutSeconds = 20;
    options.bodyTimeoutSeconds = 20;
    ServicesWorld world(options);
    struct Case {
        const char* what;
        std::string start;
        std::string drip;  // "": silent after the start
    };
    const std::string whole = "GET /time HTTP/1.1\r\nHost: x\r\n\r\n";
    const Case cases[] = {
        {"silent from the start", "", ""},
        {"silent after an answer", whole, ""},
        {"silent in the middle of a body",
         "POST /analytics/batch HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n{", ""},
        {"headers a line every 0.3 s", "GET /time HTTP/1.1\r\nHost: x\r\n", "X-Filler: y\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RawHttp raw(MainPort(world));
        // The first case sends nothing at all: the connection by itself has to start the idle
        // time.
        if (!c.start.empty()) {
            ASSERT_TRUE(raw.Send(c.start));
        }
        // The answer is read before the clock starts, so that the silence measured is the one
        // after it.
        if (c.start == whole) {
            EXPECT_EQ(RawHttp::Status(raw.ReadAnswer(2)), 200);
        }
        const auto start = std::chrono::steady_clock::now();
        // Negative means still open; the loop ends when the close is seen or after 2.5 seconds.
        double closedAfter = -1;
        while (closedAfter < 0 &&
               std::chrono::steady_clock::now() - start < std::chrono::milliseconds(2500)) {
            if (!c.drip.empty() && !raw.Send(c.drip)) break;
            raw.Read(0.3);
            if (raw.PeerClosed())
                closedAfter = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        if (c.drip.empty()) {
            // The bound is below the one second set because this clock starts after the client's
            // own send or read, a little later than the server's. A connection that stayed open
            // leaves -1 and fails both checks; the second message then tells which it was.
            EXPECT_GE(closedAfter, 0.7) << "closed before the idle time";
            EXPECT_GT(closedAfter, 0) << "still open 2.5 s after its last byte";
        } else {
            EXPECT_LT(closedAfter, 0)
                << "a byte every 0.3 s keeps it open; closed after " << closedAfter << " s";
        }
    }
}

/// The most a TCP socket of this system buffers for sending: the last figure of net.ipv4.tcp_wmem.
std::size_t SendBufferMost() {
    std::ifstream in("/proc/sys/net/ipv4/tcp_wmem");
    std::size_t low = 0, usual = 0, most = 0;
    // All three figures must be read; if the file is missing or holds something else, 4 MiB is
    // used instead.
    return (in >> low >> usual >> most) ? most : std::size_t{4} << 20;
}

TEST(ServicesDeadlineTest, ALongAnswerGoesOnWhileItsReaderTakesItAndEndsSoonAfterTheReaderStops) {
    server::ServicesServerOptions options;
    options.idleTimeoutSeconds = 1;
    ServicesWorld world(options);
    // Three times what the server's socket can hold: the server is still sending it for a good while.
    const std::string body(3 * SendBufferMost(), 'x');
    // Makes /time answer with this body, so that an ordinary GET brings an answer of the size the
    // test needs.
    world.server->SetFault(server::Service::Time, {server::FaultKind::Json, body});
    struct Case {
        const char* what;
        std::chrono::milliseconds pause;  // after the first bytes
        bool whole;
    };
    for (const Case& c : {Case{"a reader that takes it slowly", std::chrono::milliseconds(0), true},
                          Case{"a reader that stops", std::chrono::milliseconds(3000), false}}) {
        SCOPED_TRACE(c.what);
        RawHttp raw(MainPort(world));
        ASSERT_TRUE(raw.Send("GET /time HTTP/1.1\r\nHost: x\r\n\r\n"));
        // The first bytes are enough for the status and show that the answer has begun before the
        // reader pauses.
        std::string got = raw.ReadSome(4096, 2);
        ASSERT_EQ(RawHttp::Status(got), 200);
        // The reader that stops does so for three seconds, three times the idle time; the slow one
        // goes straight on.
        std::this_thread::sleep_for(c.pause);
        const auto start = std::chrono::steady_clock::now();
        // About 4 MB a second: the third of the answer the socket cannot hold takes longer than the idle
        // time.
        while (!raw.PeerClosed() && got.size() < body.size() &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
            got += raw.ReadSome(64 * 1024, 2);
            // Sets the pace: with a socket limit of 4 MiB the body is 12 MiB, or 192 reads of 64
            // KiB, and 192 * 15 ms is about 2.9 seconds. That is well over the idle time and the
            // 1.5 seconds asked for below.
            if (c.whole) std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (c.whole) {
            // What was read includes the answer's head, so a complete answer is longer than the
            // body alone.
            EXPECT_GT(got.size(), body.size()) << "cut off after " << took << " s";
            EXPECT_GT(took, 1.5) << "read too fast to show that a slow reader is let finish";
        } else {
            // After its pause this reader takes whatever is still buffered without waiting, and
            // then meets the end of the connection short of the full body.
            EXPECT_TRUE(raw.PeerClosed());
            EXPECT_LT(got.size(), body.size()) << "the answer was sent whole to a reader that had stopped";
        }
    }
}

TEST(ServicesDeadlineTest, UnfinishedBodiesTogetherStayUnderTheirBound) {
    server::ServicesServerOptions options;
    // Room for two bodies of 1,000,000 bytes but not for three: 2,000,000 fits and 3,000,000 does
    // not.
    options.maxPendingBodyBytes = 2'500'000;
    ServicesWorld world(options);
    const std::string start = "POST /analytics/batch HTTP/1.1\r\nHost: x\r\nContent-Length: 1000000\r\n\r\n";
    std::vector<std::unique_ptr<RawHttp>> unfinished;
    // From two addresses: one address alone may hold no more than its share of the bound.
    const char* const from[] = {"127.0.0.2", "127.0.0.3"};
    for (int i = 0; i < 2; ++i) {
        unfinished.push_back(std::make_unique<RawHttp>(MainPort(world), from[i]));
        // Sends 1,000 bytes of the million declared. The third request is refused although hardly
        // anything has arrived, so it is the declared lengths that count against the bound.
        ASSERT_TRUE(unfinished.back()->Send(start + std::string(1000, 'x')));
        EXPECT_EQ(unfinished.back()->Read(0.3), "") << "waits for the rest of its body";
    }
    RawHttp third(MainPort(world), "127.0.0.4");
    ASSERT_TRUE(third.Send(start));
    const std::string refused = third.Read(2);
    EXPECT_EQ(RawHttp::Status(refused), 503) << refused;
    EXPECT_NE(refused.find("Retry-After"), std::string::npos);
    EXPECT_TRUE(world.Send("POST", world.Main("/analytics/batch"), Batch(1)).Ok())
        << "small bodies still fit";

    // What the unfinished ones held is given back when they go (once the server has seen them go).
    unfinished.clear();
    const std::string body = Batch(1, 50);
    // 0 stands for no answer, which is the outcome hoped for: a body taken in is waited for in
    // silence. A 503 means the room is not free yet, and the loop tries again after a short sleep.
    int status = 0;
    for (int i = 0; i < 30 && status != 200; ++i) {
        RawHttp again(MainPort(world));
        ASSERT_TRUE(
            again.Send(start.substr(0, start.find("1000000")) + "1000000\r\n\r\n" + std::string(10, 'x')));
        status = RawHttp::Status(again.ReadAnswer(0.1));
        if (status == 0) break;  // taken in: it waits for the rest of its body
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(status, 0) << "a big body is taken in again";
    EXPECT_TRUE(world.Send("POST", world.Main("/analytics/batch"), body).Ok());
}

TEST(ServicesDeadlineTest, OneAddressHoldingBodiesLocksOutNobodyElse) {
    // Connections that declare a body and send none of it: one address fills only its own share of the
    // bound on unfinished bodies (a quarter of it, 16 MiB of 64 MiB) and has at most 256 bodies at once.
    if (rlimit files{}; ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    // `held` is how many of the connections should be left waiting, and `holds` is the text the
    // log should give for them.
    struct Case {
        const char* what;
        int connections;
        std::size_t declared;
        int held;
        const char* holds;
    };
    // Which limit is met first depends on the size. Bodies of 1 MiB fill the 16 MiB share after
    // 16, so 54 of 70 and 1,984 of 2,000 are refused. Bodies of 10 bytes reach the count of 256
    // while holding only 2,560 bytes, so 44 of 300 are refused.
    const Case cases[] = {
        {"70 bodies of 1 MiB", 70, 1 << 20, 16, "hold 16777216 bytes in 16 requests"},
        {"2,000 bodies of 1 MiB", 2000, 1 << 20, 16, "hold 16777216 bytes in 16 requests"},
        {"300 bodies of 10 bytes", 300, 10, 256, "hold 2560 bytes in 256 requests"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rlimit files{};
        ::getrlimit(RLIMIT_NOFILE, &files);
        // Client and server share this process, so each connection takes two descriptors, with 300
        // left for everything else: 2,000 connections need 4,300.
        if (files.rlim_cur < 2u * static_cast<rlim_t>(c.connections) + 300) {
            std::cout << "skipped " << c.what << ": this process may not open enough descriptors\n";
            continue;
        }
        // A new server for each case, so that neither bodies held nor log lines carry over from
        // the one before.
        ServicesWorld world;
        const std::string head =
            "POST /analytics/batch HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
            "Content-Length: " +
            std::to_string(c.declared) + "\r\n\r\n";
        std::vector<std::unique_ptr<RawHttp>> attacker;
        for (int i = 0; i < c.connections; ++i) {
            attacker.push_back(std::make_unique<RawHttp>(MainPort(world), "127.0.0.2"));
            ASSERT_TRUE(attacker.back()->Connected()) << i;
            ASSERT_TRUE(attacker.back()->Send(head)) << i;
        }
        // The ones past the share are answered at once; the others wait for bodies that never come. Each
        // pass looks at every socket in turn, which on a loaded machine takes a while for 2,000 of them.
        std::vector<bool> answered(attacker.size(), false);
        int refused = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (refused < c.connections - c.held && std::chrono::steady_clock::now() < deadline) {
            // The pass always goes through to the last socket, so refusals beyond the expected
            // number are counted too and break the equality below. `answered` keeps a socket from
            // being counted twice.
            for (std::size_t i = 0; i < attacker.size(); ++i) {
                if (answered[i]) continue;
                const std::string got = attacker[i]->ReadSome(4096, 0.001);
                if (got.empty()) continue;
                answered[i] = true;
                EXPECT_EQ(RawHttp::Status(got), 503) << got;
                ++refused;
            }
        }
        EXPECT_EQ(refused, c.connections - c.held);

        // Meanwhile another address does all it came for.
        EXPECT_TRUE(world.Send("POST", world.Main("/services/signin"), "").Ok());
        EXPECT_TRUE(world.Send("POST", world.Main("/analytics/batch"), Batch(3)).Ok());
        // Parsed without exceptions: an answer that is not JSON then fails the check for an object
        // instead of throwing.
        const json account =
            json::parse(world.Send("POST", world.Main("/cloud/auth/anonymous"), "").body, nullptr, false);
        ASSERT_TRUE(account.is_object());
        EXPECT_TRUE(
            world
                .Send("PUT",
                      world.Main("/cloud/db/users/" + account.value("user_id", "") + "/User/CurrencyStar"),
                      "5", account.value("token", ""))
                .Ok());
        EXPECT_TRUE(world
                        .Send("POST", world.Main("/console/api/signin"),
                              json{{"token", world.OperatorToken()}}.dump())
                        .Ok());

        // The held ones are still waiting, and the attacker's next one is refused too.
        for (std::size_t i = 0; i < attacker.size(); ++i)
            if (!answered[i]) {
                // Still silent: what the other address did has neither pushed these out nor
                // completed them.
                EXPECT_EQ(attacker[i]->ReadSome(4096, 0.001), "") << i;
            }
        // The refusals have freed nothing, since the held bodies still fill the share of this
        // address.
        RawHttp more(MainPort(world), "127.0.0.2");
        ASSERT_TRUE(more.Send(head));
        EXPECT_EQ(RawHttp::Status(more.Read(2)), 503);

        // One line says who holds what, however many were refused.
        int lines = 0;
        for (const std::string& line : world.Log()) {
            if (line.find("refused a request body") == std::string::npos) continue;
            ++lines;
            // The line has to name the address and the totals it held, so the one line is enough
            // to tell who filled the share.
            EXPECT_NE(line.find("from 127.0.0.2 with 503: its unfinished bodies " + std::string(c.holds)),
                      std::string::npos)
                << line;
        }
        EXPECT_EQ(lines, 1);
    }
}

// Gives the quota tests their accounts; each test builds its own server, because the options
// differ.
class ServicesQuotaTest : public ::testing::Test {
  protected:
    // Makes a new account on each call, writes its user id through `id`, which must not be null,
    // and returns its token. A field missing from the answer comes back as an empty string.
    std::string SignIn(ServicesWorld& w, std::string* id) {
        const json j = json::parse(w.Send("POST", w.Main("/cloud/auth/anonymous"), "").body, nullptr, false);
        *id = j.value("user_id", "");
        return j.value("token", "");
    }
};

TEST_F(ServicesQuotaTest, AnAccountStoresUpToItsQuotaAndThenGets507) {
    server::ServicesServerOptions options;
    options.limits.accountBytes = 3000;
    ServicesWorld world(options);
    std::string me, other;
    const std::string mine = SignIn(world, &me);
    const std::string theirs = SignIn(world, &other);
    const std::string base = world.Main("/cloud/db/users/" + me);
    // The dump adds the quotes, so the body is a JSON string of n letters and not bare text.
    const auto text = [](std::size_t n) { return json(std::string(n, 'a')).dump(); };
    struct Step {
        const char* what;
        std::string path;
        std::string body;
        long status;
    };
    // The steps build on each other and must stay in this order. Two values of 1,500 make 3,000
    // before their paths are counted, so the second is refused. Once /A shrinks to 10, the same
    // write to /B fits, which shows that replacing a value gives back the room of the old one.
    const Step steps[] = {
        {"well under", "/A", text(1500), 200},
        {"past the quota", "/B", text(1500), 507},
        {"replacing the big value with a small one", "/A", text(10), 200},
        {"now it fits", "/B", text(1500), 200},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(world.Send("PUT", base + s.path, s.body, mine).status, s.status);
    }
    EXPECT_EQ(world.server->CloudTree()["users"][me]["A"], std::string(10, 'a'));
    EXPECT_EQ(world.server->CloudTree()["users"][me]["B"].get<std::string>().size(), 1500u);
    // This account's 2,000 and the first one's 1,510 would pass 3,000 together, so a quota shared
    // between accounts would refuse it.
    EXPECT_TRUE(world.Send("PUT", world.Main("/cloud/db/users/" + other + "/A"), text(2000), theirs).Ok())
        << "each account has its own quota";
}

TEST_F(ServicesQuotaTest, TheDataStopsAtItsCapWith507AndALogLine) {
    server::ServicesServerOptions options;
    // 0 means no quota for an account; otherwise the large values written below would meet that
    // limit and not the cap on all data.
    options.limits.accountBytes = 0;
    options.maxDataBytes = 400 << 10;
    ServicesWorld world(options);
    std::string me;
    const std::string token = SignIn(world, &me);
    long last = 0;
    int written = 0;
    // Each write goes to a node of its own, so the data grows every time and nothing is replaced.
    // The loop stops at the first 507, and 40 writes are far more than the cap can hold.
    for (int i = 0; i < 40 && last != 507; ++i) {
        last = world
                   .Send("PUT", world.Main("/cloud/db/users/" + me + "/N" + std::to_string(i)),
                         json(std::string(50000, 'a' + i % 26)).dump(), token)
                   .status;
        if (last == 200) ++written;
    }
    EXPECT_EQ(last, 507);
    // The cap is 409,600 bytes: eight values of 50,000 make 400,000 and a ninth cannot fit. The
    // lower bound is loose because what is stored takes more room than the values alone.
    EXPECT_GT(written, 2);
    EXPECT_LT(written, 9);
    bool said = false;
    for (const auto& line : world.Log())
        said = said || line.find("storage: the data has reached its cap") == 0;
    EXPECT_TRUE(said);
    EXPECT_EQ(world.server->CloudTree()["users"][me].size(), static_cast<std::size_t>(written))
        << "a refused write leaves nothing behind";
    // A full store stops writes, not the server.
    EXPECT_TRUE(world.Get(world.Main("/time")).Ok());
}

TEST(ServicesRateTest, OneAddressMakesOnlySoManyAccountsFormsAndEventsAMinute) {
    server::ServicesServerOptions options;
    options.limits.accountsPerMinute = 3;
    options.limits.formsPerMinute = 2;
    options.limits.eventsPerMinute = 5;
    ServicesWorld world(options);
    const std::string form =
        "emailAddress=a%40b.c&entry.785109500=R&entry.1417047358=Card&entry.1143269957=12";
    const std::string formRequest =
        "POST /forms/payout/formResponse HTTP/1.1\r\nHost: x\r\nContent-Type: "
        "application/x-www-form-urlencoded\r\nContent-Length: " +
        std::to_string(form.size()) + "\r\n\r\n" + form;
    // Moves on by two for each batch, so that no event id is sent twice, not even from the second
    // address.
    int nextEvent = 0;
    struct Case {
        const char* what;
        std::function<std::string()> request;
        int allowed;
    };
    // `allowed` counts requests, not what they carry. Batches of two events against an allowance
    // of five give 2 and 4, and the third would make 6, so two pass. The sign-ins alternate
    // between the two paths through the counter kept in the lambda, so a separate allowance for
    // each path would let the fourth through.
    const Case cases[] = {
        {"services sign-ins and cloud sign-ins share one allowance",
         [&, n = 0]() mutable { return Post(++n % 2 ? "/services/signin" : "/cloud/auth/anonymous", ""); },
         3},
        {"payout forms", [&] { return formRequest; }, 2},
        {"analytics events, counted one by one",
         [&] { return Post("/analytics/batch", Batch(2, (nextEvent += 2))); }, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < c.allowed; ++i) {
            RawHttp raw(MainPort(world));
            ASSERT_TRUE(raw.Send(c.request()));
            EXPECT_EQ(RawHttp::Status(raw.ReadAnswer(1)), 200) << "request " << i + 1;
        }
        RawHttp over(MainPort(world));
        ASSERT_TRUE(over.Send(c.request()));
        const std::string refused = over.ReadAnswer(1);
        EXPECT_EQ(RawHttp::Status(refused), 429) << refused;
        EXPECT_NE(refused.find("Retry-After"), std::string::npos);
        RawHttp elsewhere(MainPort(world), "127.0.0.2");
        ASSERT_TRUE(elsewhere.Send(c.request()));
        EXPECT_EQ(RawHttp::Status(elsewhere.ReadAnswer(1)), 200) << "another address has its own allowance";
    }
    // Two from the first address and one from the second: the refused form was not kept.
    EXPECT_EQ(world.server->Forms().size(), 3u);
}

TEST(ServicesRateTest, SigningInAgainWithAKeptTokenMakesNoAccountAndIsNotLimited) {
    server::ServicesServerOptions options;
    options.limits.accountsPerMinute = 1;
    ServicesWorld world(options);
    const WebResponse first = world.Send("POST", world.Main("/cloud/auth/anonymous"), "");
    ASSERT_TRUE(first.Ok());
    const std::string token = json::parse(first.body)["token"];
    // The other way of signing in is refused, which proves that the single allowance is spent
    // before the token is tried.
    EXPECT_EQ(world.Send("POST", world.Main("/services/signin"), "").status, 429);
    // With no allowance left, five successes in a row can only mean that a known token is not
    // counted.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(world.Send("POST", world.Main("/cloud/auth/token"), "", token).Ok()) << i;
}

TEST(ServicesRateTest, TheServerTheGameEmbedsHasNoRateLimits) {
    ServicesWorld world({}, 30);  // the options the game starts its own server with
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(world.Send("POST", world.Main("/cloud/auth/anonymous"), "").Ok()) << i;
    // A thousand events in one batch, sent right after thirty sign-ins from the same address; an
    // allowance on either would show here.
    const WebResponse batch = world.Send("POST", world.Main("/analytics/batch"), Batch(1000));
    ASSERT_TRUE(batch.Ok()) << batch.error << " " << batch.body;
}

TEST(ServicesConnectionsTest, AThousandConnectionsFromOneAddressAreAllServed) {
    // Many phones behind one carrier address look like one client with many connections.
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    // Both ends of the thousand connections are in this process, which takes 2,000 descriptors and
    // some to spare. The soft limit is raised only where the hard one allows it; otherwise the
    // test is skipped.
    if (files.rlim_cur < 2200 && files.rlim_max >= 2200) {
        files.rlim_cur = 2200;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    if (files.rlim_cur < 2200) GTEST_SKIP() << "this process may not open 2,200 descriptors";
    ServicesWorld world;
    std::vector<std::unique_ptr<RawHttp>> clients;
    // All clients connect and send before the first answer is read, so the thousand connections
    // are open together and not one after another.
    for (int i = 0; i < 1000; ++i) {
        clients.push_back(std::make_unique<RawHttp>(MainPort(world)));
        ASSERT_TRUE(clients.back()->Connected()) << i;
        ASSERT_TRUE(clients.back()->Send("GET /time HTTP/1.1\r\nHost: x\r\n\r\n")) << i;
    }
    int answered = 0;
    for (auto& c : clients) answered += RawHttp::Status(c->ReadAnswer(5)) == 200 ? 1 : 0;
    EXPECT_EQ(answered, 1000);
}

TEST(ServicesNumberTest, CloudNumbersOutsideTheSigned64BitRangeAreRefused) {
    ServicesWorld world;
    const json j = json::parse(world.Send("POST", world.Main("/cloud/auth/anonymous"), "").body);
    const std::string me = j["user_id"], token = j["token"];
    struct Case {
        const char* body;
        long status;
    };
    // The two ends of the range and the first number beyond each, then the largest unsigned 64-bit
    // value and the one after it. Those last two matter because a JSON parser may keep the first
    // as an unsigned integer and the second as a floating-point number, and both have to be
    // refused.
    const Case cases[] = {
        {"9223372036854775807", 200},  {"-9223372036854775808", 200}, {"9223372036854775808", 400},
        {"18446744073709551615", 400}, {"18446744073709551616", 400}, {"-9223372036854775809", 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const std::string url = world.Main("/cloud/db/users/" + me + "/User/CurrencyStar");
        EXPECT_EQ(world.Send("PUT", url, c.body, token).status, c.status);
        if (c.status == 200) {
            // Compared as text, so a value that had passed through a double and lost its last
            // digits would be noticed.
            EXPECT_EQ(world.server->CloudTree()["users"][me]["User"]["CurrencyStar"].dump(), c.body);
        }
    }
    // The lowest number was the last one accepted, so finding it here shows that none of the four
    // refused writes after it changed the node.
    EXPECT_EQ(world.server->CloudTree()["users"][me]["User"]["CurrencyStar"].dump(), "-9223372036854775808");
}

}  // namespace
}  // namespace gorlanth
