// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/DataFolder.h"
#include "server/Fault.h"
#include "server/HttpExchange.h"
#include "server/ServerLog.h"
#include "server/ServerLogger.h"
#include "server/ServerMetrics.h"
#include "server/ServicesRouter.h"
#include "server/Storage.h"
#include "server/TlsCertificate.h"

struct MHD_Daemon;
struct sockaddr;
struct MHD_Connection;

namespace gorlanth::server {

struct ServicesServerOptions {
    /// Holds services.db, the remote configuration file, the operator token and the TLS certificate;
    /// made (mode 0700) when missing.
    std::filesystem::path dataDir;
    /// A PostgreSQL connection string ("postgresql://user@host/db") to keep the data in, shared with any
    /// other instance given the same; empty: services.db in the data folder.
    std::string databaseUrl;
    /// The most connections one instance opens to that database.
    std::size_t databaseConnections = 8;
    /// With a database: this instance's operator token (DATA/operator-token, made when missing) replaces the
    /// one the database holds, for every instance on it, and the console sessions opened with the old one
    /// end. Without it an instance takes the database's token, and refuses to start when its own file
    /// holds another.
    bool replaceOperatorToken = false;
    /// A numeric IPv4 or IPv6 address; loopback unless told otherwise.
    std::string bindAddress = "127.0.0.1";
    /// Reverse proxies in front (numeric addresses as inet_ntop writes them): for a request from one of
    /// them, the client is the address it put in X-Forwarded-For, for the limits and the log.
    std::vector<std::string> trustedProxies;
    /// The main port; 0 picks free ports for every listener. Otherwise geolocation services 1, 2 and 3
    /// listen on the three ports after it.
    int port = 0;
    /// Worker threads of the main listener; 0: one per processor this process may run on (its CPU
    /// affinity, so a server pinned to two cores runs two), at most 8.
    unsigned threads = 0;
    /// Instead of the worker threads, one thread serves every listener until the caller takes the serving
    /// over (TakeOverServing): for the server inside the game, which a run on the virtual clock then serves
    /// itself while it waits for an answer, without handing each request to another thread and back.
    bool callerMayServe = false;
    /// Longest request body; a longer one gets 413.
    std::size_t maxBodyBytes = 1 << 20;
    /// Open connections from one client address, and in all. Many phones share one carrier address, so one
    /// address may hold many; the deadlines below keep a slow one from holding them for long.
    unsigned connectionsPerClient = 2048;
    unsigned connections = 10000;
    /// Seconds a connection stays open without a byte sent or received (a held request excepted).
    unsigned idleTimeoutSeconds = 30;
    /// Real seconds a request may take to send its headers (counted from the connection's start or the end
    /// of its last request) and then its body, however the bytes trickle in; past either the connection is
    /// closed.
    double headerTimeoutSeconds = 10;
    double bodyTimeoutSeconds = 30;
    /// The bytes all unfinished request bodies may hold together; a request that would go past it gets 503.
    /// A declared length counts in full from the head on, so bodies that never come cannot pass it.
    std::size_t maxPendingBodyBytes = 64 << 20;
    /// What the unfinished bodies of one client address may hold together, and how many it may have at
    /// once: past either that address's next body gets 503, so that one address fills only its share of
    /// the bound above and every other one still posts. 0: a quarter of maxPendingBodyBytes, never less
    /// than one body of maxBodyBytes.
    std::size_t maxPendingBodyBytesPerClient = 0;
    unsigned pendingBodiesPerClient = 256;
    /// The size the stored data may reach (services.db, or the tables of the PostgreSQL database); past it
    /// writes get 507. 0: no cap.
    std::uint64_t maxDataBytes = 1ull << 30;
    /// What one account and one client address may do; the rate limits are off unless set.
    RouterLimits limits;
    /// Seconds the "timeout" fault holds a request before closing it unanswered.
    double holdSeconds = 60;
    /// Log lines; nullptr writes them to stderr.
    ServerLog log;
    /// Each file of the data folder that is damaged (a database that is not one, a configuration that does
    /// not check, an operator token too short, a key and certificate that cannot serve TLS) is kept aside
    /// under a dated name and made anew, and one that is missing although the folder holds a database is
    /// made anew, each with one line to `notices`, instead of stopping the start. For the game's own
    /// server, whose files nobody edits; a link, a pipe or another user's file is still refused.
    bool renewDamagedFiles = false;
    /// The database is this process's alone (SqliteStorage::ForThisProcessOnly): for the server inside
    /// the game.
    bool dataForThisProcessOnly = false;
    /// Where those lines go; nullptr: the log.
    ServerLog notices;
    /// A copy of the log kept under `logMaxBytes` (then moved to FILE.1); none when empty.
    std::filesystem::path logFile;
    std::size_t logMaxBytes = 10 << 20;
    /// Real seconds over which repeated lines of one kind are summarised.
    double logRepeatSeconds = 60;
    /// Client addresses that may read /metrics without the operator token (numeric; loopback unless told).
    std::vector<std::string> metricsFrom = {"127.0.0.1", "::1"};
    /// Real seconds the storage has to answer /readyz's query.
    double readySeconds = 2;
    /// The report pass phrase, for the console to decode payout reports; "" shows them enciphered. Never
    /// logged, never sent to a browser.
    std::string reportPassPhrase;
    /// The game's browser build to serve under /play/ (the folder `make web` lays out); none when empty.
    std::filesystem::path webDir;
};

/// The local services server: the connectivity probe, three geolocation services (1 over TLS), the time
/// service, the services platform (initialisation, anonymous sign-in, remote configuration), the cloud
/// (anonymous authentication, realtime database), the payout form and the analytics collector, all on
/// libmicrohttpd with SQLite storage. Faults can be switched on per service for tests and scenarios.
class ServicesServer {
  public:
    explicit ServicesServer(ServicesServerOptions options);
    /// Stops if running.
    ~ServicesServer();
    ServicesServer(const ServicesServer&) = delete;
    ServicesServer& operator=(const ServicesServer&) = delete;

    /// Opens the data folder and the listeners. Throws std::runtime_error saying what failed.
    void Start();
    /// Closes the listeners; held requests are closed unanswered.
    void Stop();
    /// The first half of a graceful stop: accepts no more connections, lets the held requests go, closes
    /// the connections that wait for nothing, and waits up to `deadline` for the requests under way to be
    /// answered (each answer then closes its connection). Stop() ends the rest. Returns how many were
    /// still under way at the deadline.
    std::size_t Drain(std::chrono::milliseconds deadline);
    /// What an operator asks with SIGHUP: the log file is opened again under its name (after logrotate
    /// moved it) and the remote configuration is read again.
    void Reload();
    bool Running() const { return main_ != nullptr; }
    /// With `callerMayServe`: the server's own thread ends, and from now on the listeners move on only in
    /// Serve(). Call it from the thread that will call Serve.
    void TakeOverServing();
    /// With `dataForThisProcessOnly`: from now on commits do not wait for the disk
    /// (SqliteStorage::WithoutDiskSyncs), for a game on the virtual clock.
    void CommitWithoutDiskSyncs();
    /// With `callerMayServe`: accepts, reads, answers and writes whatever is ready on every listener, without
    /// blocking.
    void Serve();

    /// "host:port" of each listener ("127.0.0.1:40123"; IPv6 in brackets).
    std::string MainHost() const;
    std::string GeoHost(int service) const;
    int Port(Listener listener) const;
    /// The certificate file of the TLS listener, for the client to trust for that host only.
    const std::filesystem::path& CertificateFile() const { return cert_.certFile; }
    /// Where this instance's operator token is; with a database an instance that took the database's
    /// token has no such file.
    const std::filesystem::path& OperatorTokenFile() const { return tokenFile_; }
    /// The values for the settings' placeholders: {services}, {geo1}, {geo2}, {geo3}, {services_cert}.
    std::map<std::string, std::string> Placeholders() const;

    // --- control, for tests and the scenario driver ---
    void SetFault(Service service, Fault fault);
    /// Applies "NAME KIND [TEXT]" as in `services fault NAME KIND`; throws std::invalid_argument.
    void SetFault(const std::string& name, const std::string& kind, const std::string& text = "");
    void ClearFaults();
    void SetGeo(const std::string& country, const std::string& ip);
    /// The time service answers `unixTime` from now on; nothing: the clock.
    void SetTime(std::optional<std::int64_t> unixTime);
    /// Replaces the remote configuration content; throws std::invalid_argument saying why it is not used.
    void SetConfig(const std::string& text);
    /// Requests the "timeout" fault holds now for a client that still waits: one whose client has closed
    /// its end (given up) is let go here and no longer counts.
    std::size_t HeldRequests();

    // --- what was received, for dumps ---
    std::vector<StoredForm> Forms();
    /// The status changes of payout request `id`, oldest first.
    std::vector<PayoutChange> PayoutHistory(std::int64_t id);
    nlohmann::json CloudTree();
    nlohmann::json ConfigContent();
    std::vector<StoredEvent> AnalyticsEvents();

    /// A line to the server's log (escaped, and summarised when it repeats).
    void Log(const std::string& line);

    /// The router, for callers that want the services without sockets.
    ServicesRouter& Router() { return *router_; }

  private:
    struct Held {
        MHD_Connection* connection;
        std::chrono::steady_clock::time_point until;
        /// Its socket, to see whether the client is still there; -1 when unknown.
        int fd;
    };
    /// What an open connection is doing, for its deadlines. Its worker changes the phase at every step of
    /// a request without a lock shared with the other workers; the housekeeper reads it under watchMutex_,
    /// which also guards the entry's life.
    struct Watched {
        enum class Phase { Headers, Body, Answering, Held, Closing };
        int fd = -1;
        std::atomic<Phase> phase{Phase::Headers};
        /// When the phase began, in nanoseconds of the coarse monotonic clock; written before the phase.
        std::atomic<std::int64_t> since{0};
        /// When the request under way began (its head seen whole), in nanoseconds of the monotonic clock;
        /// only its worker touches it.
        std::int64_t requestStart = 0;
        std::string client;
    };
    struct ListenerContext {
        ServicesServer* server;
        Listener listener;
    };
    friend struct ServerCallbacks;
    MHD_Daemon* Open(Listener listener, int port, bool tls);
    /// A listening socket on `address`; throws std::runtime_error as Open does.
    int ListenOn(const sockaddr* address, unsigned length, const std::string& where);
    /// Accepts on the main listener and hands each connection to `daemon`'s workers.
    void AcceptLoop(MHD_Daemon* daemon);
    void Hold(MHD_Connection* connection);
    void Housekeeping();
    /// The thread of a server the caller may serve: waits on every listener at once, serves what is ready.
    void ServeLoop();
    void EndServeLoop();
    void Log(const std::string& key, const std::string& line);
    void Notice(const std::string& line);
    void OpenStorage(const std::filesystem::path& db);
    /// With renewDamagedFiles: keeps the configuration file aside when it does not check.
    void RenewConfiguration(const std::filesystem::path& file, bool known);
    std::string ReadToken(bool known);
    /// The operator token of an instance on a shared database, settled with it (see replaceOperatorToken):
    /// always "", since the database holds the digest that counts. Throws std::runtime_error.
    std::string SettleSharedToken();
    /// The record of `connection`, kept in its socket context; nullptr before it was made.
    static Watched* WatchedOf(MHD_Connection* connection);
    void SetPhase(MHD_Connection* connection, Watched::Phase phase);
    void EnforceDeadlines();
    /// "" when the storage answers a query within readySeconds, else why not (/readyz).
    std::string NotReady();
    /// Asks the storage the readiness query; throws what it throws.
    void AskStorage();
    std::string MetricsText();
    std::string HostOf(int port) const;

    ServicesServerOptions options_;
    /// With SQLite, outside the game: the data folder is this server's alone while it runs.
    std::unique_ptr<FolderLock> folderLock_;
    std::unique_ptr<ServerLogger> logger_;
    std::mutex lastErrorMutex_;
    std::string lastHttpError_;
    std::unique_ptr<Storage> storage_;
    std::unique_ptr<RemoteConfig> config_;
    std::unique_ptr<ServicesRouter> router_;
    TlsCertificate cert_;
    std::filesystem::path tokenFile_;
    bool ipv6_ = false;

    ListenerContext contexts_[4];
    MHD_Daemon* main_ = nullptr;
    MHD_Daemon* geo_[3] = {nullptr, nullptr, nullptr};

    /// The main listener's socket and accepting thread when its workers are dealt connections.
    int mainListen_ = -1;
    int acceptorWake_ = -1;
    std::thread acceptor_;
    /// A server the caller may serve: the thread that serves it until then, and what keeps the two apart.
    std::mutex serveMutex_;
    std::thread server_;
    int serveWake_ = -1;

    mutable std::mutex heldMutex_;
    std::condition_variable heldWake_;
    std::vector<Held> held_;
    bool stopping_ = false;
    std::thread housekeeper_;

    std::mutex watchMutex_;
    std::map<MHD_Connection*, std::unique_ptr<Watched>> watched_;

    /// What the unfinished request bodies hold, in all and for each client address that has one.
    struct BodyShare {
        std::size_t bytes = 0;
        unsigned bodies = 0;
    };
    /// Counts `bytes` more for a body of `client` (`newBody`: its first bytes); false, counting nothing, when
    /// that would pass the client's share or the bound of all. `refusal` then says why, for the log.
    bool TakeBodyBytes(const std::string& client, std::size_t bytes, bool newBody, std::string* refusal);
    /// Gives back what a body counted, and the body itself when `wasBody`.
    void GiveBackBodyBytes(const std::string& client, std::size_t bytes, bool wasBody);
    /// The line for a body refused with 503: at most one each logRepeatSeconds, counting the rest.
    void LogBusy(const std::string& refusal);
    std::size_t ClientBodyShare() const;
    std::mutex bodiesMutex_;
    std::size_t pendingBodyBytes_ = 0;
    std::map<std::string, BodyShare> bodyShares_;
    std::chrono::steady_clock::time_point lastBusyLine_{};
    std::size_t busyUnlogged_ = 0;
    /// Set by Drain: every answer closes its connection.
    std::atomic<bool> draining_{false};
    ServerMetrics metrics_;
    /// The readiness query under way, if any: one at a time, however many probes ask.
    std::mutex readyMutex_;
    std::thread readyCheck_;
    std::shared_ptr<struct ReadyCheck> ready_;
    /// Listening sockets that MHD gave back when told to accept no more; closed after the daemons stop.
    std::vector<int> quiesced_;
};

}  // namespace gorlanth::server
