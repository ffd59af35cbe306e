// The local services server on its own, for an operator or for several players.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cashout/ReportPassPhrase.h"
#include "server/ForwardedFor.h"
#include "server/PgStorage.h"
#include "server/ServicesServer.h"

namespace {

const char* kUsage =
    "Usage: gorlanth-services [OPTIONS]\n"
    "\n"
    "  --data DIR     where the server keeps its data (default: $XDG_DATA_HOME/gorlanth-services,\n"
    "                 else ~/.local/share/gorlanth-services)\n"
    "  --bind ADDR    the numeric address to listen on (default: 127.0.0.1, this machine only)\n"
    "  --port N       the main port; geolocation services 1 (TLS), 2 and 3 take the next three\n"
    "                 (default: 0, free ports, printed at start)\n"
    "  --database URL keep the data in this PostgreSQL database (postgresql://USER@HOST/DB), which\n"
    "                 several instances may share; default: $DATABASE_URL, else DIR/services.db\n"
    "                 (SQLite). The password goes in an owner-only password file (~/.pgpass or\n"
    "                 the file $PGPASSFILE names), never in the URL on the command line.\n"
    "  --replace-operator-token\n"
    "                 with --database: DIR/operator-token (made when missing) becomes the operator\n"
    "                 token of every instance on the database, and console sessions opened with the\n"
    "                 old one end. Without it an instance takes the database's token, and refuses to\n"
    "                 start when its own DIR/operator-token holds another\n"
    "  --trusted-proxy ADDR  a reverse proxy in front (repeatable): for its requests the client is\n"
    "                 the address it appends to X-Forwarded-For, for the limits and the log\n"
    "  --pass-phrase-file FILE\n"
    "                 the report pass phrase (first line of FILE, readable by its owner only), so\n"
    "                 that the operator's console at /console decodes payout reports\n"
    "  --web DIR      serve the game's browser build from DIR at /play/ (default: the installed\n"
    "                 build, else the one `make web` made in the source tree; none when neither is\n"
    "                 there); --web none serves none\n"
    "  --help         show this text\n"
    "\n"
    "Limits (0 switches a limit off where it says so):\n"
    "  --max-connections N             open connections in all (default 10000)\n"
    "  --max-connections-per-client N  open connections from one address (default 2048)\n"
    "  --idle-timeout S                seconds a connection may stay open without a byte (default 30)\n"
    "  --header-timeout S              seconds a request may take to send its headers (default 10)\n"
    "  --body-timeout S                seconds a request may take to send its body (default 30)\n"
    "  --max-body-bytes N              longest request body, else 413 (default 1048576)\n"
    "  --max-pending-body-bytes N      what all unfinished bodies may hold, else 503 (default 67108864)\n"
    "  --max-account-bytes N           what one cloud account may store, else 507; 0: no limit\n"
    "                                  (default 1048576)\n"
    "  --max-data-bytes N              what the server may store in all, else 507; 0: no cap\n"
    "                                  (default 1073741824)\n"
    "  --accounts-per-minute N         new accounts from one address, else 429; 0: no limit (default 600)\n"
    "  --forms-per-minute N            payout forms from one address, else 429; 0: no limit (default 120)\n"
    "  --events-per-minute N           analytics events from one address, else 429; 0: no limit\n"
    "                                  (default 60000)\n"
    "  --log-max-bytes N               DIR/services.log moves to services.log.1 past this (default "
    "10485760)\n"
    "\n"
    "The operator token for the /operator/ endpoints and the console (http://ADDR:PORT/console) is in\n"
    "DIR/operator-token; the remote configuration in DIR/remote-config.json is read again whenever it\n"
    "changes. The log goes to stderr and to DIR/services.log. SIGINT or SIGTERM stop the server.\n";

/// The standalone server's defaults: many phones behind one carrier address stay far below them.
constexpr unsigned kAccountsPerMinute = 600;
constexpr unsigned kFormsPerMinute = 120;
constexpr unsigned kEventsPerMinute = 60000;

/// A whole number from `low` to `high` for option `name`; throws std::invalid_argument.
unsigned long long Number(const std::string& name, const std::string& v, unsigned long long low,
                          unsigned long long high) {
    char* end = nullptr;
    errno = 0;
    const unsigned long long n = std::strtoull(v.c_str(), &end, 10);
    if (v.empty() || v[0] == '-' || *end != '\0' || errno == ERANGE || n < low || n > high)
        throw std::invalid_argument(name + " needs a number from " + std::to_string(low) + " to " +
                                    std::to_string(high) + ", not \"" + v + "\"");
    return n;
}

std::string DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::string(xdg) + "/gorlanth-services";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/gorlanth-services";
    return "gorlanth-services-data";
}

/// The pass phrase of `file`, which only its owner may read: it deciphers every player's report.
std::string ReadPassPhrase(const std::string& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        throw std::invalid_argument("--pass-phrase-file " + file + ": not a file that can be read");
    if ((st.st_mode & 077) != 0)
        throw std::invalid_argument("--pass-phrase-file " + file +
                                    ": others may read it; make it readable by its owner only (chmod 600)");
    try {
        std::string phrase = gorlanth::PassPhraseFromFile(file);
        (void)gorlanth::PassPhraseKey(phrase, file);
        return phrase;
    } catch (const gorlanth::PassPhraseError& e) {
        throw std::invalid_argument(e.what());
    }
}

}  // namespace

int main(int argc, char** argv) {
    ::umask(077);
    gorlanth::server::ServicesServerOptions options;
    options.limits.accountsPerMinute = kAccountsPerMinute;
    options.limits.formsPerMinute = kFormsPerMinute;
    options.limits.eventsPerMinute = kEventsPerMinute;
    std::optional<std::string> data;
    std::optional<std::string> web;
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        for (std::size_t i = 0; i < args.size(); ++i) {
            std::string name = args[i];
            std::optional<std::string> inlineValue;
            if (auto eq = name.find('='); name.starts_with("--") && eq != std::string::npos) {
                inlineValue = name.substr(eq + 1);
                name = name.substr(0, eq);
            }
            auto value = [&]() -> std::string {
                if (inlineValue) return *inlineValue;
                if (i + 1 >= args.size()) throw std::invalid_argument("option " + name + " needs a value");
                return args[++i];
            };
            if (name == "--help" || name == "-h") {
                std::cout << kUsage;
                return 0;
            } else if (name == "--data") {
                data = value();
                if (data->empty()) throw std::invalid_argument("option --data needs a value");
            } else if (name == "--database") {
                options.databaseUrl = value();
                if (options.databaseUrl.empty())
                    throw std::invalid_argument("option --database needs a value");
                // Any user of the machine can read a command line.
                if (gorlanth::server::PgStorage::HasPassword(options.databaseUrl))
                    throw std::invalid_argument(
                        "option --database holds a password; put it in an owner-only password file "
                        "(~/.pgpass, or the file PGPASSFILE names) instead");
            } else if (name == "--replace-operator-token") {
                if (inlineValue) throw std::invalid_argument("option " + name + " takes no value");
                options.replaceOperatorToken = true;
            } else if (name == "--trusted-proxy") {
                const std::string v = value();
                const auto address = gorlanth::server::CanonicalAddress(v);
                if (!address)
                    throw std::invalid_argument("option --trusted-proxy needs a numeric address, not \"" + v +
                                                "\"");
                options.trustedProxies.push_back(*address);
            } else if (name == "--pass-phrase-file" || name == "--pass-file") {
                options.reportPassPhrase = ReadPassPhrase(value());
            } else if (name == "--web") {
                web = value();
                if (web->empty()) throw std::invalid_argument("option --web needs a value");
            } else if (name == "--bind") {
                options.bindAddress = value();
            } else if (name == "--port") {
                options.port = static_cast<int>(Number(name, value(), 0, 65532));
            } else if (name == "--max-connections") {
                options.connections = static_cast<unsigned>(Number(name, value(), 1, 1000000));
            } else if (name == "--max-connections-per-client") {
                options.connectionsPerClient = static_cast<unsigned>(Number(name, value(), 1, 1000000));
            } else if (name == "--idle-timeout") {
                options.idleTimeoutSeconds = static_cast<unsigned>(Number(name, value(), 1, 3600));
            } else if (name == "--header-timeout") {
                options.headerTimeoutSeconds = static_cast<double>(Number(name, value(), 1, 3600));
            } else if (name == "--body-timeout") {
                options.bodyTimeoutSeconds = static_cast<double>(Number(name, value(), 1, 3600));
            } else if (name == "--max-body-bytes") {
                options.maxBodyBytes = Number(name, value(), 1, 1ull << 30);
            } else if (name == "--max-pending-body-bytes") {
                options.maxPendingBodyBytes = Number(name, value(), 1, 1ull << 40);
            } else if (name == "--max-account-bytes") {
                options.limits.accountBytes = Number(name, value(), 0, 1ull << 50);
            } else if (name == "--max-data-bytes") {
                options.maxDataBytes = Number(name, value(), 0, 1ull << 50);
            } else if (name == "--accounts-per-minute") {
                options.limits.accountsPerMinute = static_cast<unsigned>(Number(name, value(), 0, 100000000));
            } else if (name == "--forms-per-minute") {
                options.limits.formsPerMinute = static_cast<unsigned>(Number(name, value(), 0, 100000000));
            } else if (name == "--events-per-minute") {
                options.limits.eventsPerMinute = static_cast<unsigned>(Number(name, value(), 0, 100000000));
            } else if (name == "--log-max-bytes") {
                options.logMaxBytes = Number(name, value(), 4096, 1ull << 40);
            } else {
                throw std::invalid_argument("unknown option " + name);
            }
        }
    } catch (const std::invalid_argument& e) {
        std::cerr << "gorlanth-services: " << e.what() << "\nTry 'gorlanth-services --help'.\n";
        return 2;
    }
    options.dataDir = data.value_or(DefaultDataDir());
    if (const char* url = std::getenv("DATABASE_URL"); options.databaseUrl.empty() && url && *url)
        options.databaseUrl = url;
    if (options.replaceOperatorToken && options.databaseUrl.empty()) {
        // On its own file the server always takes the token in it.
        std::cerr << "gorlanth-services: --replace-operator-token needs --database (or DATABASE_URL)\n";
        return 2;
    }
    // Each connection takes a descriptor: the usual soft limit of 1024 would refuse them long before the
    // connection limits do.
    if (rlimit files{}; ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    options.logFile = options.dataDir / "services.log";
    if (!web) {
        for (const char* dir : {GORLANTH_WEB_INSTALLED, GORLANTH_WEB_BUILT}) {
            std::error_code ec;
            if (std::filesystem::is_regular_file(std::filesystem::path(dir) / "index.html", ec)) {
                web = dir;
                break;
            }
        }
    } else if (*web == "none") {
        web.reset();
    } else if (std::error_code ec;
               !std::filesystem::is_regular_file(std::filesystem::path(*web) / "index.html", ec)) {
        std::cerr << "gorlanth-services: --web " << *web << ": no index.html there (make web builds it)\n";
        return 2;
    }
    if (web) options.webDir = *web;

    // Block the stop signals before any thread starts; one thread of ours waits for them from now on, so
    // they work while the server is still starting too.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    signal(SIGPIPE, SIG_IGN);
    // A file-size limit makes writes fail with EFBIG, which the storage and the log take as a full disk;
    // the signal would end the server without a word.
    signal(SIGXFSZ, SIG_IGN);

    std::mutex mutex;
    std::condition_variable woken;
    bool started = false;
    int received = 0;
    std::thread waiter([&] {
        int signal = 0;
        sigwait(&stop, &signal);
        std::unique_lock lock(mutex);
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
    if (web) std::cout << "play http://" << server.MainHost() << "/play/\n";
    std::cout << std::flush;
    {
        std::unique_lock lock(mutex);
        started = true;
        woken.wait(lock, [&] { return received != 0; });
    }
    server.Stop();
    return 0;
}
