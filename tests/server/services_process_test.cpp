#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/net/WebClient.h"
#include "platform/net/curl/CurlTransport.h"
#include "support/TempFolder.h"

namespace gorlanth {
namespace {

using nlohmann::json;
using testing::TempFolder;

/// gorlanth-services as a child process with its output in a file.
class ServicesProcess {
  public:
    ServicesProcess(const std::filesystem::path& data, const std::filesystem::path& out, int port) {
        pid_ = ::fork();
        if (pid_ == 0) {
            int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            const std::string portText = std::to_string(port);
            ::execl(GORLANTH_SERVICES_BINARY, GORLANTH_SERVICES_BINARY, "--data", data.c_str(), "--port",
                    portText.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~ServicesProcess() { Kill(SIGKILL); }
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
    for (int i = 0; i < 200; ++i) {
        std::ifstream in(out);
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("services http://", 0) == 0) return line.substr(9);
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return "";
}

WebResponse Send(WebClient& web, WebRequestInfo info) {
    WebRequest r = web.Send(std::move(info));
    web.Settle(std::chrono::seconds(10));
    return r.Response();
}

TEST(ServicesProcessTest, WhatWasAcknowledgedSurvivesAKillOfTheServer) {
    TempFolder folder;
    const auto data = folder.Path() / "data";
    WebClient web(std::make_unique<CurlTransport>());

    std::string user;
    {
        ServicesProcess server(data, folder.Path() / "out1", 0);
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
        WebRequest form = web.Post(base + "/forms/payout/formResponse", {{"emailAddress", "a@b.c"},
                                                                         {"entry.785109500", "R"},
                                                                         {"entry.1417047358", "Card"},
                                                                         {"entry.1143269957", "12"}});
        web.Settle(std::chrono::seconds(10));
        ASSERT_TRUE(form.Response().Ok());
        const int status = server.Kill(SIGKILL);
        EXPECT_TRUE(WIFSIGNALED(status));
    }

    ServicesProcess again(data, folder.Path() / "out2", 0);
    const std::string base = WaitForAddress(folder.Path() / "out2");
    ASSERT_FALSE(base.empty());
    std::string token;
    std::ifstream(data / "operator-token") >> token;
    const auto get = [&](const std::string& what) {
        WebRequestInfo info{"GET", base + "/operator/" + what, {"Authorization: Bearer " + token}, ""};
        return json::parse(Send(web, info).body);
    };
    EXPECT_EQ(get("cloud")["users"][user]["User"]["CurrencyStar"], 777);
    EXPECT_EQ(get("forms")["forms"].size(), 1u);
    EXPECT_EQ(again.Kill(SIGTERM), 0) << "SIGTERM stops it cleanly";
}

TEST(ServicesProcessTest, BadOptionsExitWithStatusTwo) {
    TempFolder folder;
    const auto phrase = [&](const char* name, const char* text, mode_t mode) {
        const auto file = folder.Path() / name;
        std::ofstream(file) << text;
        ::chmod(file.c_str(), mode);
        return "--pass-phrase-file=" + file.string();
    };
    const std::string bads[] = {"--port=70000", "--bogus", "--data",
                                // The pass phrase deciphers every player's report: others may not read it.
                                phrase("shared", "Gorlanth-local-1\n", 0644),
                                phrase("short", "short\n", 0600),
                                "--pass-phrase-file=" + (folder.Path() / "absent").string()};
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
        EXPECT_EQ(WEXITSTATUS(status), 2);
    }
}

}  // namespace
}  // namespace gorlanth
