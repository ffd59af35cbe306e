// SPDX-License-Identifier: MIT
#include "platform/appstore/AppStore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/TestFacilities.h"

namespace gorlanth {
namespace {

namespace fs = std::filesystem;

// A desktop opener of the test's own that writes the arguments it was given, one a line.
class FakeOpener {
  public:
    FakeOpener() {
        dir_ = fs::temp_directory_path() / ("gorlanth-opener-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        // The script writes to a temporary name and then renames it, so args.txt is complete as
        // soon as it exists. It calls mv by its full path because PATH then holds only this
        // folder.
        std::ofstream(dir_ / "xdg-open")
            << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \""
            << (dir_ / "args.txt").string() << ".tmp\" && /bin/mv \"" << (dir_ / "args.txt").string()
            << ".tmp\" \"" << (dir_ / "args.txt").string() << "\"\n";
        fs::permissions(dir_ / "xdg-open", fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        oldPath_ = path ? path : "";
        ::setenv("PATH", dir_.c_str(), 1);
    }
    ~FakeOpener() {
        ::setenv("PATH", oldPath_.c_str(), 1);
        fs::remove_all(dir_);
    }
    /// What the opener received, once it ran (waits up to 5 s).
    std::string Arguments() const {
        for (int i = 0; i < 500 && !fs::exists(dir_ / "args.txt"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // If the opener never ran, the file is missing and the result is an empty string.
        std::ifstream in(dir_ / "args.txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool Ran() const { return fs::exists(dir_ / "args.txt"); }

  private:
    fs::path dir_;
    std::string oldPath_;
};

TEST(AppStoreTest, AWebPageGoesToTheDesktopOpenerAsOneArgumentAndNothingElseDoes) {
    testing::LogCapture log;
    FakeOpener opener;
    LoggingAppStore store;
    store.OpenUrl("https://example.org/a page;rm -rf x");
    EXPECT_FALSE(opener.Ran()) << "headless, a page is only logged";
    store.useDesktopOpener = true;
    store.OpenUrl("file:///etc/passwd");
    store.OpenUrl("https://example.org/a page;rm -rf x");
    // The space and semicolon arrive within a single line, so the address was neither split nor
    // interpreted by a shell.
    EXPECT_EQ(opener.Arguments(), "https://example.org/a page;rm -rf x\n");
    EXPECT_EQ(store.openedUrls.size(), 3u);
}

}  // namespace
}  // namespace gorlanth
