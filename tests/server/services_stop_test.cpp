// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/RawHttp.h"
#include "support/ReadFile.h"
#include "support/TempFolder.h"

namespace gorlanth {
namespace {

using testing::RawHttp;
using testing::ReadFile;
using testing::TempFolder;

/// A datagram socket of the test's own where a service manager's would be.
class NotifySocket {
  public:
    // Must exist before the server starts, or its first message has nowhere to go. The constructor
    // does not report a failure itself; the caller has to check Bound().
    explicit NotifySocket(const std::filesystem::path& path) : path_(path) {
        // Close-on-exec keeps the forked server from inheriting the test's end of the socket.
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        // The address was zeroed and the copy stops one byte short of the field, so the path is
        // always terminated.
        std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
        bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~NotifySocket() { ::close(fd_); }
    bool Bound() const { return bound_; }
    /// The next datagram within `seconds`; "" when none came.
    std::string Next(double seconds) {
        // The poll bounds the wait, in milliseconds: 0.2 seconds become 200. A datagram socket
        // hands over one whole message per recv, so two messages never run together.
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(seconds * 1000)) <= 0) return "";
        char text[256];
        const ssize_t n = ::recv(fd_, text, sizeof text, 0);
        return n > 0 ? std::string(text, static_cast<std::size_t>(n)) : "";
    }

  private:
    std::filesystem::path path_;
    int fd_ = -1;
    bool bound_ = false;
};

/// gorlanth-services on free ports, its output in `out`.
class Server {
  public:
    // Forks and runs the real binary. Port 0 lets the system pick a free port, so tests can run
    // side by side, and Port() learns it from the output. The arguments in `extra` come after
    // these defaults.
    Server(const TempFolder& folder, std::vector<std::string> extra, const std::string& notifySocket = "")
        : out_(folder.Path() / "out") {
        std::vector<std::string> args{GORLANTH_SERVICES_BINARY, "--data", (folder.Path() / "data").string(),
                                      "--port", "0"};
        args.insert(args.end(), extra.begin(), extra.end());
        // The pointers lead into the strings of `args`, so `args` must not change from here on.
        // execv needs the null at the end.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            // Standard output and standard error both go to this one file, so Output() shows them
            // in the order they were written.
            const int fd = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            // A test run under a service manager may have this variable set already. Without a
            // socket of the test's own it is removed, so the server does not report to the real
            // manager.
            if (notifySocket.empty())
                ::unsetenv("NOTIFY_SOCKET");
            else
                ::setenv("NOTIFY_SOCKET", notifySocket.c_str(), 1);
            ::execv(GORLANTH_SERVICES_BINARY, argv.data());
            ::_exit(127);
        }
    }
    ~Server() {
        // The process id is -1 after a failed fork or once Wait has collected the process. Passing
        // it on would make kill address every process the user may signal.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    /// The main listener's port once printed; 0 if it never was.
    int Port() {
        // Up to 400 looks 25 milliseconds apart, about ten seconds.
        for (int i = 0; i < 400; ++i) {
            const std::string text = ReadFile(out_);
            const auto at = text.find("services http://127.0.0.1:");
            // Waits for the end of the line too. The file can be read in the middle of a write,
            // and a port of which only the first digits are there would still parse as a number.
            if (at != std::string::npos && text.find('\n', at) != std::string::npos)
                return std::stoi(text.substr(at + std::strlen("services http://127.0.0.1:")));
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return 0;
    }
    // Only for a server that Wait has not yet collected, as the process id is -1 afterwards.
    void Signal(int signal) { ::kill(pid_, signal); }
    /// The exit status within `seconds`; nothing while it still runs.
    std::optional<int> Wait(double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::nullopt;
    }
    std::string Output() const { return ReadFile(out_); }

  private:
    std::filesystem::path out_;
    pid_t pid_ = -1;
};

TEST(ServicesStopTest, ARequestUnderWayWhenSigtermComesGetsItsAnswerAndIdleOnesAreLetGo) {
    TempFolder folder;
    // Twenty seconds is longer than the fifteen the test allows for the whole stop, so ending in
    // time shows that the server left when the request was done and did not sit out the deadline.
    Server server(folder, {"--drain-seconds", "20"});
    const int port = server.Port();
    ASSERT_NE(port, 0) << server.Output();
    // Half a request: its headers are not all there yet.
    RawHttp halfway(port);
    ASSERT_TRUE(halfway.Send("GET /probe HTTP/1.1\r\nHost: a\r\n"));
    // A keep-alive connection that has had its answer and waits for nothing more.
    RawHttp idle(port);
    ASSERT_TRUE(idle.Send("GET /probe HTTP/1.1\r\nHost: a\r\n\r\n"));
    ASSERT_EQ(RawHttp::Status(idle.ReadAnswer(5)), 200);
    // Gives the server time to read the half request; otherwise the signal could arrive before
    // there is anything under way.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto signalled = std::chrono::steady_clock::now();
    server.Signal(SIGTERM);
    // The idle connection is closed at once, with nothing cut short.
    EXPECT_EQ(idle.Read(5), "");
    EXPECT_TRUE(idle.PeerClosed());
    // No new connection is taken meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    RawHttp late(port);
    // Any form of refusal will do: no connection, a failed send or no 200 in answer. The && stops
    // at the first of them.
    EXPECT_FALSE(late.Connected() && late.Send("GET /probe HTTP/1.1\r\nHost: a\r\n\r\n") &&
                 RawHttp::Status(late.ReadAnswer(2)) == 200);
    EXPECT_FALSE(server.Wait(0.1).has_value()) << "it did not wait for the request under way";
    // The rest of the request: it is answered, and the server then ends its connection and itself.
    ASSERT_TRUE(halfway.Send("\r\n"));
    const std::string answer = halfway.Read(5);
    EXPECT_EQ(RawHttp::Status(answer), 200) << answer;
    // HTTP/1.1 keeps connections open by default, so the server has to say that it is ending this
    // one.
    EXPECT_NE(answer.find("Connection: close"), std::string::npos) << answer;
    const auto status = server.Wait(10);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(15));
    const std::string log = server.Output();
    const auto stopping = log.find("stopping");
    ASSERT_NE(stopping, std::string::npos) << log;
    // Searched for from behind "stopping", so the order of the two lines is checked as well.
    EXPECT_NE(log.find("stopped", stopping + 1), std::string::npos) << log;
    EXPECT_NE(ReadFile(folder.Path() / "data" / "services.log").find("stopped"), std::string::npos);
}

TEST(ServicesStopTest, PastTheDrainDeadlineTheServerStopsAnyway) {
    TempFolder folder;
    // The request below is never finished, so only the one-second deadline can end the wait.
    Server server(folder, {"--drain-seconds", "1"});
    const int port = server.Port();
    ASSERT_NE(port, 0) << server.Output();
    RawHttp stuck(port);
    ASSERT_TRUE(stuck.Send("GET /probe HTTP/1.1\r\nHost: a\r\n"));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server.Signal(SIGTERM);
    const auto status = server.Wait(6);
    ASSERT_TRUE(status.has_value()) << "it waited past its deadline";
    // Running into the deadline still counts as an orderly stop, with exit status 0.
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    EXPECT_NE(server.Output().find("1 request(s) were still under way"), std::string::npos)
        << server.Output();
}

TEST(ServicesStopTest, TheServiceManagerHearsReadyThenStoppingAndSighupLeavesItServing) {
    TempFolder folder;
    const auto socketPath = folder.Path() / "notify";
    NotifySocket manager(socketPath);
    ASSERT_TRUE(manager.Bound());
    Server server(folder, {}, socketPath.string());
    // Nothing else may come before the ready message, as Next returns the oldest datagram waiting.
    EXPECT_EQ(manager.Next(20), "READY=1");
    const int port = server.Port();
    ASSERT_NE(port, 0) << server.Output();

    // SIGHUP: the log file moved away by a rotation is opened anew, and the server still answers.
    const auto log = folder.Path() / "data" / "services.log";
    // A process that holds the file open goes on writing to it under its new name. The line
    // "reloaded" can therefore appear at the old path only if the server opened that path again.
    std::filesystem::rename(log, folder.Path() / "data" / "services.log.rotated");
    server.Signal(SIGHUP);
    bool reopened = false;
    for (int i = 0; i < 200 && !reopened; ++i) {
        reopened = ReadFile(log).find("reloaded") != std::string::npos;
        if (!reopened) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    EXPECT_TRUE(reopened) << server.Output();
    // SIGHUP ends a process that does not handle it, so still running is part of what is checked.
    EXPECT_FALSE(server.Wait(0.2).has_value()) << server.Output();
    RawHttp after(port);
    ASSERT_TRUE(after.Send("GET /probe HTTP/1.1\r\nHost: a\r\n\r\n"));
    EXPECT_EQ(RawHttp::Status(after.ReadAnswer(5)), 200);
    // Closed before the stop, so that this connection plays no part in the drain.
    after.Close();

    server.Signal(SIGTERM);
    // Datagrams are read in the order they came, so this also shows that the reload sent none in
    // between.
    EXPECT_EQ(manager.Next(10), "STOPPING=1");
    const auto status = server.Wait(15);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    // One datagram each, nothing more.
    EXPECT_EQ(manager.Next(0.2), "");
}

}  // namespace
}  // namespace gorlanth
