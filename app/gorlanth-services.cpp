// The local services server on its own, for an operator or for several players.
#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cashout/ReportPassPhrase.h"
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
    "  --pass-phrase-file FILE\n"
    "                 the report pass phrase (first line of FILE, readable by its owner only), so\n"
    "                 that the operator's console at /console decodes payout reports\n"
    "  --help         show this text\n"
    "\n"
    "The operator token for the /operator/ endpoints and the console (http://ADDR:PORT/console) is in\n"
    "DIR/operator-token; the remote configuration in DIR/remote-config.json is read again whenever it\n"
    "changes. SIGINT or SIGTERM stop the server.\n";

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
    std::optional<std::string> data;
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        for (std::size_t i = 0; i < args.size(); ++i) {
            std::string name = args[i];
            std::optional<std::string> inlineValue;
            if (auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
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
            } else if (name == "--pass-phrase-file" || name == "--pass-file") {
                options.reportPassPhrase = ReadPassPhrase(value());
            } else if (name == "--bind") {
                options.bindAddress = value();
            } else if (name == "--port") {
                std::string v = value();
                char* end = nullptr;
                long port = std::strtol(v.c_str(), &end, 10);
                if (v.empty() || *end != '\0' || port < 0 || port > 65532)
                    throw std::invalid_argument("--port needs a number from 0 to 65532, not \"" + v + "\"");
                options.port = static_cast<int>(port);
            } else {
                throw std::invalid_argument("unknown option " + name);
            }
        }
    } catch (const std::invalid_argument& e) {
        std::cerr << "gorlanth-services: " << e.what() << "\nTry 'gorlanth-services --help'.\n";
        return 2;
    }
    options.dataDir = data.value_or(DefaultDataDir());

    // Block the stop signals before any thread starts, then wait for one here.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    signal(SIGPIPE, SIG_IGN);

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
              << "\n"
              << std::flush;
    int signal = 0;
    sigwait(&stop, &signal);
    server.Stop();
    return 0;
}
