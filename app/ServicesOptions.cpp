// SPDX-License-Identifier: MIT
#include "app/ServicesOptions.h"

#include <sys/stat.h>

#include <stdexcept>

#include "cashout/ReportPassPhrase.h"
#include "server/ForwardedFor.h"
#include "server/PgStorage.h"

namespace gorlanth {

namespace {

/// The pass phrase of `file`, which only its owner may read: it deciphers every player's report.
std::string ReadPassPhrase(const std::string& file) {
    // Turns the server's command line into a checked ServicesOptions, picks its data folder, and
    // describes the options for the help text and the man page. One table, built on first use,
    // holds each option with its setter; setters that need more than a plain store call the
    // helpers for pass phrases and addresses. Parse starts from the constructor's limits, applies
    // the arguments from left to right and then checks the options that depend on each other.
    // DataFolder works on the parsed result, since --data comes before the environment. Bad input
    // ends in std::invalid_argument with a message for the operator.
    struct stat st {};
    // stat follows symbolic links, so the type and the mode tested here are those of the file a
    // link points to. A folder or a device is turned down like a missing file.
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        throw std::invalid_argument("--pass-phrase-file " + file + ": not a file that can be read");
    // The mask 077 covers every permission bit of the group and of others, not just reading: 0600
    // & 077 is 0 and passes, while 0640 & 077 is 040 and is refused.
    if ((st.st_mode & 077) != 0)
        throw std::invalid_argument("--pass-phrase-file " + file +
                                    ": others may read it; make it readable by its owner only (chmod 600)");
    // The key made from the phrase is dropped, so that call matters here only for the
    // PassPhraseError it may raise. A phrase that fails there stops the parsing instead of being
    // stored.
    try {
        std::string phrase = PassPhraseFromFile(file);
        (void)PassPhraseKey(phrase, file);
        return phrase;
    } catch (const PassPhraseError& e) {
        // Changed to the exception type that Parse promises, so a caller needs no knowledge of
        // PassPhraseError. The message is passed on as it is.
        throw std::invalid_argument(e.what());
    }
}

/// A numeric address, as the listeners and the proxy list compare them.
std::string Address(const std::string& option, const std::string& v) {
    // Storing the canonical form rather than the typed one lets two spellings of one address
    // compare equal later. A host name such as "localhost" yields nothing and is refused, with the
    // option's name in the message because several options share this helper.
    const auto address = server::CanonicalAddress(v);
    if (!address)
        throw std::invalid_argument(option + " needs a numeric IPv4 or IPv6 address, not \"" + v + "\"");
    return *address;
}

// Options reach the parser, the help and the man page from this one table. The setters capture
// nothing and write only to the ServicesOptions they are given, so the shared table keeps no state
// of a particular parse.
const OptionTable<ServicesOptions>& Table() {
    using O = ServicesOptions;
    // Goes unchanged to the options from --max-connections down, so that they carry the same group
    // text. A new limit needs it as its last argument to stand with them.
    const std::string limits = "Limits (0 switches a limit off where it says so)";
    // The upper bounds guard the casts and the arithmetic on the values. --port stops at 65532
    // because three more listeners take the ports after it, and 65532 + 3 = 65535 is the highest
    // port there is. Values cast to unsigned stay at or below 100000000, which fits 32 bits. The
    // default texts are only descriptions: "600", "120" and "60000" repeat the constants of
    // ServicesOptions and "10" repeats drainSeconds, so each pair has to be changed together.
    static const OptionTable<O> table =
        OptionTable<O>()
            .Text(
                "--data", "DIR", "where the server keeps its data; an absolute path",
                [](O& o, const std::string& v) { o.data = v; },
                "$STATE_DIRECTORY, else $XDG_DATA_HOME/gorlanth-services, else "
                "~/.local/share/gorlanth-services")
            .Text(
                "--bind", "ADDR", "the numeric address to listen on",
                [](O& o, const std::string& v) { o.server.bindAddress = Address("--bind", v); },
                "127.0.0.1, this machine only")
            .Whole(
                "--port", "N", 0, 65532,
                "the main port; geolocation services 1 (TLS), 2 and 3 take the next three; 0 picks free "
                "ports, printed at start",
                [](O& o, std::uint64_t n) { o.server.port = static_cast<int>(n); }, "0")
            .Text(
                "--database", "URL",
                "keep the data in this PostgreSQL database (postgresql://USER@HOST/DB), which several "
                "instances may share. The password goes in an owner-only password file (~/.pgpass or the "
                "file $PGPASSFILE names), never in the URL on the command line",
                [](O& o, const std::string& v) {
                    // Any user of the machine can read a command line.
                    if (server::PgStorage::HasPassword(v))
                        throw std::invalid_argument(
                            "option --database holds a password; put it in an owner-only password file "
                            "(~/.pgpass, or the file PGPASSFILE names) instead");
                    // Reached only when no password was found in the URL. The message above leaves
                    // the value out, unlike the address errors, so that a password is not copied
                    // into the error output.
                    o.server.databaseUrl = v;
                },
                "$DATABASE_URL, else DIR/services.db (SQLite)")
            .Flag(
                "--replace-operator-token",
                "with --database: DIR/operator-token (made when missing) becomes the operator token of every "
                "instance on the database, and console sessions opened with the old one end. Without it an "
                "instance takes the database's token, and refuses to start when its own DIR/operator-token "
                "holds another",
                [](O& o) { o.server.replaceOperatorToken = true; })
            .Text("--trusted-proxy", "ADDR",
                  "a reverse proxy in front (repeatable): for its requests the client is the address it "
                  "appends to X-Forwarded-For, for the limits and the log",
                  [](O& o, const std::string& v) {
                      // Each use adds one entry, and a repeated address is simply added again.
                      o.server.trustedProxies.push_back(Address("--trusted-proxy", v));
                  })
            .Text(
                "--web", "DIR",
                "serve the game's browser build from DIR at /play/ (the folder make web lays out); "
                "\"none\" serves none",
                [](O& o, const std::string& v) {
                    // An empty value, as in "--web=", would otherwise fill the optional and no
                    // longer look like an option not given. The word "none" gets no special
                    // treatment here: it is stored like a folder name and left to whoever reads
                    // the field.
                    if (v.empty()) throw std::invalid_argument("option --web needs a value");
                    o.web = v;
                },
                "the installed build, else the one make web made in the source tree, when there")
            .Text("--pass-phrase-file", "FILE",
                  "the report pass phrase (first line of FILE, readable by its owner only), so that the "
                  "operator's console at /console decodes payout reports",
                  [](O& o, const std::string& v) { o.server.reportPassPhrase = ReadPassPhrase(v); }, "", "",
                  {"--pass-file"})
            .Text(
                "--metrics-from", "ADDR",
                "a client address that may read /metrics without the operator token (repeatable); others "
                "need Authorization: Bearer with the operator token",
                [](O& o, const std::string& v) {
                    // The list starts out with defaults, so the first use empties it and later
                    // uses only add. Two uses leave exactly those two entries, and loopback is
                    // kept only if it is named as well. Without the flag the second use would wipe
                    // the first.
                    if (!o.metricsFromGiven) o.server.metricsFrom.clear();
                    o.metricsFromGiven = true;
                    o.server.metricsFrom.push_back(Address("--metrics-from", v));
                },
                "127.0.0.1 and ::1")
            .Whole(
                "--drain-seconds", "S", 0, 3600,
                "on SIGTERM, seconds the requests under way may take to finish once the server stops "
                "accepting",
                [](O& o, std::uint64_t n) { o.drainSeconds = static_cast<unsigned>(n); }, "10")
            .Text("--add-operator", "NAME",
                  "make a named operator account of the console in the data (DIR or --database) and exit; "
                  "the first admin is made so. Goes with --role, and the password is read from the terminal "
                  "or from --password-file, never from an argument",
                  [](O& o, const std::string& v) { o.addOperator = v; })
            .Text("--role", "ROLE",
                  "with --add-operator: viewer (reads), payer (also decides payouts) or admin (also the "
                  "configuration and the accounts); payers and admins set up a second factor at their first "
                  "sign-in",
                  [](O& o, const std::string& v) { o.role = v; })
            .Text("--password-file", "FILE",
                  "with --add-operator: the password, the first line of FILE (readable by its owner only)",
                  [](O& o, const std::string& v) { o.passwordFile = v; })
            .Flag("--version", "print the version and exit", [](O& o) { o.version = true; })
            .Flag("--help", "show this text", [](O& o) { o.help = true; }, "", {"-h"})
            .Whole(
                "--max-connections", "N", 1, 1000000,
                "open connections in all; past it the connection is closed",
                [](O& o, std::uint64_t n) { o.server.connections = static_cast<unsigned>(n); }, "10000",
                limits)
            .Whole(
                "--max-connections-per-client", "N", 1, 1000000,
                "open connections from one address; past it the connection is closed",
                [](O& o, std::uint64_t n) { o.server.connectionsPerClient = static_cast<unsigned>(n); },
                "2048", limits)
            .Whole(
                "--idle-timeout", "S", 1, 3600, "seconds a connection may stay open without a byte",
                [](O& o, std::uint64_t n) { o.server.idleTimeoutSeconds = static_cast<unsigned>(n); }, "30",
                limits)
            .Whole(
                "--header-timeout", "S", 1, 3600, "seconds a request may take to send its headers",
                [](O& o, std::uint64_t n) { o.server.headerTimeoutSeconds = static_cast<double>(n); }, "10",
                limits)
            .Whole(
                "--body-timeout", "S", 1, 3600, "seconds a request may take to send its body",
                [](O& o, std::uint64_t n) { o.server.bodyTimeoutSeconds = static_cast<double>(n); }, "30",
                limits)
            .Whole(
                "--max-body-bytes", "N", 1, 1ull << 30, "longest request body, else 413",
                [](O& o, std::uint64_t n) { o.server.maxBodyBytes = n; }, "1048576", limits)
            .Whole(
                "--max-pending-body-bytes", "N", 1, 1ull << 40,
                "what all unfinished bodies may hold, else 503",
                [](O& o, std::uint64_t n) { o.server.maxPendingBodyBytes = n; }, "67108864", limits)
            .Whole(
                "--max-account-bytes", "N", 0, 1ull << 50,
                "what one cloud account may store, else 507; 0: no limit",
                [](O& o, std::uint64_t n) { o.server.limits.accountBytes = n; }, "1048576", limits)
            .Whole(
                "--max-data-bytes", "N", 0, 1ull << 50,
                "what the server may store in all, else 507; 0: no cap",
                [](O& o, std::uint64_t n) { o.server.maxDataBytes = n; }, "1073741824", limits)
            .Whole(
                "--accounts-per-minute", "N", 0, 100000000,
                "new accounts from one address, else 429; 0: no limit",
                [](O& o, std::uint64_t n) { o.server.limits.accountsPerMinute = static_cast<unsigned>(n); },
                "600", limits)
            .Whole(
                "--forms-per-minute", "N", 0, 100000000,
                "payout forms from one address, else 429; 0: no limit",
                [](O& o, std::uint64_t n) { o.server.limits.formsPerMinute = static_cast<unsigned>(n); },
                "120", limits)
            .Whole(
                "--events-per-minute", "N", 0, 100000000,
                "analytics events from one address, else 429; 0: no limit",
                [](O& o, std::uint64_t n) { o.server.limits.eventsPerMinute = static_cast<unsigned>(n); },
                "60000", limits)
            .Whole(
                "--log-max-bytes", "N", 4096, 1ull << 40,
                "DIR/services.log moves to services.log.1 past this",
                [](O& o, std::uint64_t n) { o.server.logMaxBytes = n; }, "10485760", limits);
    return table;
}

/// `name`'s value when it is an absolute path.
std::optional<std::filesystem::path> Absolute(const std::function<const char*(const char*)>& getEnv,
                                              const char* name) {
    // An unset variable gives null and has to be tested before its first character is read. An
    // empty value fails the "/" test, so it counts as unset, and so does a relative path.
    const char* v = getEnv(name);
    if (!v || *v != '/') return std::nullopt;
    return std::filesystem::path(v);
}

}  // namespace

// Replaces three limits that the nested server options bring with them. It runs before any
// argument is applied, so an option such as --forms-per-minute still overrides the value set here.
// The remaining limits keep the server's own defaults.
ServicesOptions::ServicesOptions() {
    server.limits.accountsPerMinute = kAccountsPerMinute;
    server.limits.formsPerMinute = kFormsPerMinute;
    server.limits.eventsPerMinute = kEventsPerMinute;
}

ServicesOptions ServicesOptions::Parse(const std::vector<std::string>& args) {
    ServicesOptions o;
    // The index is handed to Apply because a value may stand in the next argument. For "--port
    // 8000" it has to end on "8000", or the next round would refuse that as an unexpected
    // argument.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (!args[i].starts_with("-")) throw std::invalid_argument("unexpected argument \"" + args[i] + "\"");
        Table().Apply(args, i, o);
    }
    // Options that depend on each other are checked after the loop, so their order does not
    // matter: "--role viewer --add-operator NAME" is as good as the reverse.
    if ((o.role || o.passwordFile) && !o.addOperator)
        throw std::invalid_argument("--role and --password-file go with --add-operator");
    // A missing --password-file is no error, as the password may also come from the terminal. The
    // role has no such second source and must be given.
    if (o.addOperator && !o.role)
        throw std::invalid_argument("--add-operator needs --role viewer|payer|admin");
    return o;
}

std::vector<OptionDoc> ServicesOptions::Docs() {
    return Table().Docs();
}

// The list of options follows the table by itself. The closing paragraph is written by hand, and
// its DIR stands for the folder that DataFolder returns.
std::string ServicesOptions::Usage() {
    return "Usage: gorlanth-services [OPTIONS]\n\n" + OptionHelp(Docs()) +
           "\n"
           "The operator token for the /operator/ endpoints and the console (http://ADDR:PORT/console) is "
           "in\n"
           "DIR/operator-token; the remote configuration in DIR/remote-config.json is read again whenever "
           "it\n"
           "changes. The log goes to stderr and to DIR/services.log. SIGINT or SIGTERM stop the server once\n"
           "the requests under way are answered; SIGHUP reopens the log file and reads the configuration "
           "again.\n";
}

// Only the options come from the table. The files, variables, signals and exit codes are typed
// here and have to be edited when the behaviour they describe changes.
ManPage ServicesOptions::Page() {
    ManPage p;
    p.program = "gorlanth-services";
    p.section = "8";
    p.summary = "the local services server of Gorlanth";
    p.synopsis = "[OPTIONS]";
    p.description = {
        "The services the game talks to: the connectivity probe, three geolocation stand-ins (the first over "
        "TLS), the time service, the services platform, the cloud, the payout form, the analytics collector, "
        "and the operator's console at /console. At start it prints the address of each listener.",
        "Health and metrics: GET /healthz answers while the process serves; GET /readyz answers 200 when the "
        "storage answers a query in time, else 503 with the reason; GET /metrics is in the Prometheus text "
        "format.",
        "Under systemd (gorlanth-services.service, Type=notify) the server tells $NOTIFY_SOCKET READY=1 once "
        "it listens and STOPPING=1 when it begins to stop, and keeps its data in $STATE_DIRECTORY."};
    p.options = Docs();
    p.files = {{"DIR/services.db", "the data, on SQLite (without --database)"},
               {"DIR/operator-token", "the operator token for the console and the /operator/ endpoints"},
               {"DIR/remote-config.json", "the remote configuration, read again when it changes"},
               {"DIR/services.log", "the log (also on stderr), moved to services.log.1 past --log-max-bytes"},
               {"DIR/tls/cert.pem, DIR/tls/key.pem", "the geolocation service 1's certificate and key"}};
    // The first two rows mirror the order in which DataFolder asks the environment, so a change
    // there belongs here too.
    p.environment = {{"STATE_DIRECTORY", "the data folder when no --data is given (set by systemd)"},
                     {"XDG_DATA_HOME, HOME", "the data folder's parent otherwise (each only when absolute)"},
                     {"DATABASE_URL", "the PostgreSQL database when no --database is given"},
                     {"PGPASSFILE", "the PostgreSQL password file (default ~/.pgpass)"},
                     {"NOTIFY_SOCKET", "where the readiness and stopping notices go (systemd)"}};
    p.signals = {{"SIGTERM, SIGINT",
                  "stop accepting, let the requests under way finish for up to --drain-seconds, then exit 0; "
                  "the log says \"stopping\" and \"stopped\""},
                 {"SIGHUP",
                  "reopen the log file (after it was moved by logrotate, say) and read the remote "
                  "configuration again"},
                 {"SIGPIPE", "ignored"}};
    // Code 2 covers both a bad option and a missing data folder; Parse and DataFolder report these
    // with the same exception type.
    p.exitStatus = {
        {"0", "stopped by a signal after it had started"},
        {"1", "it could not start (the message says why: the data folder, the port, the database)"},
        {"2", "a bad option or value, or no data folder"}};
    p.seeAlso = {"gorlanth(6)", "gorlanth-decoder(1)", "systemd.service(5)"};
    return p;
}

// Only works out a path and creates nothing. The sources differ in how they treat a relative path:
// --data and STATE_DIRECTORY throw, while XDG_DATA_HOME and HOME are passed over in favour of the
// next source.
std::filesystem::path ServicesOptions::DataFolder(
    const std::function<const char*(const char*)>& getEnv) const {
    // A given --data settles the matter: a relative one throws instead of falling back to the
    // environment, which would put the data somewhere the operator did not name.
    if (data) {
        if (!data->is_absolute())
            throw std::invalid_argument("--data needs an absolute path, not \"" + data->string() + "\"");
        return *data;
    }
    // An empty variable counts as unset, so the search goes on to the next source.
    if (const char* state = getEnv("STATE_DIRECTORY"); state && *state) {
        // systemd lists each StateDirectory= folder, separated by colons: the first is the server's.
        std::string first(state);
        // For "/var/lib/a:/var/lib/b" the colon is at index 10, and the first 10 characters,
        // "/var/lib/a", remain. Without a colon find returns npos and the whole value is kept.
        first = first.substr(0, first.find(':'));
        // A value that begins with a colon leaves an empty first entry. That is refused as well;
        // the second entry is not tried.
        if (first.empty() || first[0] != '/')
            throw std::invalid_argument("STATE_DIRECTORY is not an absolute path: \"" + first + "\"");
        return first;
    }
    // The variable names a parent folder, so the server's own folder name is added. HOME needs the
    // longer tail: "/home/u" becomes "/home/u/.local/share/gorlanth-services".
    if (auto xdg = Absolute(getEnv, "XDG_DATA_HOME")) return *xdg / "gorlanth-services";
    if (auto home = Absolute(getEnv, "HOME")) return *home / ".local/share/gorlanth-services";
    // Reached when --data was not given, STATE_DIRECTORY is unset or empty, and the other two are
    // unset, empty or relative.
    throw std::invalid_argument(
        "no data folder: give --data DIR (an absolute path); neither STATE_DIRECTORY, XDG_DATA_HOME nor HOME "
        "names an absolute one");
}

}  // namespace gorlanth
