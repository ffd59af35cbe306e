// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "server/ServicesServer.h"
#include "support/TempFolder.h"

namespace gorlanth {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

/// A data folder made ready by `plant`, then a server started on it.
struct Planted {
    testing::TempFolder folder;
    fs::path data = folder.Path() / "data";
    fs::path outside = folder.Path() / "outside";
    std::vector<std::string> log;

    Planted() {
        fs::create_directories(data / "tls");
        std::ofstream(outside) << std::string(64, 'f') << "\n";
        ::chmod(outside.c_str(), 0644);
    }
    /// The error Start() gave; "" when it started.
    std::string Start() {
        server::ServicesServerOptions options;
        options.dataDir = data;
        options.threads = 1;
        options.log = [this](const std::string& line) { log.push_back(line); };
        server::ServicesServer server(options);
        try {
            server.Start();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }
};

TEST(ServicesDataFolderTest, LinksPipesFoldersAndOthersFilesAreRefusedWithWhatIsWrong) {
    struct Case {
        const char* what;
        std::function<void(Planted&)> plant;
        const char* message;
    };
    const Case cases[] = {
        {"the token as a link", [](Planted& p) { fs::create_symlink(p.outside, p.data / "operator-token"); },
         "operator-token: it is a symbolic link"},
        {"the token as a folder", [](Planted& p) { fs::create_directory(p.data / "operator-token"); },
         "operator-token: it is a directory, not a regular file"},
        {"the token as a named pipe", [](Planted& p) { ::mkfifo((p.data / "operator-token").c_str(), 0600); },
         "operator-token: it is a named pipe"},
        {"the database as a link", [](Planted& p) { fs::create_symlink(p.outside, p.data / "services.db"); },
         "services.db: it is a symbolic link"},
        {"the database's log as a link",
         [](Planted& p) { fs::create_symlink(p.outside, p.data / "services.db-wal"); },
         "services.db-wal: it is a symbolic link"},
        {"the key as a link", [](Planted& p) { fs::create_symlink(p.outside, p.data / "tls" / "key.pem"); },
         "key.pem: it is a symbolic link"},
        // A second name is a link too, whichever file it is: the certificate as much as the key.
        {"the key as a hard link",
         [](Planted& p) { fs::create_hard_link(p.outside, p.data / "tls" / "key.pem"); },
         "key.pem: it has 2 names (hard links); it must have only this one"},
        {"the certificate as a hard link",
         [](Planted& p) { fs::create_hard_link(p.outside, p.data / "tls" / "cert.pem"); },
         "cert.pem: it has 2 names (hard links); it must have only this one"},
        {"the token as a hard link",
         [](Planted& p) { fs::create_hard_link(p.outside, p.data / "operator-token"); },
         "operator-token: it has 2 names (hard links); it must have only this one"},
        {"the database as a hard link",
         [](Planted& p) { fs::create_hard_link(p.outside, p.data / "services.db"); },
         "services.db: it has 2 names (hard links); it must have only this one"},
        {"the TLS folder as a link",
         [](Planted& p) {
             fs::remove(p.data / "tls");
             fs::create_directory_symlink(p.folder.Path(), p.data / "tls");
         },
         "tls: it is a symbolic link, not a folder"},
        {"a garbage key",
         [](Planted& p) {
             std::ofstream(p.data / "tls" / "key.pem") << "-----BEGIN PRIVATE KEY-----\nnot a key\n";
             std::ofstream(p.data / "tls" / "cert.pem") << "-----BEGIN CERTIFICATE-----\nnot one\n";
         },
         "cannot serve TLS as key and certificate"},
        // The operator's data is not thrown away: a damaged database stops the start where it is.
        {"a database that is not one",
         [](Planted& p) { std::ofstream(p.data / "services.db") << std::string(4096, 'x'); },
         "services.db: file is not a database; restore it from a copy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Planted p;
        c.plant(p);
        const std::string error = p.Start();
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(error.find("too short"), std::string::npos) << error;
        EXPECT_EQ(ReadAll(p.outside), std::string(64, 'f') + "\n") << "the link's target is left as it was";
        struct stat st {};
        ASSERT_EQ(::stat(p.outside.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0644u) << "nor narrowed";
        for (const auto& e : fs::recursive_directory_iterator(p.data))
            EXPECT_EQ(e.path().string().find("damaged"), std::string::npos) << "nothing is moved aside";
    }
}

TEST(ServicesDataFolderTest, AConfigurationFileThatIsAPipeIsNotUsedAndTheServerStarts) {
    Planted p;
    ASSERT_EQ(::mkfifo((p.data / "remote-config.json").c_str(), 0600), 0);
    EXPECT_EQ(p.Start(), "");
    bool said = false;
    for (const auto& line : p.log)
        said = said || (line.find("remote-config.json: it is a named pipe") != std::string::npos &&
                        line.find("keeping the last good content") != std::string::npos);
    EXPECT_TRUE(said);
}

TEST(ServicesDataFolderTest, AFolderOfAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the folder away";
    Planted p;
    ASSERT_EQ(::chown(p.data.c_str(), 4321, 4321), 0);
    const std::string error = p.Start();
    EXPECT_NE(error.find("belongs to another user (uid 4321)"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(p.data / "services.db")) << "nothing is written there";
}

TEST(ServicesDataFolderTest, ANestingTooDeepConfigurationIsRefusedLikeAnyBadOne) {
    Planted p;
    server::ServicesServerOptions options;
    options.dataDir = p.data;
    options.threads = 1;
    options.log = [&p](const std::string& line) { p.log.push_back(line); };
    server::ServicesServer server(options);
    server.Start();
    const auto nested = [](std::size_t arrays) {
        return "{\"game_version_Android\": 7, \"deep\": " + std::string(arrays, '[') +
               std::string(arrays, ']') + "}";
    };
    struct Case {
        std::size_t arrays;
        bool used;
    };
    const Case cases[] = {{63, true}, {64, false}, {100000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arrays);
        server.SetConfig(R"({"game_version_Android": 1})");
        if (c.used) {
            EXPECT_NO_THROW(server.SetConfig(nested(c.arrays)));
            EXPECT_EQ(server.ConfigContent()["game_version_Android"], 7);
            continue;
        }
        try {
            server.SetConfig(nested(c.arrays));
            ADD_FAILURE() << "taken";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find("nests deeper than 64 levels"), std::string::npos)
                << e.what();
        }
        // The same through the file the operator edits.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::ofstream(p.data / "remote-config.json", std::ios::trunc) << nested(c.arrays);
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        EXPECT_EQ(server.ConfigContent()["game_version_Android"], 1) << "the last good content stays";
        ASSERT_FALSE(p.log.empty());
        EXPECT_NE(
            p.log.back().find("not used: it nests deeper than 64 levels; keeping the last good content"),
            std::string::npos)
            << p.log.back();
    }
}

}  // namespace
}  // namespace gorlanth
