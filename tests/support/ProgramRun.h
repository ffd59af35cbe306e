// SPDX-License-Identifier: MIT
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/ReadFile.h"

namespace gorlanth::testing {

/// How a run of a program ended.
struct ProgramExit {
    /// The exit status, or -N when a signal N ended it.
    int status = -1000;
    std::string out;
    std::string err;
};

struct ProgramRun {
    using Env = std::vector<std::pair<std::string, std::optional<std::string>>>;
    ProgramRun(std::string binaryFile, std::vector<std::string> arguments, Env environment = {})
        : binary(std::move(binaryFile)), args(std::move(arguments)), env(std::move(environment)) {}

    std::string binary;
    std::vector<std::string> args;
    /// A name with a value sets it; without one removes it.
    Env env;
    /// Standard output is a pipe whose reader has gone, as `program | head` once head has its lines.
    bool closedOutput = false;
    /// The child's working folder; empty: the caller's.
    std::filesystem::path folder;
};

/// Runs `run` to its end, stdout and stderr in files under `outputFolder`.
inline ProgramExit RunProgram(const ProgramRun& run, const std::filesystem::path& outputFolder) {
    const auto outFile = outputFolder / "program.out";
    const auto errFile = outputFolder / "program.err";
    std::vector<std::string> all = {run.binary};
    all.insert(all.end(), run.args.begin(), run.args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    int pipeEnds[2] = {-1, -1};
    if (run.closedOutput && ::pipe(pipeEnds) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int out =
            run.closedOutput ? pipeEnds[1] : ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0) ::_exit(126);
        if (run.closedOutput) ::close(pipeEnds[0]);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) ::signal(s, SIG_DFL);
        for (const auto& [name, value] : run.env) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        if (!run.folder.empty() && ::chdir(run.folder.c_str()) != 0) ::_exit(124);
        ::execv(run.binary.c_str(), argv.data());
        ::_exit(127);
    }
    if (run.closedOutput) {
        // The reader goes before the child writes a byte.
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
    }
    int raw = 0;
    ProgramExit result;
    if (::waitpid(pid, &raw, 0) == pid) {
        if (WIFEXITED(raw)) result.status = WEXITSTATUS(raw);
        if (WIFSIGNALED(raw)) result.status = -WTERMSIG(raw);
    }
    if (!run.closedOutput) result.out = ReadFile(outFile);
    result.err = ReadFile(errFile);
    return result;
}

}  // namespace gorlanth::testing
