// SPDX-License-Identifier: MIT
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/ReadFile.h"

namespace gorlanth::testing {

/// How a run of the game binary ended.
struct GameExit {
    /// The exit status, or -N when a signal N ended it.
    int status = -1000;
    std::string out;
    std::string err;
};

/// Runs the game binary with `args` to its end in a child process, its stdout and stderr in files under
/// `outputFolder`. With `fileSizeLimit`, the child runs under that limit on the size of every file it
/// writes (what `ulimit -f` sets), standing in for a disk with that much room. With `workingFolder` the
/// child runs there, so relative paths in its arguments and scripts are read as a user's would be.
inline GameExit RunGameBinary(const std::vector<std::string>& args, const std::filesystem::path& outputFolder,
                              std::optional<rlim_t> fileSizeLimit = std::nullopt,
                              const std::filesystem::path& workingFolder = {}) {
    const std::filesystem::path outFile = outputFolder / "game.out";
    const std::filesystem::path errFile = outputFolder / "game.err";
    std::vector<std::string> all = {GORLANTH_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0) ::_exit(126);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ}) ::signal(s, SIG_DFL);
        if (!workingFolder.empty() && ::chdir(workingFolder.c_str()) != 0) ::_exit(124);
        if (fileSizeLimit) {
            const rlimit limit{*fileSizeLimit, *fileSizeLimit};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(125);
        }
        ::execv(GORLANTH_BINARY, argv.data());
        ::_exit(127);
    }
    int raw = 0;
    GameExit result;
    if (::waitpid(pid, &raw, 0) == pid) {
        if (WIFEXITED(raw)) result.status = WEXITSTATUS(raw);
        if (WIFSIGNALED(raw)) result.status = -WTERMSIG(raw);
    }
    result.out = ReadFile(outFile);
    result.err = ReadFile(errFile);
    return result;
}

}  // namespace gorlanth::testing
