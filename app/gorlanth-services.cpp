// SPDX-License-Identifier: MIT
// The local services server on its own, for an operator or for several players.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/ServiceNotice.h"
#include "app/ServicesOptions.h"
#include "platform/util/OptionTable.h"
#include "server/ServicesServer.h"

namespace {

const char* Env(const char* name) {
    return std::getenv(name);
}

int Refuse(const std::string& why) {
    std::cerr << "gorlanth-services: " << why << "\nTry 'gorlanth-services --help'.\n";
    return 2;
}

}  // namespace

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
        command.server.dataDir = command.DataFolder(Env);
    } catch (const std::invalid_argument& e) {
        return Refuse(e.what());
    }
    gorlanth::server::ServicesServerOptions& options = command.server;
    if (const char* url = std::getenv("DATABASE_URL"); options.databaseUrl.empty() && url && *url)
        options.databaseUrl = url;
    // On its own file the server always takes the token in it.
    if (options.replaceOperatorToken && options.databaseUrl.empty())
        return Refuse("--replace-operator-token needs --database (or DATABASE_URL)");
    // Each connection takes a descriptor: the usual soft limit of 1024 would refuse them long before the
    // connection limits do.
    if (rlimit files{}; ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    options.logFile = options.dataDir / "services.log";
    auto hasPage = [](const std::filesystem::path& dir) {
        std::error_code ec;
        return std::filesystem::is_regular_file(dir / "index.html", ec);
    };
    if (!command.web) {
        for (const char* dir : {GORLANTH_WEB_INSTALLED, GORLANTH_WEB_BUILT})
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

    std::mutex mutex;
    std::condition_variable woken;
    bool started = false;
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
                sigset_t one;
                sigemptyset(&one);
                sigaddset(&one, signal);
                pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
                ::raise(signal);
                std::_Exit(1);
            }
            received = signal;
            woken.notify_all();
            return;
        }
    });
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
    std::cout << std::flush;
    gorlanth::NotifyServiceManager("READY=1", Env);
    {
        std::unique_lock lock(mutex);
        started = true;
        for (;;) {
            woken.wait(lock, [&] { return received != 0 || reloads != 0; });
            if (received != 0) break;
            reloads = 0;
            lock.unlock();
            server.Reload();
            lock.lock();
        }
    }
    gorlanth::NotifyServiceManager("STOPPING=1", Env);
    server.Log(std::string("stopping: ") + (received == SIGTERM ? "SIGTERM" : "SIGINT") +
               "; accepting no more connections, finishing the requests under way for up to " +
               std::to_string(command.drainSeconds) + " s");
    const std::size_t cut = server.Drain(std::chrono::seconds(command.drainSeconds));
    server.Stop();
    server.Log(cut == 0 ? std::string("stopped")
                        : "stopped; " + std::to_string(cut) +
                              " request(s) were still under way and got no answer");
    return 0;
}
