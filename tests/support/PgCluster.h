// SPDX-License-Identifier: MIT
#pragma once

#include <libpq-fe.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace gorlanth::testing {

/// A throwaway PostgreSQL cluster of its own: initdb to a temporary folder, the server on a Unix socket
/// in that folder and no TCP port, stopped and removed at the end. PostgreSQL refuses to run as root, so
/// under root the folder belongs to "nobody" and the cluster's programs run as that user.
class PgCluster {
  public:
    /// The folder of initdb and pg_ctl, or empty when PostgreSQL is not installed.
    static std::filesystem::path BinDir() {
        std::vector<std::filesystem::path> found;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec))
            if (std::filesystem::exists(entry.path() / "bin" / "initdb") &&
                std::filesystem::exists(entry.path() / "bin" / "pg_ctl"))
                found.push_back(entry.path() / "bin");
        if (found.empty()) return {};
        // The newest major version: "15" sorts after "14"; numbers of one width are all Debian ships.
        std::sort(found.begin(), found.end());
        return found.back();
    }

    PgCluster() : bin_(BinDir()) {
        if (bin_.empty()) throw std::runtime_error("PostgreSQL is not installed");
        std::string pattern = (std::filesystem::temp_directory_path() / "gorlanth-pg-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        dir_ = pattern;
        if (::geteuid() == 0) {
            const passwd* nobody = ::getpwnam("nobody");
            if (!nobody || ::chown(dir_.c_str(), nobody->pw_uid, nobody->pw_gid) != 0)
                throw std::runtime_error("cannot give " + dir_.string() + " to nobody");
            as_ = "runuser -u nobody -- ";
        }
        Run("initdb -D " + Data() + " -U gorlanth --auth=trust -E UTF8 --locale=C --no-sync");
        Start();
    }
    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;
    ~PgCluster() {
        if (running_) Run("pg_ctl -D " + Data() + " -m immediate -w stop", false);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    void Start() {
        Run("pg_ctl -D " + Data() + " -l " + (dir_ / "log").string() + " -w -o \"" + Settings() + "\" start");
        running_ = true;
    }
    void Stop() {
        Run("pg_ctl -D " + Data() + " -m fast -w stop");
        running_ = false;
    }
    /// Stops (ending every connection) and starts again.
    void Restart() { Run("pg_ctl -D " + Data() + " -m fast -w restart -o \"" + Settings() + "\""); }

    /// A connection string for database `name` (made by CreateDatabase).
    std::string Url(const std::string& name) const {
        return "host=" + dir_.string() + " user=gorlanth dbname=" + name;
    }
    /// Makes an empty database and returns its connection string.
    std::string CreateDatabase(const std::string& name) {
        Sql("postgres", "CREATE DATABASE " + name);
        return Url(name);
    }
    /// Runs `sql` in database `db`; throws with the server's words when it fails.
    void Sql(const std::string& db, const std::string& sql) const {
        PGconn* conn = PQconnectdb(Url(db).c_str());
        std::string error;
        if (PQstatus(conn) != CONNECTION_OK) {
            error = PQerrorMessage(conn);
        } else {
            PGresult* r = PQexec(conn, sql.c_str());
            if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK)
                error = PQresultErrorMessage(r);
            PQclear(r);
        }
        PQfinish(conn);
        if (!error.empty()) throw std::runtime_error(sql + ": " + error);
    }
    const std::filesystem::path& Dir() const { return dir_; }

  private:
    /// fsync off: a test never survives a power cut, and the restart it does survive needs no fsync. Commit
    /// times are kept so that a test can tell the order in which transactions committed.
    std::string Settings() const {
        return "-k " + dir_.string() + " -c listen_addresses='' -c fsync=off -c track_commit_timestamp=on";
    }
    std::string Data() const { return (dir_ / "data").string(); }
    void Run(const std::string& command, bool check = true) const {
        const std::string out = (dir_ / "commands.out").string();
        const std::string line = as_ + (bin_ / command).string() + " >>" + out + " 2>&1";
        if (std::system(line.c_str()) != 0 && check) {
            std::ifstream in(out);
            std::stringstream text;
            text << in.rdbuf();
            throw std::runtime_error(command + " failed: " + text.str());
        }
    }

    std::filesystem::path bin_;
    std::filesystem::path dir_;
    std::string as_;
    bool running_ = false;
};

}  // namespace gorlanth::testing
