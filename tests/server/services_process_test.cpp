// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/net/WebClient.h"
#include "platform/net/curl/CurlTransport.h"
#include "support/PgCluster.h"
#include "support/RawHttp.h"
#include "support/TempFolder.h"

namespace gorlanth {
namespace {

using nlohmann::json;
using testing::TempFolder;

/// gorlanth-services as a child process with its output in a file.
class ServicesProcess {
  public:
    /// `beforeExec` runs in the child (a resource limit, say).
    ServicesProcess(const std::filesystem::path& data, const std::filesystem::path& out, int port,
                    std::vector<std::string> extra = {}, const std::function<void()>& beforeExec = nullptr) {
        // The strings in args are complete before argv takes pointers into them, because a later
        // insert could move them and leave argv dangling. The callers that expect a running server
        // pass port 0 and learn the real address through WaitForAddress.
        std::vector<std::string> args{GORLANTH_SERVICES_BINARY, "--data", data.string(), "--port",
                                      std::to_string(port)};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // The child gets its own copy of argv and of the callback. execv returns only on failure,
        // and _exit(127) then ends the child without running the test program's destructors or
        // exit handlers a second time.
        pid_ = ::fork();
        if (pid_ == 0) {
            // Descriptors 1 and 2 become duplicates of one open file, so they share a write
            // position and neither stream overwrites the other. O_TRUNC empties whatever an
            // earlier run left at that path.
            int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            // This runs after the redirections, so a callback may replace one of them, as the pipe
            // test does with descriptor 2. Resource limits and descriptors set here carry over
            // execv into the server.
            if (beforeExec) beforeExec();
            ::execv(GORLANTH_SERVICES_BINARY, argv.data());
            ::_exit(127);
        }
    }
    // A failed ASSERT returns from the test early, and this still ends and reaps the child. After
    // Wait has returned a status, or after an earlier Kill, pid_ is -1 and nothing is sent. The
    // tests declare the process after its TempFolder, so the server is gone before the folder
    // object is destroyed.
    ~ServicesProcess() { Kill(SIGKILL); }
    /// The exit status once the process has ended within `seconds`; nothing while it runs.
    std::optional<int> Wait(double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // Polls with WNOHANG every 20 ms. The deadline is tested after the poll, so Wait(0) still
        // looks once, which makes it a plain check of whether the child runs. The value returned
        // is the raw wait status, to be read with WIFEXITED and its kin.
        while (pid_ > 0) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                // The child is reaped now and the system may reuse its number, so the object
                // forgets it; otherwise the destructor could signal an unrelated process.
                pid_ = -1;
                return status;
            }
            if (std::chrono::steady_clock::now() > end) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::nullopt;
    }
    // Sends without reaping, so pid_ stays valid and a later Wait or Kill still collects the
    // status. Call it only before the child has been reaped: pid_ is -1 afterwards, which kill()
    // takes as every process the caller may signal.
    void Signal(int signal) { ::kill(pid_, signal); }
    pid_t Pid() const { return pid_; }
    // Blocks until the child has ended and returns the raw wait status, or -1 if it was reaped
    // before. A child that died earlier but was not reaped still yields its own status, whatever
    // signal is passed here.
    int Kill(int signal) {
        if (pid_ <= 0) return -1;
        ::kill(pid_, signal);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

  private:
    pid_t pid_ = -1;
};

/// The main address the child printed, once it has.
std::string WaitForAddress(const std::filesystem::path& out) {
    // Tries 200 times with 25 ms between, so about five seconds, and reopens the file each time to
    // see what the child has added. An empty string means that the address did not appear, and
    // callers must check for it.
    for (int i = 0; i < 200; ++i) {
        std::ifstream in(out);
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("services http://", 0) == 0) return line.substr(9);
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return "";
}

// Joins sending, settling and reading the response into one call, so the tests can treat the
// client as blocking. The ten seconds bound the settling of one request.
WebResponse Send(WebClient& web, WebRequestInfo info) {
    WebRequest r = web.Send(info);
    web.Settle(std::chrono::seconds(10));
    return r.Response();
}

/// Where the killed server kept its data: its own SQLite file, or a PostgreSQL database.
class ServicesKillTest : public ::testing::TestWithParam<bool> {};

TEST_P(ServicesKillTest, WhatWasAcknowledgedSurvivesAKillOfTheServer) {
    TempFolder folder;
    const auto data = folder.Path() / "data";
    WebClient web(std::make_unique<CurlTransport>());
    // Declared outside the inner block and before both servers, so the cluster outlives each
    // process that uses it.
    std::unique_ptr<testing::PgCluster> cluster;
    std::vector<std::string> extra;
    // The parameter is true for PostgreSQL. The skip returns from the test body at once. Both
    // servers get the same `extra`, so the second one opens the database the first one wrote.
    if (GetParam()) {
        if (testing::PgCluster::BinDir().empty())
            GTEST_SKIP() << "PostgreSQL's initdb and pg_ctl are not installed";
        cluster = std::make_unique<testing::PgCluster>();
        extra = {"--database", cluster->CreateDatabase("services")};
    }

    std::string user;
    {
        ServicesProcess server(data, folder.Path() / "out1", 0, extra);
        const std::string base = WaitForAddress(folder.Path() / "out1");
        ASSERT_FALSE(base.empty());
        WebRequestInfo auth{"POST", base + "/cloud/auth/anonymous", {}, ""};
        const json signedIn = json::parse(Send(web, auth).body);
        user = signedIn["user_id"];
        WebRequestInfo write{"PUT",
                             base + "/cloud/db/users/" + user + "/User/CurrencyStar",
                             {"Authorization: Bearer " + signedIn["token"].get<std::string>()},
                             "777"};
        ASSERT_TRUE(Send(web, write).Ok());
        // A second kind of write, a form answer beside the account value, so that the restart is
        // checked for both.
        WebRequest form = web.Post(base + "/forms/payout/formResponse", {{"emailAddress", "a@b.c"},
                                                                         {"entry.785109500", "R"},
                                                                         {"entry.1417047358", "Card"},
                                                                         {"entry.1143269957", "12"}});
        web.Settle(std::chrono::seconds(10));
        ASSERT_TRUE(form.Response().Ok());
        // SIGKILL cannot be caught, so the server gets no chance to save on its way out: what the
        // second server finds must have been stored before. WIFSIGNALED shows that the process had
        // not simply exited earlier.
        const int status = server.Kill(SIGKILL);
        EXPECT_TRUE(WIFSIGNALED(status));
    }

    // The data folder is the same but the output file is new, so WaitForAddress cannot pick up the
    // address the killed server printed.
    ServicesProcess again(data, folder.Path() / "out2", 0, extra);
    const std::string base = WaitForAddress(folder.Path() / "out2");
    ASSERT_FALSE(base.empty());
    std::string token;
    // Read once the server has announced its address. The >> operator stops at white space, so a
    // final newline does not get into the header.
    std::ifstream(data / "operator-token") >> token;
    const auto get = [&](const std::string& what) {
        WebRequestInfo info{"GET", base + "/operator/" + what, {"Authorization: Bearer " + token}, ""};
        return json::parse(Send(web, info).body);
    };
    EXPECT_EQ(get("cloud")["users"][user]["User"]["CurrencyStar"], 777);
    EXPECT_EQ(get("forms")["forms"].size(), 1u);
    // Kill gives the raw wait status, where 0 means a normal exit with code 0. A process that
    // SIGTERM itself had ended would give 15 here.
    EXPECT_EQ(again.Kill(SIGTERM), 0) << "SIGTERM stops it cleanly";
}

TEST_P(ServicesKillTest, AKillAmidAStreamOfWritesLosesNothingItHadAcknowledged) {
    TempFolder folder;
    const auto data = folder.Path() / "data";
    WebClient web(std::make_unique<CurlTransport>());
    std::unique_ptr<testing::PgCluster> cluster;
    std::vector<std::string> extra;
    if (GetParam()) {
        if (testing::PgCluster::BinDir().empty())
            GTEST_SKIP() << "PostgreSQL's initdb and pg_ctl are not installed";
        cluster = std::make_unique<testing::PgCluster>();
        extra = {"--database", cluster->CreateDatabase("services")};
    }
    constexpr int kPerBatch = 5;
    // Sums what the server said it accepted, not what was sent, so a batch whose answer got lost
    // is left out.
    std::int64_t acknowledged = 0;
    {
        ServicesProcess server(data, folder.Path() / "out1", 0, extra);
        const std::string base = WaitForAddress(folder.Path() / "out1");
        ASSERT_FALSE(base.empty());
        // The kill comes while batches follow each other: most likely with one of them half written.
        std::thread killer([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            // Signal rather than Kill: it only reads pid_, and the reaping is left to the main
            // thread after the join.
            server.Signal(SIGKILL);
        });
        // The bound is merely a stop; the loop is meant to end at the first request that fails
        // after the kill. Ids run on across batches, so batch 2 sends 10 to 14 and no id comes
        // twice.
        for (int batch = 0; batch < 100000; ++batch) {
            json events = json::array();
            for (int i = 0; i < kPerBatch; ++i)
                events.push_back({{"id", std::to_string(batch * kPerBatch + i)},
                                  {"name", "DataUser_EnemyKill"},
                                  {"params", json::object()}});
            WebRequestInfo info{"POST",
                                base + "/analytics/batch",
                                {"Content-Type: application/json"},
                                json{{"device", "dev-1"}, {"events", events}}.dump()};
            const WebResponse r = Send(web, info);
            // A failed answer does not tell whether the batch was stored, which is why the final
            // check allows for one batch more.
            if (!r.Ok()) break;
            acknowledged += json::parse(r.body)["accepted"].get<std::int64_t>();
        }
        // The thread must be joined before it leaves scope, as destroying a joinable std::thread
        // ends the program. The Kill after it reaps the child; its second SIGKILL does no harm.
        killer.join();
        server.Kill(SIGKILL);
    }
    // With nothing acknowledged, the comparisons after the restart would prove nothing.
    ASSERT_GT(acknowledged, 0) << "no batch was answered before the kill";

    ServicesProcess again(data, folder.Path() / "out2", 0, extra);
    const std::string base = WaitForAddress(folder.Path() / "out2");
    ASSERT_FALSE(base.empty());
    std::string token;
    std::ifstream(data / "operator-token") >> token;
    WebRequestInfo info{"GET", base + "/operator/analytics", {"Authorization: Bearer " + token}, ""};
    const std::int64_t stored = json::parse(Send(web, info).body)["events"].get<std::int64_t>();
    // With 120 events acknowledged, 120 or 125 may be stored. 119 is a loss, and 123 would be a
    // batch stored in part.
    EXPECT_GE(stored, acknowledged) << "an acknowledged event was lost";
    // The one batch in flight may have been stored whole, or not at all; never in part.
    EXPECT_TRUE(stored == acknowledged || stored == acknowledged + kPerBatch)
        << stored << " " << acknowledged;
}

// Runs each TEST_P above once per storage; the lambda makes the test names end in Sqlite or
// Postgres instead of 0 or 1.
INSTANTIATE_TEST_SUITE_P(Storages, ServicesKillTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Postgres" : "Sqlite";
                         });

// A file that cannot be opened gives an empty string, so callers can poll or print it without
// checking first.
std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ServicesProcessTest, AFileSizeLimitIsAFullDiskNotADeath) {
    TempFolder folder;
    const auto data = folder.Path() / "data";
    ServicesProcess server(data, folder.Path() / "out", 0, {"--max-account-bytes", "0"}, [] {
        // Sets the soft and hard limits to 3 MiB (3145728 bytes) per file, in the child alone, so
        // the test program can still write freely. By default a write beyond the limit raises
        // SIGXFSZ, which ends a process; where that signal is ignored or handled, the write fails
        // with EFBIG instead.
        const rlimit limit{3 << 20, 3 << 20};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    const std::string base = WaitForAddress(folder.Path() / "out");
    ASSERT_FALSE(base.empty()) << ReadAll(folder.Path() / "out");
    WebClient web(std::make_unique<CurlTransport>());
    const json signedIn = json::parse(Send(web, {"POST", base + "/cloud/auth/anonymous", {}, ""}).body);
    const std::string auth = "Authorization: Bearer " + signedIn["token"].get<std::string>();
    const std::string user = signedIn["user_id"];
    long status = 0;
    // Each value goes under a new name, N0, N1 and so on, so the data adds up instead of being
    // replaced. Eighty bodies of about 100000 bytes come to some 8 MB, well beyond the 3 MiB
    // limit, and the loop stops at the first 507.
    for (int i = 0; i < 80 && status != 507; ++i) {
        status = Send(web, {"PUT",
                            base + "/cloud/db/users/" + user + "/N" + std::to_string(i),
                            {auth},
                            json(std::string(100000, 'a')).dump()})
                     .status;
        ASSERT_TRUE(status == 200 || status == 507) << status << " at write " << i;
    }
    EXPECT_EQ(status, 507);
    EXPECT_TRUE(Send(web, {"GET", base + "/time", {}, ""}).Ok()) << "still serving";
    // The log's own thread writes the line to stderr: it may come a moment after the answer.
    bool said = false;
    for (int i = 0; i < 100 && !said; ++i) {
        said = ReadAll(folder.Path() / "out").find("storage: the file-size limit is reached") !=
               std::string::npos;
        if (!said) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(said) << ReadAll(folder.Path() / "out");
    // Even after the refused writes, a normal stop must still end with exit code 0.
    EXPECT_EQ(server.Kill(SIGTERM), 0);
}

TEST(ServicesProcessTest, WhatKeepsTheServerFromStartingIsSaid) {
    // A connection of this machine holds a local port; the server is asked for that port.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroing leaves sin_port at 0, so bind lets the system choose a free port; getsockname then
    // reads it back for the client to connect to.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    socklen_t size = sizeof a;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &size);
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    sockaddr_in local{};
    size = sizeof local;
    ::getsockname(client, reinterpret_cast<sockaddr*>(&local), &size);
    // This is the client's end of the connection, a port the system chose at connect. No socket
    // listens on it, yet it is taken. The number comes in network byte order, hence ntohs.
    const int heldPort = ntohs(local.sin_port);

    // `plant` prepares the data folder before the server starts, and `message` must then appear in
    // the server's output.
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path& data)> plant;
        int port;
        const char* message;
    };
    const Case cases[] = {
        {"a port held by a client connection", [](const std::filesystem::path&) {}, heldPort,
         "the port is in use"},
        {"the token as a named pipe",
         [](const std::filesystem::path& data) {
             // mkfifo does not create parent folders, so the data folder has to exist first.
             // Opening a pipe for reading normally blocks until a writer comes, so a server that
             // just opened the token could hang here.
             std::filesystem::create_directories(data);
             ::mkfifo((data / "operator-token").c_str(), 0600);
         },
         0, "operator-token: it is a named pipe, not a regular file"},
        {"the token as a folder",
         [](const std::filesystem::path& data) {
             std::filesystem::create_directories(data / "operator-token");
         },
         0, "operator-token: it is a directory, not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder for each case, so nothing planted for one reaches the next.
        TempFolder folder;
        c.plant(folder.Path() / "data");
        ServicesProcess server(folder.Path() / "data", folder.Path() / "out", c.port);
        // The bounded Wait turns a hanging start into a test failure, where Kill would hide it by
        // ending the process.
        const auto status = server.Wait(10);
        ASSERT_TRUE(status.has_value()) << "still starting after 10 s";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1);
        const std::string out = ReadAll(folder.Path() / "out");
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        // The message must be the server's own explanation, without the "Failed to bind" text
        // beside it.
        EXPECT_EQ(out.find("Failed to bind"), std::string::npos) << out;
    }
    ::close(client);
    ::close(listener);
}

TEST(ServicesProcessTest, ASecondServerOnOneSqliteFolderRefusesToStartNamingTheFirst) {
    // Two would each keep their own rates, sign-in waits and sessions in memory over one database.
    TempFolder folder;
    const auto data = folder.Path() / "data";
    ServicesProcess first(data, folder.Path() / "first", 0);
    ASSERT_NE(WaitForAddress(folder.Path() / "first"), "") << ReadAll(folder.Path() / "first");
    // Taken after the first server has announced itself and compared byte for byte further down,
    // so even one line added by the second would show.
    const std::string log = ReadAll(data / "services.log");

    ServicesProcess second(data, folder.Path() / "second", 0);
    const auto status = second.Wait(10);
    ASSERT_TRUE(status.has_value()) << "the second server started";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1);
    const std::string out = ReadAll(folder.Path() / "second");
    // execv keeps the process number, so the pid that fork returned is the one the running server
    // has and must name.
    EXPECT_NE(out.find(data.string() + " is in use by another gorlanth-services (process " +
                       std::to_string(first.Pid()) + ")"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("PostgreSQL"), std::string::npos) << out;
    EXPECT_EQ(ReadAll(data / "services.log"), log) << "the second wrote nothing in the first's folder";
    EXPECT_FALSE(first.Wait(0).has_value()) << "the first goes on";

    // However the first ends, the folder is free again.
    first.Kill(SIGKILL);
    // Kill has already reaped the first server, so it is fully gone before the third starts. After
    // SIGKILL it could not clean up, so the third has to cope with whatever was left in the
    // folder.
    ServicesProcess third(data, folder.Path() / "third", 0);
    EXPECT_NE(WaitForAddress(folder.Path() / "third"), "") << ReadAll(folder.Path() / "third");
}

TEST(ServicesProcessTest, AStandardErrorNobodyReadsNeverStopsTheServing) {
    // The log goes to a pipe whose reader has stopped: once the pipe is full, lines are dropped and
    // counted, and every request is still answered.
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    TempFolder folder;
    const int writeEnd = pipeEnds[1];
    // The callback puts the pipe over descriptor 2 after the constructor's redirection. Standard
    // output still goes to the file, so the address can be read as usual. The parent then closes
    // its own write end, as it has no use for it.
    ServicesProcess server(folder.Path() / "data", folder.Path() / "out", 0, {"--trusted-proxy", "127.0.0.1"},
                           [writeEnd] { ::dup2(writeEnd, 2); });
    ::close(pipeEnds[1]);
    const std::string address = WaitForAddress(folder.Path() / "out");
    ASSERT_NE(address, "") << ReadAll(folder.Path() / "out");
    const int port = std::stoi(address.substr(address.rfind(':') + 1));
    // Each refusal is its own kind of line (one client each, behind the proxy): far more than a pipe holds.
    constexpr int kRequests = 4000;
    int answered = 0;
    // The forwarded addresses all differ: i / 250 runs from 0 to 15 and i % 250 from 0 to 249, so
    // request 1003 comes from 10.0.4.3. Nothing reads the pipe during this loop.
    for (int i = 0; i < kRequests; ++i) {
        testing::RawHttp raw(port);
        ASSERT_TRUE(
            raw.Send("GET /operator/forms HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer wrong\r\n"
                     "X-Forwarded-For: 10.0." +
                     std::to_string(i / 250) + "." + std::to_string(i % 250) + "\r\n\r\n"));
        const int status = testing::RawHttp::Status(raw.ReadAnswer(5));
        // A wrong token must give 401. The first other result ends the loop, so a stalled server
        // does not cost a timeout for each remaining request.
        if (status != 401) {
            ADD_FAILURE() << "request " << i << " got " << status;
            break;
        }
        ++answered;
    }
    EXPECT_EQ(answered, kRequests);

    // Once read again, the log says how many lines it could not give.
    std::string err;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Reading makes room in the pipe, so the server can write again and report the loss. Text is
    // collected across reads, so a phrase split between two of them is still found.
    while (err.find("lines were dropped") == std::string::npos && std::chrono::steady_clock::now() < end) {
        pollfd p{pipeEnds[0], POLLIN, 0};
        // The 100 ms timeout brings control back to the loop's deadline while the pipe is quiet; a
        // plain read could block past it.
        if (::poll(&p, 1, 100) <= 0) continue;
        char buffer[65536];
        const ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        err.append(buffer, static_cast<std::size_t>(n));
    }
    // On failure this prints at most the last 2000 characters; the min keeps substr in range when
    // the text is shorter.
    EXPECT_NE(err.find("gorlanth-services: log: "), std::string::npos)
        << err.substr(err.size() - std::min<std::size_t>(err.size(), 2000));
    EXPECT_NE(err.find(" lines were dropped: the standard error's reader did not take them"),
              std::string::npos);
    server.Kill(SIGTERM);
    ::close(pipeEnds[0]);
}

TEST(ServicesProcessTest, AStopSignalWorksWhileTheServerIsStillStarting) {
    TempFolder folder;
    const auto data = folder.Path() / "data";
    std::filesystem::create_directories(data);
    ::chmod(data.c_str(), 0700);
    // Another process holds the database: the server waits for it while it starts.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((data / "services.db").c_str(), &db), SQLITE_OK);
    ::chmod((data / "services.db").c_str(), 0600);
    // The test program itself holds the lock. CREATE TABLE commits on its own, then the exclusive
    // transaction stays open until the ROLLBACK at the end, so the server cannot get the database
    // by waiting.
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t (x); BEGIN EXCLUSIVE; INSERT INTO t VALUES (1);", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    ServicesProcess server(data, folder.Path() / "out", 0);
    // Gives the server time to reach the locked database, so the signal arrives in the middle of
    // the start-up.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    server.Signal(SIGTERM);
    // Signal with a bounded Wait, since Kill would block for as long as the server did. How the
    // process ended is not checked, just that it ended in time.
    EXPECT_TRUE(server.Wait(2.5).has_value()) << "the signal waited for the start-up";
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

TEST(ServicesProcessTest, BadOptionsExitWithStatusTwo) {
    TempFolder folder;
    // Writes a pass-phrase file and returns the whole option naming it. chmod sets the exact mode
    // whatever the umask is. "shared" is there for its open mode, while "short" has a private mode
    // and is there for its text.
    const auto phrase = [&](const char* name, const char* text, mode_t mode) {
        const auto file = folder.Path() / name;
        std::ofstream(file) << text;
        ::chmod(file.c_str(), mode);
        return "--pass-phrase-file=" + file.string();
    };
    const std::string bads[] = {
        "--port=70000", "--bogus", "--data", "--max-data-bytes=-1", "--accounts-per-minute=x",
        // The pass phrase deciphers every player's report: others may not read it.
        phrase("shared", "Gorlanth-local-1\n", 0644), phrase("short", "short\n", 0600),
        "--pass-phrase-file=" + (folder.Path() / "absent").string(),
        // Any user of the machine can read a command line.
        "--database=postgresql://svc:pw@127.0.0.1/db", "--database=", "--trusted-proxy=proxy.example",
        // On its own file the server always takes the token in it: there is nothing to replace.
        "--replace-operator-token", "--replace-operator-token=yes"};
    // Each entry is passed as a single argument after a valid --data and its folder. The bare
    // "--data" therefore comes last, with no value behind it.
    for (const std::string& bad : bads) {
        SCOPED_TRACE(bad);
        pid_t pid = ::fork();
        if (pid == 0) {
            int fd = ::open("/dev/null", O_WRONLY);
            ::dup2(fd, 2);
            ::execl(GORLANTH_SERVICES_BINARY, GORLANTH_SERVICES_BINARY, "--data",
                    (folder.Path() / "d").c_str(), bad.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        // Status 2 stands apart from the 1 that a failed start gives in the tests above, and from
        // the 127 that a failed exec would give.
        EXPECT_EQ(WEXITSTATUS(status), 2);
    }
}

}  // namespace
}  // namespace gorlanth
