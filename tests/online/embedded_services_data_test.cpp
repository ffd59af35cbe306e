// SPDX-License-Identifier: MIT
// The embedded services server keeps its files in the profile; a damaged or missing one must not stop the
// game: it is kept aside (when there is something to keep), made anew, and the player is told once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "support/GameProcess.h"
#include "support/TempFolder.h"

namespace gorlanth {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

/// The files the folder holds whose names start with `name` + ".damaged-".
std::vector<fs::path> KeptAside(const fs::path& folder, const std::string& name) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().rfind(name + ".damaged-", 0) == 0) out.push_back(e.path());
    return out;
}

struct DamageCase {
    const char* name;
    /// The file, relative to the services folder.
    const char* file;
    /// What is done to it; returns the bytes that must be kept aside ("" when there is nothing to keep).
    std::function<std::string(const fs::path& file)> damage;
    /// A part of the message about it.
    const char* said;
    friend void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }
};

const DamageCase kCases[] = {
    {"DatabaseThatIsNotOne", "services.db",
     [](const fs::path& f) {
         std::string text;
         for (int i = 0; i < 200; ++i) text += "this is not a database, only text\n";
         WriteBytes(f, text);
         return text;
     },
     "file is not a database"},
    {"DatabaseCutShort", "services.db",
     [](const fs::path& f) {
         const std::string cut = ReadBytes(f).substr(0, 1536);
         WriteBytes(f, cut);
         return cut;
     },
     "is damaged"},
    {"ConfigurationThatIsNotJson", "remote-config.json",
     [](const fs::path& f) {
         WriteBytes(f, "{\"game_version_Android\": ");
         return std::string("{\"game_version_Android\": ");
     },
     "not valid JSON"},
    {"ConfigurationMissing", "remote-config.json",
     [](const fs::path& f) {
         fs::remove(f);
         return std::string();
     },
     "was missing; made a new one"},
    {"TokenTooShort", "operator-token",
     [](const fs::path& f) {
         WriteBytes(f, "short\n");
         return std::string("short\n");
     },
     "too short"},
    {"TokenMissing", "operator-token",
     [](const fs::path& f) {
         fs::remove(f);
         return std::string();
     },
     "was missing; made a new one"},
    {"KeyThatIsNotOne", "tls/key.pem",
     [](const fs::path& f) {
         WriteBytes(f, "-----BEGIN PRIVATE KEY-----\ngarbage\n-----END PRIVATE KEY-----\n");
         return std::string("-----BEGIN PRIVATE KEY-----\ngarbage\n-----END PRIVATE KEY-----\n");
     },
     "is damaged"},
    {"CertificateMissing", "tls/cert.pem",
     [](const fs::path& f) {
         fs::remove(f);
         return std::string();
     },
     "was missing; made a new one"},
};

class EmbeddedServicesDataTest : public ::testing::TestWithParam<DamageCase> {
  protected:
    /// One profile played once, copied for each case: every file of the server is there and sound.
    static void SetUpTestSuite() {
        played_ = new testing::TempFolder;
        const auto run = Play(played_->Path() / "profile", played_->Path());
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err.find("services file"), std::string::npos) << "a first start has nothing to say";
    }
    static void TearDownTestSuite() {
        delete played_;
        played_ = nullptr;
    }
    static testing::GameExit Play(const fs::path& profile, const fs::path& output) {
        const fs::path script = output / "scenario.txt";
        WriteBytes(script, "wait 4\n");
        return testing::RunGameBinary({"--headless", "--profile", profile.string(), "--seed", "1", "--script",
                                       script.string(), "--dump", (output / "dump.json").string()},
                                      output);
    }
    static json Dump(const fs::path& output) {
        std::ifstream in(output / "dump.json");
        return json::parse(in);
    }

    static testing::TempFolder* played_;
};

testing::TempFolder* EmbeddedServicesDataTest::played_ = nullptr;

TEST_P(EmbeddedServicesDataTest, IsMadeAnewWithOneMessageAndTheGamePlaysOn) {
    const DamageCase& c = GetParam();
    testing::TempFolder temp;
    const fs::path profile = temp.Path() / "profile";
    fs::copy(played_->Path() / "profile", profile, fs::copy_options::recursive);
    const fs::path file = profile / "services" / c.file;
    const std::string kept = c.damage(file);

    const auto run = Play(profile, temp.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Count(run.err, "services file " + file.string()), 1u) << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    const auto aside = KeptAside(file.parent_path(), file.filename().string());
    if (kept.empty()) {
        EXPECT_TRUE(aside.empty());
    } else {
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(ReadBytes(aside[0]), kept) << "kept aside as it was";
        EXPECT_NE(run.err.find("moved it to " + aside[0].string()), std::string::npos) << run.err;
    }
    EXPECT_TRUE(fs::is_regular_file(file));
    // Every service answered the game on the new files.
    const json d = Dump(temp.Path());
    EXPECT_EQ(d["scene"], "Main");
    EXPECT_FALSE(d["services"]["cloud"]["users"].empty());
    EXPECT_TRUE(d["services"]["config"]["game_version_Android"].is_number());
    bool first = false;
    for (const auto& line : d["log"]) first = first || line["text"] == "{InitIP} - Used First Server";
    EXPECT_TRUE(first) << "the TLS geolocation service answered";

    // The new file is sound: the next start says nothing.
    const auto again = Play(profile, temp.Path());
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.err.find("services file"), std::string::npos) << again.err;
}

INSTANTIATE_TEST_SUITE_P(Files, EmbeddedServicesDataTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gorlanth
