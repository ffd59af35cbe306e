// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "support/ProgramRun.h"
#include "support/ReadFile.h"
#include "support/TempFolder.h"

namespace gorlanth {
namespace {

namespace fs = std::filesystem;
using testing::ProgramRun;
using testing::ReadFile;
using testing::RunProgram;
using testing::TempFolder;

/// The build installed into a fresh prefix, as a packager would.
class InstallTest : public ::testing::Test {
  protected:
    void SetUp() override {
        prefix = folder.Path() / "prefix";
        const auto installed = RunProgram(
            ProgramRun(GORLANTH_CMAKE, {"--install", GORLANTH_BUILD_DIR, "--prefix", prefix.string()}),
            folder.Path());
        ASSERT_EQ(installed.status, 0) << installed.err;
    }

    /// A headless minute on the game scene by the game installed under `root`; the dump's scene and time.
    std::pair<int, nlohmann::json> PlayAMinute(const fs::path& root, const std::string& name) {
        const auto script = folder.Path() / (name + ".txt");
        const auto dump = folder.Path() / (name + ".json");
        std::ofstream(script) << "wait 60\n";
        const auto played =
            RunProgram(ProgramRun((root / "bin" / "gorlanth").string(),
                                  {"--headless", "--profile", (folder.Path() / name).string(), "--scene",
                                   "Main", "--script", script.string(), "--dump", dump.string()}),
                       folder.Path());
        EXPECT_EQ(played.err.find("cannot be read"), std::string::npos) << played.err;
        return {played.status, nlohmann::json::parse(ReadFile(dump), nullptr, false)};
    }

    TempFolder folder;
    fs::path prefix;
};

TEST_F(InstallTest, TheInstalledTreePlaysWhereItIsAndWhereverItIsMoved) {
    for (const char* file :
         {"bin/gorlanth", "bin/gorlanth-services", "bin/gorlanth-decoder", "share/gorlanth/settings.json",
          "share/gorlanth/Lang", "share/gorlanth/console/console.js", "share/man/man6/gorlanth.6",
          "share/man/man8/gorlanth-services.8", "share/man/man1/gorlanth-decoder.1",
          "lib/systemd/system/gorlanth-services.service"})
        EXPECT_TRUE(fs::exists(prefix / file)) << file;

    auto [status, dump] = PlayAMinute(prefix, "here");
    EXPECT_EQ(status, 0);
    ASSERT_TRUE(dump.is_object());
    EXPECT_EQ(dump["scene"], "Main");
    EXPECT_EQ(dump["time"]["game"], 60.0);

    // Moved: nothing of the first place is looked for.
    const fs::path moved = folder.Path() / "elsewhere" / "tree";
    fs::create_directories(moved.parent_path());
    fs::rename(prefix, moved);
    std::tie(status, dump) = PlayAMinute(moved, "moved");
    EXPECT_EQ(status, 0);
    ASSERT_TRUE(dump.is_object());
    EXPECT_EQ(dump["time"]["game"], 60.0);

    // The program without its tree says what is missing and how to give it.
    fs::copy_file(moved / "bin" / "gorlanth", folder.Path() / "gorlanth");
    const auto alone = RunProgram(ProgramRun((folder.Path() / "gorlanth").string(),
                                             {"--headless", "--profile", (folder.Path() / "alone").string()}),
                                  folder.Path());
    EXPECT_EQ(alone.status, 1);
    EXPECT_NE(alone.err.find("--assets DIR"), std::string::npos) << alone.err;
    // --assets still comes first.
    const auto given = RunProgram(
        ProgramRun((folder.Path() / "gorlanth").string(),
                   {"--headless", "--profile", (folder.Path() / "given").string(), "--assets",
                    (moved / "share" / "gorlanth").string(), "--scene", "Main", "--script", "/dev/null"}),
        folder.Path());
    EXPECT_EQ(given.status, 0) << given.err;
}

/// The width and height a PNG file says it has; 0, 0 when it is not one.
std::pair<int, int> PngSize(const fs::path& file) {
    const std::string bytes = ReadFile(file);
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
    const auto word = [&](std::size_t at) {
        return static_cast<int>(
            static_cast<unsigned char>(bytes[at]) << 24 | static_cast<unsigned char>(bytes[at + 1]) << 16 |
            static_cast<unsigned char>(bytes[at + 2]) << 8 | static_cast<unsigned char>(bytes[at + 3]));
    };
    return {word(16), word(20)};
}

TEST_F(InstallTest, TheDesktopFileIconsAndAppStreamEntryValidate) {
    const fs::path share = prefix / "share";
    const fs::path desktop = share / "applications/gorlanth.desktop";
    const std::string entry = ReadFile(desktop);
    for (const char* line : {"Categories=Game;", "StartupWMClass=gorlanth", "Exec=gorlanth", "Icon=gorlanth"})
        EXPECT_NE(entry.find(line), std::string::npos) << line;
    const auto desktopChecked =
        RunProgram(ProgramRun("/usr/bin/desktop-file-validate", {desktop.string()}), folder.Path());
    EXPECT_EQ(desktopChecked.status, 0) << desktopChecked.out << desktopChecked.err;
    EXPECT_EQ(desktopChecked.out + desktopChecked.err, "") << "hints or warnings";

    const fs::path metainfo = share / "metainfo/com.kelvarn.Gorlanth.metainfo.xml";
    const auto metainfoChecked = RunProgram(
        ProgramRun("/usr/bin/appstreamcli", {"validate", "--no-net", metainfo.string()}), folder.Path());
    EXPECT_EQ(metainfoChecked.status, 0) << metainfoChecked.out << metainfoChecked.err;
    EXPECT_NE(ReadFile(metainfo).find("<launchable type=\"desktop-id\">gorlanth.desktop</launchable>"),
              std::string::npos);

    // Each usual size, drawn at that size.
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        const std::string box = std::to_string(size) + "x" + std::to_string(size);
        EXPECT_EQ(PngSize(share / "icons/hicolor" / box / "apps/gorlanth.png"), std::make_pair(size, size))
            << box;
    }
    // The screenshot the game took of itself: the whole portrait screen.
    EXPECT_EQ(PngSize(share / "gorlanth/screenshots/main.png"), std::make_pair(540, 960));
}

TEST_F(InstallTest, TheServiceUnitIsOneSystemdTakes) {
    const fs::path unit = prefix / "lib/systemd/system/gorlanth-services.service";
    std::string text = ReadFile(unit);
    for (const char* line : {"Type=notify", "StateDirectory=gorlanth-services", "DynamicUser=yes",
                             "NoNewPrivileges=yes", "ProtectSystem=strict", " --port 8480"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    if (!fs::exists("/usr/bin/systemd-analyze")) GTEST_SKIP() << "systemd-analyze is not installed";
    // Pointed at this prefix's program, which the configured prefix does not hold yet.
    const std::string configured = "ExecStart=";
    const auto at = text.find(configured);
    ASSERT_NE(at, std::string::npos);
    const auto end = text.find(" ", at);
    text.replace(at, end - at, configured + (prefix / "bin/gorlanth-services").string());
    const fs::path copy = folder.Path() / "gorlanth-services.service";
    std::ofstream(copy) << text;
    const auto verified = RunProgram(
        ProgramRun("/usr/bin/systemd-analyze", {"verify", "--man=no", copy.string()}), folder.Path());
    EXPECT_EQ(verified.status, 0) << verified.out << verified.err;
}

}  // namespace
}  // namespace gorlanth
