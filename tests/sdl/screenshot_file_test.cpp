// SPDX-License-Identifier: MIT
// A screenshot that cannot be written is a failure of the run: a clear word, status 1, and no cut picture
// left where the player would look for it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/GameProcess.h"
#include "support/TempFolder.h"

namespace gorlanth::testing {
namespace {

namespace fs = std::filesystem;

TEST(ScreenshotFileTest, AScreenshotThatCannotBeWrittenFailsTheRunAndLeavesNoCutPicture) {
    TempFolder temp;
    const fs::path profile = temp.Path() / "profile";
    const fs::path shots = temp.Path() / "shots";
    fs::create_directories(shots);
    const fs::path script = temp.Path() / "scenario.txt";
    // A profile played once, so that a small file-size limit leaves its own files room.
    std::ofstream(script) << "wait 0.1\n";
    ASSERT_EQ(
        RunGameBinary({"--headless", "--profile", profile.string(), "--script", script.string()}, temp.Path())
            .status,
        0);

    struct Case {
        const char* name;
        std::string scenario;
        std::vector<std::string> options;
        // A limit on the size of the files the game writes: a disk with that much room left.
        std::optional<rlim_t> fileSizeLimit;
        std::string message;
    };
    const std::string cut = (shots / "main.png").string();
    const Case cases[] = {
        {"a full device, from the scenario",
         "wait 0.1\nscreenshot /dev/full\nwait 0.1\n",
         {},
         std::nullopt,
         "gorlanth: line 2: the screenshot /dev/full could not be written: No space left on device"},
        {"a full device, at the end",
         "wait 0.1\n",
         {"--screenshot", "/dev/full"},
         std::nullopt,
         "gorlanth: the screenshot /dev/full could not be written: No space left on device"},
        {"a folder that does not exist",
         "wait 0.1\nscreenshot \"" + (shots / "none" / "x.png").string() + "\"\n",
         {},
         std::nullopt,
         "could not be written: No such file or directory"},
        // A picture of the Main scene takes far more than this.
        {"a disk that fills up",
         "wait 0.1\nscreenshot \"" + cut + "\"\n",
         {},
         rlim_t{32} << 10,
         "gorlanth: line 2: the screenshot " + cut + " could not be written: File too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(script, std::ios::trunc) << c.scenario;
        std::vector<std::string> args = {"--headless", "--profile", profile.string(), "--scene",
                                         "Main",       "--script",  script.string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const GameExit run = RunGameBinary(args, temp.Path(), c.fileSizeLimit);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_TRUE(fs::is_empty(shots)) << "nothing half written is left";
    }
}

}  // namespace
}  // namespace gorlanth::testing
