// SPDX-License-Identifier: MIT
#include "platform/util/WholeFile.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "support/TempFolder.h"

namespace gorlanth {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as "", just like an
// empty one.
std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(WholeFileTest, WritesANewFileAndReplacesAnOldOneWhole) {
    testing::TempFolder dir;
    const fs::path file = dir.Path() / "picture.png";
    WriteWholeFile(file, "first");
    EXPECT_EQ(Read(file), "first");
    WriteWholeFile(file, "second, longer");
    EXPECT_EQ(Read(file), "second, longer");
    WriteWholeFile(file, "");
    EXPECT_EQ(Read(file), "");
    // One entry means that picture.png is alone in the folder after three writes.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1)
        << "no helper left";
    // A device is written in place.
    EXPECT_NO_THROW(WriteWholeFile("/dev/null", "gone"));
}

TEST(WholeFileTest, AWriteThatCannotBeDoneSaysWhy) {
    testing::TempFolder dir;
    const struct {
        fs::path file;
        const char* reason;
    } cases[] = {
        {"/dev/full", "No space left on device"},
        {dir.Path() / "missing" / "x.png", "No such file or directory"},
        {dir.Path(), "Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.string());
        try {
            WriteWholeFile(c.file, std::string(1000, 'x'));
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            // The whole message is compared, so the path must not be part of it.
            EXPECT_EQ(std::string(e.what()), c.reason);
        }
    }
}

TEST(WholeFileTest, ADiskThatFillsUpKeepsTheOldContentAndLeavesNothingElse) {
    testing::TempFolder dir;
    const fs::path file = dir.Path() / "picture.png";
    WriteWholeFile(file, "the old picture");
    // In a child process: the limit on file sizes (a disk with 4 KiB of room) must not touch the tests.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered, and 64 KiB is well past it. With SIGXFSZ ignored, the
        // write fails with an error; by default the signal would kill the child.
        const rlimit limit{4096, RLIM_INFINITY};
        // _exit skips destructors, so the child does not remove the TempFolder that the parent
        // still has to inspect.
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
        try {
            WriteWholeFile(file, std::string(64 << 10, 'x'));
        } catch (const std::runtime_error& e) {
            ::_exit(std::string(e.what()) == "File too large" ? 0 : 3);
        }
        ::_exit(4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // An exit code exists only if the child ended by itself and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: another reason, 4: no error";
    EXPECT_EQ(Read(file), "the old picture");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace gorlanth
