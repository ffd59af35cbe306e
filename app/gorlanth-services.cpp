// SPDX-License-Identifier: MIT
// The local services server on its own, for an operator or for several players.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/ServiceNotice.h"
#include "app/ServicesOptions.h"
#include "platform/util/OptionTable.h"
#include "platform/util/ProgramData.h"
#include "server/Console.h"
#include "server/OperatorSecrets.h"
#include "server/PgStorage.h"
#include "server/ServicesServer.h"
#include "server/SqliteStorage.h"

namespace {

// Wraps std::getenv as a plain function, so DataFolder and NotifyServiceManager can be handed it
// as their environment lookup.
const char* Env(const char* name) {
    return std::getenv(name);
}

// The returned 2 becomes main's exit status: a wrong command line ends with 2, a failure while
// working with 1.
int Refuse(const std::string& why) {
    std::cerr << "gorlanth-services: " << why << "\nTry 'gorlanth-services --help'.\n";
    return 2;
}

/// The first line of `file`, which only its owner may read.
std::string ReadPasswordFile(const std::string& file) {
    struct stat st {};
    // stat follows a symbolic link, so type, mode and size are those of its target. A folder or a
    // pipe is refused like a missing file.
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        throw std::invalid_argument("--password-file " + file + ": not a file that can be read");
    // 077 picks out the group and other bits: mode 0640 leaves 040 and is refused, 0600 leaves 0
    // and passes.
    if ((st.st_mode & 077) != 0)
        throw std::invalid_argument("--password-file " + file +
                                    ": others may read it; make it readable by its owner only (chmod 600)");
    if (st.st_size > 4096)
        throw std::invalid_argument("--password-file " + file + ": longer than a password");
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    // getline drops the "\n" but keeps the "\r" of a CRLF file: "secret\r\n" must give "secret",
    // or the hash would be of another password. An empty file gives an empty string, left to the
    // caller's length check.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

/// A line typed at the terminal without showing it.
std::string ReadHidden(const char* prompt) {
    if (!::isatty(STDIN_FILENO))
        throw std::invalid_argument("no terminal to read the password from; give --password-file FILE");
    // Prompts go to the error stream, which keeps standard output for the result.
    std::cerr << prompt << std::flush;
    termios before{};
    ::tcgetattr(STDIN_FILENO, &before);
    termios quiet = before;
    // Only the echo goes off. Line editing stays, so backspace still works and getline gets a
    // finished line.
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    std::string line;
    std::getline(std::cin, line);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &before);
    // The Enter that ended the line was not echoed either, so the cursor is moved on here.
    std::cerr << "\n";
    return line;
}

/// --add-operator: makes the account in the data and returns the exit status.
int AddOperator(const gorlanth::server::ServicesServerOptions& options, const std::string& name,
                const std::string& role, const std::optional<std::string>& passwordFile) {
    using gorlanth::server::Console;
    // Name, role and password are all checked before the storage is opened, so refused input
    // creates no folder or database. Both kinds of failure are caught below: invalid_argument
    // means wrong input and gives 2, anything else gives 1.
    try {
        if (!Console::GoodName(name))
            throw std::invalid_argument(
                "--add-operator: a name has 1 to 40 of a-z, 0-9, '.', '_' and '-', "
                "starting with a letter or digit");
        if (!Console::GoodRole(role)) throw std::invalid_argument("--role is viewer, payer or admin");
        std::string password;
        if (passwordFile) {
            password = ReadPasswordFile(*passwordFile);
        } else {
            password = ReadHidden(("Password for " + name + ": ").c_str());
            if (ReadHidden("The same again: ") != password)
                throw std::invalid_argument("the two passwords differ");
        }
        if (password.size() < Console::kMinPassword || password.size() > Console::kMaxPassword)
            throw std::invalid_argument("a password has " + std::to_string(Console::kMinPassword) + " to " +
                                        std::to_string(Console::kMaxPassword) + " bytes");
        std::unique_ptr<gorlanth::server::Storage> storage;
        // A database URL wins over the data folder, which is then neither created nor touched.
        if (!options.databaseUrl.empty()) {
            storage = std::make_unique<gorlanth::server::PgStorage>(options.databaseUrl, 1);
        } else {
            std::filesystem::create_directories(options.dataDir);
            storage =
                std::make_unique<gorlanth::server::SqliteStorage>((options.dataDir / "services.db").string());
        }
        gorlanth::server::OperatorAccount account;
        account.name = name;
        account.role = role;
        // Only the hash goes into the account; the audit entry carries the name and role, never
        // the password.
        account.passwordHash = gorlanth::server::operator_secrets::HashPassword(password);
        account.createdBy = "(command line)";
        gorlanth::server::AuditEntry audit;
        audit.who = "(command line)";
        audit.client = "local";
        audit.action = "operator-add";
        audit.target = name;
        audit.detail = nlohmann::json{{"role", role}}.dump();
        // False means the name is taken: the command reports it and ends with 1.
        if (!storage->AddOperator(account, audit)) {
            std::cerr << "gorlanth-services: there is already an operator " << name << "\n";
            return 1;
        }
        std::cout << "operator " << name << " (" << role << ") is made"
                  << (role == "viewer" ? "" : "; the second factor is set up at the first sign-in") << "\n";
        return 0;
    } catch (const std::invalid_argument& e) {
        std::cerr << "gorlanth-services: " << e.what() << "\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "gorlanth-services: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace

// Settles the options first, then either adds an operator and ends, or runs the server. For the
// server, signals are blocked before the waiter thread starts, the waiter passes them on through
// the variables under the mutex, and this thread reloads or drains in answer.
int main(int argc, char** argv) {
    ::umask(077);
    // A closed output (gorlanth-services --help | head) is a failed write, not a death.
    signal(SIGPIPE, SIG_IGN);
    gorlanth::ServicesOptions command;
    try {
        command = gorlanth::ServicesOptions::Parse(std::vector<std::string>(argv + 1, argv + argc));
        if (command.help) {
            std::cout << gorlanth::ServicesOptions::Usage();
            return 0;
        }
        if (command.version) {
            std::cout << gorlanth::VersionLine("gorlanth-services") << "\n";
            return 0;
        }
        // Inside the try, so that an invalid_argument from here is also answered with the usage
        // hint.
        command.server.dataDir = command.DataFolder(Env);
    } catch (const std::invalid_argument& e) {
        return Refuse(e.what());
    }
    gorlanth::server::ServicesServerOptions& options = command.server;
    // The option wins over the variable, and an empty DATABASE_URL counts as unset. This comes
    // before --add-operator, so that the account lands in the same database the server would use.
    if (const char* url = std::getenv("DATABASE_URL"); options.databaseUrl.empty() && url && *url)
        options.databaseUrl = url;
    if (command.addOperator)
        return AddOperator(options, *command.addOperator, *command.role, command.passwordFile);
    // On its own file the server always takes the token in it.
    if (options.replaceOperatorToken && options.databaseUrl.empty())
        return Refuse("--replace-operator-token needs --database (or DATABASE_URL)");
    // Each connection takes a descriptor: the usual soft limit of 1024 would refuse them long before the
    // connection limits do.
    if (rlimit files{}; ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        // A process may raise its soft limit up to the hard one without privileges. If that fails,
        // the server starts with the old limit.
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    options.logFile = options.dataDir / "services.log";
    auto hasPage = [](const std::filesystem::path& dir) {
        // With the error code, a missing or unreadable folder counts as having no page instead of
        // throwing.
        std::error_code ec;
        return std::filesystem::is_regular_file(dir / "index.html", ec);
    };
    // Without --web the installed folder is tried before the built one, and finding neither is no
    // error. A folder named by --web must have the page, while "none" skips both branches.
    if (!command.web) {
        const auto installed = (gorlanth::ProgramFolder() / GORLANTH_WEB_FROM_PROGRAM).lexically_normal();
        for (const std::filesystem::path& dir : {installed, std::filesystem::path(GORLANTH_WEB_BUILT)})
            if (hasPage(dir)) {
                options.webDir = dir;
                break;
            }
    } else if (*command.web != "none") {
        if (!hasPage(*command.web))
            return Refuse("--web " + command.web->string() + ": no index.html there (make web builds it)");
        options.webDir = *command.web;
    }

    // Block the stop and reload signals before any thread starts; one thread of ours waits for them from
    // now on, so they work while the server is still starting too.
    sigset_t watched;
    sigemptyset(&watched);
    sigaddset(&watched, SIGINT);
    sigaddset(&watched, SIGTERM);
    sigaddset(&watched, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &watched, nullptr);
    // A file-size limit makes writes fail with EFBIG, which the storage and the log take as a full disk;
    // the signal would end the server without a word.
    signal(SIGXFSZ, SIG_IGN);

    // Guards started, received and reloads, which the waiter and this thread share.
    std::mutex mutex;
    std::condition_variable woken;
    bool started = false;
    // The stop signal's number; 0 means none has come.
    int received = 0;
    int reloads = 0;
    std::thread waiter([&] {
        for (;;) {
            int signal = 0;
            sigwait(&watched, &signal);
            std::unique_lock lock(mutex);
            if (signal == SIGHUP) {
                // Before the start there is nothing to reopen yet: the start reads everything afresh.
                if (started) ++reloads;
                woken.notify_all();
                continue;
            }
            if (!started) {
                // Nothing was acknowledged yet: end as the signal would have ended it.
                std::cerr << "gorlanth-services: stopped while starting\n";
                ::signal(signal, SIG_DFL);
                // The signal is still blocked in this thread, so raise alone would leave it
                // pending. Unblocked and back at its default action, it ends the process, and the
                // parent sees a death by that signal.
                sigset_t one;
                sigemptyset(&one);
                sigaddset(&one, signal);
                pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
                ::raise(signal);
                std::_Exit(1);
            }
            received = signal;
            woken.notify_all();
            // The waiter ends with the first stop signal; nothing waits for another while the main
            // thread drains.
            return;
        }
    });
    // Detached because a failed start returns while the waiter still sits in sigwait: a join would
    // hang, and destroying a joinable thread calls std::terminate.
    waiter.detach();

    gorlanth::server::ServicesServer server(options);
    try {
        server.Start();
    } catch (const std::exception& e) {
        std::cerr << "gorlanth-services: " << e.what() << "\n";
        return 1;
    }
    std::cout << "services http://" << server.MainHost() << "\n"
              << "geo1 https://" << server.GeoHost(1) << "\n"
              << "geo2 http://" << server.GeoHost(2) << "\n"
              << "geo3 http://" << server.GeoHost(3) << "\n"
              << "certificate " << server.CertificateFile().string() << "\n"
              << "console http://" << server.MainHost() << "/console"
              << (options.reportPassPhrase.empty() ? " (reports undecoded: no --pass-phrase-file)" : "")
              << "\n";
    if (!options.webDir.empty()) std::cout << "play http://" << server.MainHost() << "/play/\n";
    // The main thread now waits, perhaps for days; without the flush a piped reader might not see
    // the addresses until the end.
    std::cout << std::flush;
    gorlanth::NotifyServiceManager("READY=1", Env);
    {
        std::unique_lock lock(mutex);
        started = true;
        for (;;) {
            // The condition is tested before sleeping, so a signal noted before this wait is not
            // lost. When both are pending, the stop wins.
            woken.wait(lock, [&] { return received != 0 || reloads != 0; });
            if (received != 0) break;
            // Several SIGHUPs noted by now become one reload. The count is cleared before Reload,
            // so one arriving during it causes another.
            reloads = 0;
            // Released so that the waiter can note further signals while the reload runs.
            lock.unlock();
            server.Reload();
            lock.lock();
        }
    }
    gorlanth::NotifyServiceManager("STOPPING=1", Env);
    server.Log(std::string("stopping: ") + (received == SIGTERM ? "SIGTERM" : "SIGINT") +
               "; accepting no more connections, finishing the requests under way for up to " +
               std::to_string(command.drainSeconds) + " s");
    // Drain comes before Stop, so requests under way get their time to finish; the count is of
    // those that did not.
    const std::size_t cut = server.Drain(std::chrono::seconds(command.drainSeconds));
    server.Stop();
    server.Log(cut == 0 ? std::string("stopped")
                        : "stopped; " + std::to_string(cut) +
                              " request(s) were still under way and got no answer");
    return 0;
}
