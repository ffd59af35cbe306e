// SPDX-License-Identifier: MIT
#include "server/PgStorage.h"

#include <libpq-fe.h>

#include "server/FormQuerySql.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace gorlanth::server {

namespace {
// The result goes into the `kind` column, which is half of an account's primary key, so changing
// either word would orphan the rows already stored. A kind other than Services is written as
// "cloud".
const char* KindName(AccountKind kind) {
    return kind == AccountKind::Services ? "services" : "cloud";
}

/// Any fixed number: the lock only keeps instances that start together from migrating at once.
constexpr long long kMigrationLock = 0x676f726c616e7468;  // "gorlanth"
/// Event inserts hold it shared and a payout form takes it alone, so a form's marker is read when no event
/// that has its number is still uncommitted: a number is taken before the commit, and another instance's
/// later number may commit first.
constexpr long long kEventsLock = kMigrationLock + 1;

// `now()` is the start of the transaction, so the rows one transaction stamps this way carry the
// same time. The stamp has a fixed width with the largest unit first, so comparing two of them as
// texts compares the times; AuditLog filters on that. It is precise to the second only, which is
// why lists are ordered by a number and not by it.
constexpr const char* kUtcNow = "to_char(now() AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"')";

/// Step 6: what the desk reads once of each request, so that the queue is found in the database. The old
/// requests gain the columns unread; the desk reads them at its next look.
std::vector<std::string> FactsStep() {
    std::vector<std::string> step;
    // The columns are gathered into one ALTER TABLE, so the whole set is added by a single
    // statement.
    std::string add = "ALTER TABLE forms";
    for (const auto& c : kFactColumns) {
        // Compared byte by byte, as SQLite does: a search by the beginning of an e-mail or the end of an
        // account is a range of the index.
        const std::string declaration =
            std::string(c.name) == "account_rev" || std::string(c.name) == "email_key"
                ? std::string("TEXT COLLATE \"C\" NOT NULL DEFAULT ''")
                : std::string(c.declaration);
        // `c` is a reference into the array, so its address equals the array's start for the first
        // column only, and that one gets no comma: two columns a and b give "ALTER TABLE forms ADD
        // COLUMN a ..., ADD COLUMN b ...".
        add += std::string(&c == kFactColumns ? "" : ",") + " ADD COLUMN " + c.name + " " + declaration;
    }
    // The columns must come before the indexes in the step: Migrate runs the statements in the
    // order of this list, and an index cannot name a column that is not there yet.
    step.push_back(add);
    for (const char* index : kFactIndexes) step.emplace_back(index);
    return step;
}

/// The schema, one step per version; a step is never changed once released, only followed by another.
const std::vector<std::vector<std::string>>& Migrations() {
    // The place in this list is the version: the element at index 0 brings a database to version
    // 1. A new step goes at the end, together with a raised kSchemaVersion, or Migrate refuses to
    // start. Each string holds one statement, because PQexecParams accepts no more than one per
    // call.
    static const std::vector<std::vector<std::string>> steps = {
        {
            std::string("CREATE TABLE accounts (kind TEXT NOT NULL, user_id TEXT NOT NULL, token_digest TEXT "
                        "NOT NULL UNIQUE, closed BOOLEAN NOT NULL DEFAULT FALSE, created TEXT NOT NULL "
                        "DEFAULT ") +
                kUtcNow + ", PRIMARY KEY (kind, user_id))",
            // Byte order, as SQLite compares: a subtree is the range from "P/" to "P0".
            std::string("CREATE TABLE cloud (path TEXT COLLATE \"C\" PRIMARY KEY, is_text BOOLEAN NOT NULL, "
                        "value TEXT NOT NULL)"),
            std::string("CREATE TABLE forms (id BIGSERIAL PRIMARY KEY, received TEXT NOT NULL DEFAULT ") +
                kUtcNow + ")",
            std::string("CREATE TABLE form_fields (form_id BIGINT NOT NULL REFERENCES forms (id), position "
                        "INTEGER NOT NULL, name TEXT NOT NULL, value TEXT NOT NULL, PRIMARY KEY (form_id, "
                        "position))"),
            std::string("CREATE TABLE events (seq BIGSERIAL PRIMARY KEY, device TEXT NOT NULL, event_id TEXT "
                        "NOT NULL, name TEXT NOT NULL, params TEXT NOT NULL, received TEXT NOT NULL "
                        "DEFAULT ") +
                kUtcNow + ", UNIQUE (device, event_id))",
        },
        {
            // Payout requests gain their player, their address, a status with its history, and where the
            // player's events before and after them part; events gain their player.
            std::string("ALTER TABLE forms ADD COLUMN owner TEXT NOT NULL DEFAULT '', ADD COLUMN client TEXT "
                        "NOT NULL DEFAULT '', ADD COLUMN status TEXT NOT NULL DEFAULT 'received', ADD COLUMN "
                        "reason TEXT NOT NULL DEFAULT '', ADD COLUMN reference TEXT NOT NULL DEFAULT '', ADD "
                        "COLUMN events_before BIGINT NOT NULL DEFAULT 0"),
            "ALTER TABLE events ADD COLUMN owner TEXT NOT NULL DEFAULT ''",
            std::string("CREATE TABLE payout_history (seq BIGSERIAL PRIMARY KEY, form_id BIGINT NOT NULL "
                        "REFERENCES forms (id), at TEXT NOT NULL DEFAULT ") +
                kUtcNow +
                ", session TEXT NOT NULL, from_status TEXT NOT NULL, to_status TEXT NOT NULL, note TEXT NOT "
                "NULL)",
            "CREATE INDEX forms_owner ON forms (owner)",
            "CREATE INDEX events_owner ON events (owner, name)",
            "CREATE INDEX payout_history_form ON payout_history (form_id)",
        },
        {
            // What the instances must agree on besides the data: the console's sessions (digests of their
            // ids), failed console sign-ins, the operator token's digest and the rate limits' buckets.
            std::string("CREATE TABLE console_sessions (digest TEXT PRIMARY KEY, label TEXT NOT NULL, "
                        "last_used BIGINT NOT NULL)"),
            "CREATE INDEX console_sessions_used ON console_sessions (last_used)",
            std::string("CREATE TABLE signin_failures (client TEXT PRIMARY KEY, failures INTEGER NOT NULL, "
                        "until_ms BIGINT NOT NULL)"),
            "CREATE INDEX signin_failures_until ON signin_failures (until_ms)",
            "CREATE TABLE operator_token (one INTEGER PRIMARY KEY CHECK (one = 1), digest TEXT NOT NULL)",
            std::string("CREATE TABLE allowances (kind TEXT NOT NULL, client TEXT NOT NULL, tokens DOUBLE "
                        "PRECISION NOT NULL, at_ms BIGINT NOT NULL, PRIMARY KEY (kind, client))"),
        },
        {
            // The remote configuration every instance serves: one row, its version raised at each replace.
            std::string("CREATE TABLE remote_config (id BOOLEAN PRIMARY KEY DEFAULT TRUE CHECK (id), version "
                        "BIGINT NOT NULL, text TEXT NOT NULL, replaced TEXT NOT NULL DEFAULT ") +
                kUtcNow + ")",
        },
        {
            // Named operators, the audit log of what people did, and every version of the configuration.
            "ALTER TABLE payout_history ADD COLUMN by_name TEXT NOT NULL DEFAULT ''",
            "ALTER TABLE console_sessions ADD COLUMN account TEXT NOT NULL DEFAULT ''",
            "CREATE INDEX console_sessions_account ON console_sessions (account)",
            std::string(
                "CREATE TABLE operators (name TEXT PRIMARY KEY, role TEXT NOT NULL, password_hash TEXT "
                "NOT NULL, totp_secret TEXT NOT NULL DEFAULT '', totp_pending TEXT NOT NULL DEFAULT "
                "'', totp_step BIGINT NOT NULL DEFAULT 0, disabled BOOLEAN NOT NULL DEFAULT FALSE, "
                "created TEXT NOT NULL DEFAULT ") +
                kUtcNow + ", created_by TEXT NOT NULL DEFAULT '')",
            std::string("CREATE TABLE audit (id BIGSERIAL PRIMARY KEY, at TEXT NOT NULL DEFAULT ") + kUtcNow +
                ", who TEXT NOT NULL, client TEXT NOT NULL, action TEXT NOT NULL, target TEXT NOT NULL, "
                "detail TEXT NOT NULL)",
            "CREATE INDEX audit_who ON audit (who, id)",
            "CREATE INDEX audit_action ON audit (action, id)",
            "CREATE INDEX audit_target ON audit (target, id)",
            std::string("CREATE TABLE config_versions (version BIGSERIAL PRIMARY KEY, text TEXT NOT NULL, "
                        "saved_at TEXT NOT NULL DEFAULT ") +
                kUtcNow + ", saved_by TEXT NOT NULL)",
        },
        FactsStep(),
        std::vector<std::string>(std::begin(kLaterFactIndexes), std::end(kLaterFactIndexes)),
    };
    return steps;
}

// libpq ends its messages with a line break, which would split a log line or an exception's text.
// A null message becomes an empty text.
std::string Trimmed(const char* message) {
    std::string s = message ? message : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

// Results are allocated by libpq and must go back through PQclear. The pointers PQgetvalue returns
// point into the result, so a value that outlives the `Result` has to be copied into a string
// first. The result itself does not depend on the connection staying open.
struct ResultFree {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

/// Two transactions that waited on each other: the database undid one, which may simply run again.
struct Conflict : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// libpq's notices (a NOTICE from CREATE ... IF NOT EXISTS) are not the log's business.
void Quiet(void*, const PGresult*) {}
}  // namespace

/// One transaction's statements on one connection.
class PgStorage::Session {
  public:
    // The connection is borrowed: Transaction takes it from the pool and gives it back, so a
    // Session must not be kept beyond the call it was made for.
    explicit Session(PGconn* conn) : conn_(conn) {}

    /// Runs `sql` with `params` bound as texts ($1, $2, ...). Throws StorageUnavailable when the
    /// connection is lost, StorageFull when the database server has no room, std::runtime_error else.
    Result Exec(const std::string& sql, const std::vector<std::string>& params = {}) {
        // These pointers refer to the strings in `params`, which the caller keeps alive until the
        // statement has run.
        std::vector<const char*> values;
        values.reserve(params.size());
        for (const auto& p : params) {
            // A text travels NUL-terminated and the database's texts hold no NUL: refuse rather than cut.
            if (p.find('\0') != std::string::npos)
                throw std::runtime_error(
                    "storage: a text holds a NUL character, which the database cannot "
                    "keep");
            values.push_back(p.c_str());
        }
        // No parameter types are given, so the database infers them from the statement; that is
        // why numbers are written as $1::bigint and the like. The final 0 asks for results as
        // text, which is why callers parse numbers with std::stoll or std::stod and compare
        // booleans with "t".
        Result r(PQexecParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                              nullptr, nullptr, 0));
        // A null result means that libpq could not even build one, out of memory or unable to
        // send. It has no message of its own, so the connection's is used below.
        const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return r;
        const std::string message = Trimmed(r ? PQresultErrorMessage(r.get()) : PQerrorMessage(conn_));
        const char* state = r ? PQresultErrorField(r.get(), PG_DIAG_SQLSTATE) : nullptr;
        // The SQLSTATE code decides the exception's type, not the message, whose words depend on
        // the server's language. An absent code leaves an empty text, which matches none of the
        // cases and ends in the general error unless the connection is bad.
        const std::string code = state ? state : "";
        // Class 08: the connection; 57P0x: the server shutting down or starting.
        if (PQstatus(conn_) == CONNECTION_BAD || code.starts_with("08") || code.starts_with("57P"))
            throw StorageUnavailable("storage: the database connection was lost: " + message);
        // Deadlock (40P01) and serialization failure (40001) are the two errors that Transaction
        // answers by running the work again.
        if (code == "40P01" || code == "40001") throw Conflict("storage: " + message);
        if (code == "53100") throw StorageFull("storage: the database server's disk is full");
        // Broken constraints end here too: a duplicate key in a statement without ON CONFLICT
        // reaches the caller as a plain std::runtime_error.
        throw std::runtime_error("storage: " + message);
    }
    PGconn* Connection() const { return conn_; }

    /// Set by a call that finds it must change nothing: the transaction ends with ROLLBACK.
    bool rollback = false;

  private:
    PGconn* conn_;
};

// Zero connections becomes one, since Take would otherwise wait for a connection that can never
// exist. The schema is brought up to date before the constructor returns, so a database that
// cannot be reached, or that is at a newer schema, makes construction throw.
PgStorage::PgStorage(const std::string& url, std::size_t connections, std::uint64_t maxBytes)
    : url_(url), maxConnections_(connections == 0 ? 1 : connections), maxBytes_(maxBytes) {
    // Fails early, with libpq's own words, for a text that is no connection string.
    Describe(url_);
    try {
        Migrate();
    } catch (...) {
        // No destructor runs for an object that was never made.
        for (PGconn* c : idle_) PQfinish(c);
        throw;
    }
}

// Only the connections lying in the pool are closed. One lent to a running call is not in `idle_`,
// so the calls of all threads must have returned before the object is destroyed.
PgStorage::~PgStorage() {
    for (PGconn* c : idle_) PQfinish(c);
}

// Only the database, host and user are copied from the parsed URL, so the password stays out of
// the text. What the URL leaves unsaid is shown as "(default)": "dbname=game user=app" gives
// "database game on (default) as app". Throws std::invalid_argument for a text that libpq cannot
// parse.
std::string PgStorage::Describe(const std::string& url) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(url.c_str(), &error);
    if (!options) {
        // The message is libpq's memory, so it is copied before PQfreemem. libpq leaves it null
        // when it ran out of memory.
        const std::string why = error ? Trimmed(error) : "out of memory";
        PQfreemem(error);
        throw std::invalid_argument("the database URL cannot be read: " + why);
    }
    std::string db, host, user;
    // The array has an entry for each option libpq knows and ends with one whose keyword is null.
    // An option the URL does not set has a null value.
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        if (!o->val) continue;
        const std::string key = o->keyword;
        if (key == "dbname") db = o->val;
        if (key == "host") host = o->val;
        if (key == "user") user = o->val;
    }
    PQconninfoFree(options);
    return "database " + (db.empty() ? std::string("(default)") : db) + " on " +
           (host.empty() ? std::string("(default)") : host) + " as " +
           (user.empty() ? std::string("(default)") : user);
}

// Looks only at the URL itself: a password that libpq would find elsewhere, as in the environment,
// does not count, nor does an empty one. An unreadable URL answers false here, while Describe is
// the one that throws for it.
bool PgStorage::HasPassword(const std::string& url) {
    PQconninfoOption* options = PQconninfoParse(url.c_str(), nullptr);
    if (!options) return false;
    bool found = false;
    for (PQconninfoOption* o = options; o->keyword; ++o)
        if (std::string(o->keyword) == "password" && o->val && *o->val) found = true;
    PQconninfoFree(options);
    return found;
}

PGconn* PgStorage::Connect() {
    // The URL's own settings come last and win; these are only what it leaves unsaid.
    const char* keys[] = {"connect_timeout", "application_name", "client_encoding", "dbname", nullptr};
    // Keys and values pair up by position and both arrays end with null. The timeout is in
    // seconds, so that a silent host does not hold the caller for the system's much longer limit.
    const char* values[] = {"5", "gorlanth-services", "UTF8", url_.c_str(), nullptr};
    // The last argument makes libpq read the "dbname" entry as a whole connection string; without
    // it the URL would be taken for the name of a database.
    PGconn* conn = PQconnectdbParams(keys, values, 1);
    if (!conn) throw StorageUnavailable("storage: cannot reach the database: out of memory");
    // A failed attempt still returns a connection object, which has to be finished. The message
    // belongs to that object, so it is copied first.
    if (PQstatus(conn) != CONNECTION_OK) {
        const std::string why = Trimmed(PQerrorMessage(conn));
        PQfinish(conn);
        throw StorageUnavailable("storage: cannot reach the database: " + why);
    }
    PQsetNoticeReceiver(conn, Quiet, nullptr);
    return conn;
}

// Lends a connection: an idle one if there is one, else a new one while fewer than
// `maxConnections_` are open, else it waits, with no time limit, until Give frees one. `open_`
// counts idle and lent connections together. Each successful Take needs exactly one Give.
PGconn* PgStorage::Take() {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [this] { return !idle_.empty() || open_ < maxConnections_; });
    if (!idle_.empty()) {
        PGconn* conn = idle_.back();
        idle_.pop_back();
        return conn;
    }
    // The place is counted before the lock is let go, so two threads cannot both fill the last
    // one. Connecting may take seconds, and holding the lock meanwhile would stop threads that
    // only want to return or take an idle connection.
    ++open_;
    lock.unlock();
    try {
        return Connect();
    } catch (...) {
        // The reserved place is given up and one waiting thread woken to try in its turn; without
        // this, each failed connect would shrink the pool for good.
        lock.lock();
        --open_;
        freed_.notify_one();
        throw;
    }
}

// Ends a loan. A healthy connection returns to the pool; another is closed, outside the lock, and
// its place is freed so that a later Take opens a fresh one. Healthy means connected and outside a
// transaction, or the next borrower's BEGIN would land in someone else's transaction. Either way
// there is room for one more borrower, so one is woken.
void PgStorage::Give(PGconn* conn, bool healthy) {
    if (!healthy) PQfinish(conn);
    std::lock_guard lock(mutex_);
    if (healthy)
        idle_.push_back(conn);
    else
        --open_;
    freed_.notify_one();
}

// Runs `work` between BEGIN and COMMIT on a pooled connection and returns its result; an exception
// undoes what it did. `work` may run several times after conflicts, so it must build its result
// afresh in each run. It must use the Session it is given and not call the storage's public
// methods: those take a second connection, and with a pool of one they would wait for the one
// already held.
template <typename Work>
auto PgStorage::Transaction(Work&& work) {
    for (int attempt = 0;; ++attempt) {
        PGconn* conn = Take();
        Session session(conn);
        try {
            // A pooled connection may have died while it lay idle, and BEGIN is the first
            // statement to notice. Nothing has run yet, so one more attempt with another
            // connection repeats nothing. A connection lost later is reported to the caller
            // instead: after an unanswered COMMIT it is not known whether the changes were kept.
            session.Exec("BEGIN");
        } catch (const StorageUnavailable&) {
            Give(conn, false);
            if (attempt == 0) continue;
            throw;
        } catch (...) {
            Give(conn, false);
            throw;
        }
        try {
            auto result = work(session);
            // The result is returned after a requested ROLLBACK too; that is how a work reports
            // "refused" without an exception while leaving no trace of its statements.
            session.Exec(session.rollback ? "ROLLBACK" : "COMMIT");
            Give(conn, true);
            return result;
        } catch (...) {
            bool healthy = PQstatus(conn) == CONNECTION_OK;
            if (healthy) {
                // Sent with PQexec and not Session::Exec, so that a failing ROLLBACK cannot throw
                // and skip the Give below. The connection goes back to the pool only if libpq then
                // reports it as outside any transaction.
                PQclear(PQexec(conn, "ROLLBACK"));
                healthy = PQtransactionStatus(conn) == PQTRANS_IDLE;
            }
            Give(conn, healthy);
            // Attempts 0, 1 and 2 may be followed by another, so a work that keeps meeting
            // conflicts runs four times at most before the caller gets the Conflict.
            if (attempt < 3) {
                // The handler caught an exception of unknown type; throwing it again inside a
                // small try is how its type is found out. Anything but a Conflict leaves through
                // this throw.
                try {
                    throw;
                } catch (const Conflict&) {
                    continue;
                }
            }
            throw;
        }
    }
}

// Brings the schema to kSchemaVersion in one transaction. PostgreSQL undoes CREATE and ALTER like
// other changes, so a step that fails leaves the database at the version it had, with no step half
// applied.
void PgStorage::Migrate() {
    Transaction([](Session& s) {
        // Instances starting together wait here for each other; the lock ends with the transaction.
        s.Exec("SELECT pg_advisory_xact_lock($1::bigint)", {std::to_string(kMigrationLock)});
        s.Exec(
            "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER PRIMARY KEY, applied TIMESTAMPTZ "
            "NOT NULL DEFAULT now())");
        Result r = s.Exec("SELECT COALESCE(MAX(version), 0) FROM schema_version");
        // COALESCE makes an empty table, as on a new database, count as version 0, so all the
        // steps run.
        const int found = std::stoi(PQgetvalue(r.get(), 0, 0));
        const auto& steps = Migrations();
        static_assert(kSchemaVersion > 0);
        if (steps.size() != static_cast<std::size_t>(kSchemaVersion))
            throw std::logic_error("storage: the schema steps and kSchemaVersion disagree");
        if (found > static_cast<int>(steps.size()))
            throw std::runtime_error("storage: the database is at schema version " + std::to_string(found) +
                                     ", newer than this server's " + std::to_string(steps.size()) +
                                     "; run a newer gorlanth-services with it");
        // Index v holds the step to version v + 1. A database found at 5 with seven steps runs the
        // elements 5 and 6 and records versions 6 and 7; one already at 7 runs nothing.
        for (std::size_t v = static_cast<std::size_t>(found); v < steps.size(); ++v) {
            for (const auto& sql : steps[v]) s.Exec(sql);
            s.Exec("INSERT INTO schema_version (version) VALUES ($1::integer)", {std::to_string(v + 1)});
        }
        // Transaction keeps the work's result in a variable, so a work with nothing to tell still
        // has to return a value.
        return 0;
    });
}

// Keeps the data under `maxBytes_`, where 0 means no cap; called before the write it makes room
// for. Between measurements the size is an estimate: the last measured size plus the bytes
// announced since. Deleted rows, index overhead and the writes of other instances enter it at the
// next measurement. Reaching the cap exactly is allowed: with a cap of 1000 and a size of 990, 10
// bytes pass and 11 throw StorageFull.
void PgStorage::MakeRoom(Session& s, std::size_t bytes) {
    if (maxBytes_ == 0) return;
    // Held during the measurement as well, so that threads arriving together wait for one result
    // and do not all run the same query.
    std::lock_guard lock(sizeMutex_);
    const auto now = std::chrono::steady_clock::now();
    if (!everMeasured_ || now - measured_ >= kMeasureEvery) {
        // pg_total_relation_size already includes a table's indexes and its out-of-line values, so
        // indexes are not among the kinds selected: they would be counted twice.
        Result r = s.Exec(
            "SELECT COALESCE(SUM(pg_total_relation_size(oid)), 0) FROM pg_class WHERE relnamespace = "
            "to_regnamespace(current_schema()) AND relkind IN ('r', 'm', 'S')");
        size_ = std::stoull(PQgetvalue(r.get(), 0, 0));
        measured_ = now;
        everMeasured_ = true;
    }
    // The same words as SQLite's cap, so the log and the answer do not depend on the back end.
    if (size_ + bytes > maxBytes_) throw StorageFull("storage: the data has reached its cap");
    size_ += bytes;
}

// A user id already present for this kind, or a digest already in use by any account, breaks a key
// and throws std::runtime_error. Closed accounts keep their rows, so theirs stay taken.
void PgStorage::AddAccount(AccountKind kind, const std::string& userId, const std::string& tokenDigest) {
    Transaction([&](Session& s) {
        MakeRoom(s, userId.size() + tokenDigest.size());
        s.Exec("INSERT INTO accounts (kind, user_id, token_digest) VALUES ($1, $2, $3)",
               {KindName(kind), userId, tokenDigest});
        return 0;
    });
}

// A closed account gives nothing, just as an unknown digest does, so the caller cannot tell the
// two apart.
std::optional<std::string> PgStorage::AccountOf(AccountKind kind, const std::string& tokenDigest) {
    return Transaction([&](Session& s) -> std::optional<std::string> {
        Result r = s.Exec("SELECT user_id FROM accounts WHERE kind = $1 AND token_digest = $2 AND NOT closed",
                          {KindName(kind), tokenDigest});
        if (PQntuples(r.get()) == 0) return std::nullopt;
        return std::string(PQgetvalue(r.get(), 0, 0));
    });
}

// True when the account exists, even if it was closed before: the condition does not look at
// `closed`, and the database counts the rows matched, not those that differ afterwards.
// PQcmdTuples gives that count as a text.
bool PgStorage::CloseAccount(AccountKind kind, const std::string& userId) {
    return Transaction([&](Session& s) {
        Result r = s.Exec("UPDATE accounts SET closed = TRUE WHERE kind = $1 AND user_id = $2",
                          {KindName(kind), userId});
        return std::string(PQcmdTuples(r.get())) != "0";
    });
}

// Replaces the node at `path` and returns false, with nothing changed, when the account would grow
// beyond `accountLimit` (0: no limit). A path holds either a value or children, so the write
// removes everything below it and any value above it. Only nodes at `account` or under it are
// measured, so `path` must lie there for the limit to apply to it.
bool PgStorage::WriteCloud(const std::string& path, const CloudValue& value, const std::string& account,
                           std::uint64_t accountLimit) {
    return Transaction([&](Session& s) {
        MakeRoom(s, path.size() + (value.isText ? value.text.size() : 8));
        // One account's writes, from whichever instance, take turns: each sees the last one's tree whole,
        // and the account's size is checked against what is really there.
        s.Exec("SELECT pg_advisory_xact_lock(hashtext($1))", {account});
        // '0' is the character right after '/' in byte order, so for "u/save" the range from
        // "u/save/" up to "u/save0" holds "u/save/level" but not the sibling "u/save2". The
        // column's "C" collation is what makes the range exact.
        s.Exec("DELETE FROM cloud WHERE path >= $1 AND path < $2", {path + "/", path + "0"});
        // The ancestors are the prefixes before each slash: "u/save/level" gives "u" and "u/save".
        // A value stored at one of them would make it a leaf with children.
        std::vector<std::string> above;
        for (std::size_t slash = path.find('/'); slash != std::string::npos;
             slash = path.find('/', slash + 1))
            above.push_back(path.substr(0, slash));
        for (const auto& node : above) s.Exec("DELETE FROM cloud WHERE path = $1", {node});
        s.Exec(
            "INSERT INTO cloud (path, is_text, value) VALUES ($1, $2::boolean, $3) ON CONFLICT (path) DO "
            "UPDATE SET is_text = EXCLUDED.is_text, value = EXCLUDED.value",
            {path, value.isText ? "true" : "false",
             value.isText ? value.text : std::to_string(value.number)});
        // Measured after the write, so a replaced or removed value no longer counts and the new
        // one does. The rollback brings back the nodes deleted above too, not just the old value.
        if (accountLimit > 0) {
            Result used = s.Exec(
                "SELECT COALESCE(SUM(length(path) + length(value)), 0) FROM cloud WHERE path = $1 OR (path "
                ">= "
                "$2 AND path < $3)",
                {account, account + "/", account + "0"});
            if (std::stoull(PQgetvalue(used.get(), 0, 0)) > accountLimit) {
                s.rollback = true;
                return false;
            }
        }
        return true;
    });
}

// Numbers are kept as decimal text in the same column as texts, and `is_text` says which of the
// two a row is. The order is by bytes.
std::vector<std::pair<std::string, CloudValue>> PgStorage::CloudNodes() {
    return Transaction([](Session& s) {
        std::vector<std::pair<std::string, CloudValue>> nodes;
        Result r = s.Exec("SELECT path, is_text, value FROM cloud ORDER BY path");
        for (int i = 0; i < PQntuples(r.get()); ++i) {
            CloudValue v;
            v.isText = std::string(PQgetvalue(r.get(), i, 1)) == "t";
            if (v.isText)
                v.text = PQgetvalue(r.get(), i, 2);
            else
                v.number = std::stoll(PQgetvalue(r.get(), i, 2));
            nodes.emplace_back(PQgetvalue(r.get(), i, 0), std::move(v));
        }
        return nodes;
    });
}

// Stores a payout request with its fields and returns its id. The request also keeps in
// `events_before` the highest event number at that moment: with 41 as the last event, 41 is
// stored, and SumOfEvents can then split the player's events into those up to 41 and those after
// it.
std::int64_t PgStorage::AddForm(const std::vector<std::pair<std::string, std::string>>& fields,
                                const std::string& owner, const std::string& client) {
    return Transaction([&](Session& s) {
        std::size_t bytes = owner.size() + client.size();
        for (const auto& [name, value] : fields) bytes += name.size() + value.size();
        MakeRoom(s, bytes);
        // Waits for the event inserts in flight at any instance, and holds back new ones until this commits.
        s.Exec("SELECT pg_advisory_xact_lock($1::bigint)", {std::to_string(kEventsLock)});
        // The lock has to be a statement of its own before this one: at PostgreSQL's default
        // isolation level a statement sees what was committed when it began, so this one sees the
        // events whose commit the lock waited for. COALESCE gives 0 when there are no events yet.
        Result r = s.Exec(
            "INSERT INTO forms (owner, client, events_before) VALUES ($1, $2, (SELECT COALESCE(MAX(seq), 0) "
            "FROM events)) RETURNING id",
            {owner, client});
        const std::string id = PQgetvalue(r.get(), 0, 0);
        // The position keeps the fields in the order they were sent and is part of the key, so a
        // name that occurs twice is stored twice.
        for (std::size_t i = 0; i < fields.size(); ++i)
            s.Exec(
                "INSERT INTO form_fields (form_id, position, name, value) VALUES ($1::bigint, $2::integer, "
                "$3, $4)",
                {id, std::to_string(i), fields[i].first, fields[i].second});
        return static_cast<std::int64_t>(std::stoll(id));
    });
}

// `where` is pasted into the statement, so it must be a text written in the code, with outside
// values passed in `params` as $1 and on. The join yields one row per field, and the loop folds
// them back into one form each.
std::vector<StoredForm> PgStorage::SelectForms(const std::string& where,
                                               const std::vector<std::string>& params) {
    return Transaction([&](Session& s) {
        std::vector<StoredForm> forms;
        Result r = s.Exec(
            "SELECT f.id, f.received, f.owner, f.client, f.status, f.reason, f.reference, f.events_before, "
            "ff.name, ff.value FROM forms f LEFT JOIN form_fields ff ON ff.form_id = f.id WHERE " +
                where + " ORDER BY f.id, ff.position",
            params);
        for (int i = 0; i < PQntuples(r.get()); ++i) {
            const std::int64_t id = std::stoll(PQgetvalue(r.get(), i, 0));
            // Comparing with the last form alone is enough because the rows are sorted by id;
            // without that order a form would come out in pieces.
            if (forms.empty() || forms.back().id != id) {
                StoredForm f;
                f.id = id;
                f.received = PQgetvalue(r.get(), i, 1);
                f.owner = PQgetvalue(r.get(), i, 2);
                f.client = PQgetvalue(r.get(), i, 3);
                // A status name this program does not know is read as Received, so one odd row
                // does not make the whole list fail.
                f.status = PayoutStatusFromName(PQgetvalue(r.get(), i, 4)).value_or(PayoutStatus::Received);
                f.reason = PQgetvalue(r.get(), i, 5);
                f.reference = PQgetvalue(r.get(), i, 6);
                f.eventsBefore = std::stoll(PQgetvalue(r.get(), i, 7));
                forms.push_back(std::move(f));
            }
            // The LEFT JOIN returns a form without fields as a single row whose name is null: the
            // form is kept, with an empty field list.
            if (!PQgetisnull(r.get(), i, 8))
                forms.back().fields.emplace_back(PQgetvalue(r.get(), i, 8), PQgetvalue(r.get(), i, 9));
        }
        return forms;
    });
}

std::vector<StoredForm> PgStorage::Forms() {
    return SelectForms("TRUE", {});
}

std::optional<StoredForm> PgStorage::FormById(std::int64_t id) {
    auto forms = SelectForms("f.id = $1::bigint", {std::to_string(id)});
    if (forms.empty()) return std::nullopt;
    return std::move(forms.front());
}

// An empty owner marks a request without a known player, as the older rows are, so asking for ""
// gives nothing and not all of those.
std::vector<StoredForm> PgStorage::FormsOf(const std::string& owner) {
    return SelectForms("f.owner = $1 AND f.owner <> ''", {owner});
}

// Moves a request only if it is still in `from`; false covers both an unknown id and a request
// that has moved on. Whether the move itself makes sense is for the caller to decide. The note
// lands in a column chosen by `to`: the reference for Paid, the reason otherwise, except that
// Approved empties the reason, so an earlier refusal's text disappears from the request. The
// history keeps the note in all cases.
bool PgStorage::ChangeStatus(std::int64_t id, PayoutStatus from, PayoutStatus to, const std::string& note,
                             const std::string& session, const AuditEntry* audit) {
    return Transaction([&](Session& s) {
        // The status it is moved from is part of the condition: of two operators acting at once, at one
        // instance or two, one wins.
        Result r =
            s.Exec(to == PayoutStatus::Paid
                       ? "UPDATE forms SET status = $1, reference = $2 WHERE id = $3::bigint AND status = $4"
                       : "UPDATE forms SET status = $1, reason = $2 WHERE id = $3::bigint AND status = $4",
                   {PayoutStatusName(to), to == PayoutStatus::Approved ? std::string() : note,
                    std::to_string(id), PayoutStatusName(from)});
        if (std::string(PQcmdTuples(r.get())) == "0") {
            s.rollback = true;
            return false;
        }
        // Written in the same transaction as the new status, like the audit entry after it, so a
        // status cannot change without its trace. Without an audit entry the name is left empty.
        s.Exec(
            "INSERT INTO payout_history (form_id, session, from_status, to_status, note, by_name) VALUES "
            "($1::bigint, $2, $3, $4, $5, $6)",
            {std::to_string(id), session, PayoutStatusName(from), PayoutStatusName(to), note,
             audit ? audit->who : std::string()});
        if (audit) InsertAudit(s, *audit);
        return true;
    });
}

// Oldest first by `seq`: two changes within one second have the same `at`. The values are matched
// to PayoutChange by position, so the columns selected must stay in the order of its members.
std::vector<PayoutChange> PgStorage::History(std::int64_t id) {
    return Transaction([&](Session& s) {
        std::vector<PayoutChange> changes;
        Result r = s.Exec(
            "SELECT at, session, by_name, from_status, to_status, note FROM payout_history WHERE form_id = "
            "$1::bigint ORDER BY seq",
            {std::to_string(id)});
        const auto status = [&](int row, int col) {
            return PayoutStatusFromName(PQgetvalue(r.get(), row, col)).value_or(PayoutStatus::Received);
        };
        changes.reserve(static_cast<std::size_t>(PQntuples(r.get())));
        for (int i = 0; i < PQntuples(r.get()); ++i)
            changes.push_back({PQgetvalue(r.get(), i, 0), PQgetvalue(r.get(), i, 1),
                               PQgetvalue(r.get(), i, 2), status(i, 3), status(i, 4),
                               PQgetvalue(r.get(), i, 5)});
        return changes;
    });
}

// Returns how many events were new: a batch sent twice adds 0 the second time. The skipped inserts
// still use up sequence numbers, so `seq` rises but has gaps. Two overlapping batches in different
// order can block each other; the database then ends one with a deadlock, and Transaction runs it
// again.
std::size_t PgStorage::AddEvents(const std::vector<StoredEvent>& events) {
    return Transaction([&](Session& s) {
        std::size_t bytes = 0;
        for (const auto& e : events) bytes += e.device.size() + e.id.size() + e.name.size() + e.params.size();
        MakeRoom(s, bytes);
        // Before any event takes its number: a payout form reading the last number waits for this commit.
        s.Exec("SELECT pg_advisory_xact_lock_shared($1::bigint)", {std::to_string(kEventsLock)});
        std::size_t added = 0;
        // The (device, id) key decides: an event another instance stored already is not stored again.
        for (const auto& e : events) {
            Result r = s.Exec(
                "INSERT INTO events (device, event_id, name, params, owner) VALUES ($1, $2, $3, $4, $5) ON "
                "CONFLICT (device, event_id) DO NOTHING",
                {e.device, e.id, e.name, e.params, e.owner});
            added += std::stoul(PQcmdTuples(r.get()));
        }
        return added;
    });
}

std::vector<StoredEvent> PgStorage::Events() {
    return Transaction([](Session& s) {
        std::vector<StoredEvent> events;
        Result r =
            s.Exec("SELECT device, event_id, name, params, owner, received, seq FROM events ORDER BY seq");
        events.reserve(static_cast<std::size_t>(PQntuples(r.get())));
        for (int i = 0; i < PQntuples(r.get()); ++i)
            events.push_back({PQgetvalue(r.get(), i, 0), PQgetvalue(r.get(), i, 1), PQgetvalue(r.get(), i, 2),
                              PQgetvalue(r.get(), i, 3), PQgetvalue(r.get(), i, 4), PQgetvalue(r.get(), i, 5),
                              std::stoll(PQgetvalue(r.get(), i, 6))});
        return events;
    });
}

// Sums `param` over the player's events called `name` with `after` < seq <= `upTo`, so two calls
// that share a boundary count no event twice. An event whose `param` is missing or not a number
// adds `otherwise`: values 5, "x" and none with `otherwise` 1 give 5 + 1 + 1 = 7. No matching
// event gives 0, not `otherwise`, and so does an empty owner. The params must be valid JSON, or
// the cast fails the query.
double PgStorage::SumOfEvents(const std::string& owner, const std::string& name, const std::string& param,
                              std::int64_t after, std::optional<std::int64_t> upTo, double otherwise) {
    return Transaction([&](Session& s) {
        // Summed where they are: a player's seconds of play are one event each.
        char text[64];
        // Seventeen significant digits bring a double back unchanged from its text.
        std::snprintf(text, sizeof text, "%.17g", otherwise);
        Result r = s.Exec(
            "SELECT COALESCE(SUM(CASE WHEN jsonb_typeof(params::jsonb -> $1) = 'number' THEN (params::jsonb "
            "->> "
            "$1)::double precision ELSE $2::double precision END), 0) FROM events WHERE owner = $3 AND owner "
            "<> "
            "'' AND name = $4 AND seq > $5::bigint AND seq <= $6::bigint",
            {param, text, owner, name, std::to_string(after),
             std::to_string(upTo.value_or(std::numeric_limits<std::int64_t>::max()))});
        return std::stod(PQgetvalue(r.get(), 0, 0));
    });
}

std::map<std::string, std::int64_t> PgStorage::EventCounts() {
    return Transaction([](Session& s) {
        std::map<std::string, std::int64_t> counts;
        Result r = s.Exec("SELECT name, COUNT(*) FROM events GROUP BY name");
        for (int i = 0; i < PQntuples(r.get()); ++i)
            counts[PQgetvalue(r.get(), i, 0)] = std::stoll(PQgetvalue(r.get(), i, 1));
        return counts;
    });
}

// Returns the served configuration when its version differs from `known`, and nothing when it is
// the same or none is stored. With `known` 3, a row at 3 gives nothing and a row at 4 gives its
// text.
std::optional<StoredConfig> PgStorage::ConfigUnless(std::int64_t known) {
    return Transaction([&](Session& s) -> std::optional<StoredConfig> {
        // The text travels only when the version is another: most looks find nothing new.
        Result r = s.Exec("SELECT version, CASE WHEN version <> $1::bigint THEN text END FROM remote_config",
                          {std::to_string(known)});
        // The `text` column cannot be null, so a null here can only come from the CASE without
        // ELSE, which means the versions are equal.
        if (PQntuples(r.get()) == 0 || PQgetisnull(r.get(), 0, 1)) return std::nullopt;
        return StoredConfig{std::stoll(PQgetvalue(r.get(), 0, 0)), PQgetvalue(r.get(), 0, 1)};
    });
}

// Returns the version now served, 1 for the first text and one more at each replacement. With
// `onlyFirst` a text already there is kept: the insert then returns no row, and 0 tells the caller
// that its own text was not stored.
std::int64_t PgStorage::KeepConfig(const std::string& text, bool onlyFirst) {
    return Transaction([&](Session& s) -> std::int64_t {
        MakeRoom(s, text.size());
        Result r =
            s.Exec(onlyFirst ? "INSERT INTO remote_config (version, text) VALUES (1, $1) ON CONFLICT (id) "
                               "DO NOTHING RETURNING version"
                             : "INSERT INTO remote_config (version, text) VALUES (1, $1) ON CONFLICT (id) "
                               "DO UPDATE SET version = remote_config.version + 1, text = EXCLUDED.text, "
                               "replaced = EXCLUDED.replaced RETURNING version",
                   {text});
        return PQntuples(r.get()) == 0 ? 0 : std::stoll(PQgetvalue(r.get(), 0, 0));
    });
}

namespace {
/// Doubles travel as text; this many digits bring the same number back.
std::string Real(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}
}  // namespace

// Stores a session after clearing the expired ones and enough of the least recently used to stay
// within `most`. Reopening a digest that is still there updates its row.
void PgStorage::OpenConsoleSession(const std::string& digest, const std::string& label, std::int64_t now,
                                   std::int64_t idleMs, std::size_t most, const std::string& account) {
    Transaction([&](Session& s) {
        // Sessions opened at two instances at once take turns, so that the cap holds.
        s.Exec("SELECT pg_advisory_xact_lock(hashtext('console_sessions'))");
        // A session idle for exactly `idleMs` is already over, which matches the strict comparison
        // in UseConsoleSession.
        s.Exec("DELETE FROM console_sessions WHERE last_used <= $1::bigint", {std::to_string(now - idleMs)});
        // Skips the newest `most` - 1 sessions and deletes the rest, leaving one place for the
        // insert: with `most` 5 four remain and the new one is the fifth. With `most` 0 all are
        // deleted, and the new session is still stored.
        s.Exec(
            "DELETE FROM console_sessions WHERE digest IN (SELECT digest FROM console_sessions ORDER BY "
            "last_used DESC, digest OFFSET $1::bigint)",
            {std::to_string(most > 0 ? most - 1 : 0)});
        s.Exec(
            "INSERT INTO console_sessions (digest, label, last_used, account) VALUES ($1, $2, $3::bigint, "
            "$4) "
            "ON CONFLICT (digest) DO UPDATE SET label = EXCLUDED.label, last_used = EXCLUDED.last_used, "
            "account = EXCLUDED.account",
            {digest, label, std::to_string(now), account});
        return 0;
    });
}

// Checks a session and extends it in one statement, so it cannot expire between the two. Returns
// its label, or nothing when it is unknown or idle too long, in which case `account` is left as it
// was. GREATEST keeps an instance whose clock is behind from shortening a session that another has
// just used.
std::optional<std::string> PgStorage::UseConsoleSession(const std::string& digest, std::int64_t now,
                                                        std::int64_t idleMs, std::string* account) {
    return Transaction([&](Session& s) -> std::optional<std::string> {
        Result r = s.Exec(
            "UPDATE console_sessions SET last_used = GREATEST(last_used, $1::bigint) WHERE digest = $2 AND "
            "last_used > $3::bigint RETURNING label, account",
            {std::to_string(now), digest, std::to_string(now - idleMs)});
        if (PQntuples(r.get()) == 0) return std::nullopt;
        if (account) *account = PQgetvalue(r.get(), 0, 1);
        return std::string(PQgetvalue(r.get(), 0, 0));
    });
}

void PgStorage::CloseConsoleSession(const std::string& digest) {
    Transaction([&](Session& s) {
        s.Exec("DELETE FROM console_sessions WHERE digest = $1", {digest});
        return 0;
    });
}

// Counts the attempt as a failure before the password is checked, so parallel guesses cannot all
// slip through; SignInSucceeded removes the count again. Returns 0 when the attempt may go on,
// else the milliseconds left to wait. With a first wait of 1000 and a longest of 60000, successive
// attempts set waits of 1000, 2000, 4000 and so on up to 60000. The shift stops at 15, so it
// cannot run on without bound.
std::int64_t PgStorage::StartSignIn(const std::string& client, std::int64_t now,
                                    const SignInBackoff& backoff) {
    return Transaction([&](Session& s) -> std::int64_t {
        // The old row's count is what the wait doubles from: the n-th failure waits first * 2^(n-1).
        Result r = s.Exec(
            "INSERT INTO signin_failures AS f (client, failures, until_ms) VALUES ($1, 1, $2::bigint + "
            "LEAST($3::bigint, $4::bigint)) ON CONFLICT (client) DO UPDATE SET failures = LEAST(f.failures + "
            "1, 16), until_ms = $2::bigint + LEAST($3::bigint << LEAST(f.failures, 15), $4::bigint) WHERE "
            "f.until_ms <= $2::bigint RETURNING failures",
            {client, std::to_string(now), std::to_string(backoff.firstWaitMs),
             std::to_string(backoff.longestWaitMs)});
        // No row comes back when the client is still within its wait: the WHERE of the update
        // fails, and neither the count nor the wait grows.
        if (PQntuples(r.get()) == 0) {
            Result left = s.Exec("SELECT until_ms FROM signin_failures WHERE client = $1", {client});
            // The row can vanish between the two statements, when another call clears it. The
            // shortest wait is returned, so the client simply tries again.
            if (PQntuples(left.get()) == 0) return 1;
            return std::max<std::int64_t>(1, std::stoll(PQgetvalue(left.get(), 0, 0)) - now);
        }
        // A count of 1 means that a row was inserted, since an update gives 2 or more, and only
        // then has the table grown. The rows above `backoff.clients` are removed, those whose wait
        // ends first going first: 1003 rows with a limit of 1000 lose three.
        if (std::string(PQgetvalue(r.get(), 0, 0)) == "1")
            s.Exec(
                "DELETE FROM signin_failures WHERE client IN (SELECT client FROM signin_failures ORDER BY "
                "until_ms, client LIMIT GREATEST((SELECT COUNT(*) FROM signin_failures) - $1::bigint, 0))",
                {std::to_string(backoff.clients)});
        return 0;
    });
}

void PgStorage::SignInSucceeded(const std::string& client) {
    Transaction([&](Session& s) {
        s.Exec("DELETE FROM signin_failures WHERE client = $1", {client});
        return 0;
    });
}

std::optional<std::string> PgStorage::OperatorDigest() {
    return Transaction([&](Session& s) -> std::optional<std::string> {
        Result r = s.Exec("SELECT digest FROM operator_token WHERE one = 1");
        if (PQntuples(r.get()) == 0) return std::nullopt;
        return std::string(PQgetvalue(r.get(), 0, 0));
    });
}

// Returns the digest in force, which may be another than the one passed: without `replace` the
// stored one wins, and the caller has to go by the result. The insert ensures that the row exists,
// and FOR UPDATE then holds it, so that instances replacing it take turns.
std::string PgStorage::KeepOperatorDigest(const std::string& digest, bool replace) {
    return Transaction([&](Session& s) {
        // Instances starting together on a new database: the first one's token is kept, the others see it.
        s.Exec("INSERT INTO operator_token (one, digest) VALUES (1, $1) ON CONFLICT (one) DO NOTHING",
               {digest});
        Result r = s.Exec("SELECT digest FROM operator_token WHERE one = 1 FOR UPDATE");
        std::string kept = PQgetvalue(r.get(), 0, 0);
        // Passing the digest already stored changes nothing, so a restart with the same token
        // leaves the console sessions open.
        if (replace && kept != digest) {
            s.Exec("UPDATE operator_token SET digest = $1 WHERE one = 1", {digest});
            // Sessions opened with the old token go with it.
            s.Exec("DELETE FROM console_sessions");
            kept = digest;
        }
        return kept;
    });
}

// Takes `cost` from the client's bucket and returns nothing, or leaves it alone and returns the
// tokens it holds now. A bucket refills by `perMs` up to `capacity`, and a client without a row
// starts full. With capacity 10 and 0.001 a millisecond, 2 tokens become 5 after 3000 ms: a cost
// of 4 leaves 1, and a cost of 6 is refused with 5.
std::optional<double> PgStorage::Spend(const std::string& kind, const std::string& client,
                                       const Allowance& allowance, double cost, std::int64_t now) {
    return Transaction([&](Session& s) -> std::optional<double> {
        // A counter lost with the last moments before a crash of the database server costs nothing worth a
        // flush of its own on every limited request.
        s.Exec("SET LOCAL synchronous_commit = off");
        const std::vector<std::string> params = {
            kind, client, Real(allowance.capacity), Real(allowance.perMs), Real(cost), std::to_string(now)};
        // One statement decides and takes, whichever instances spend from the bucket at once.
        Result r = s.Exec(
            "INSERT INTO allowances AS a (kind, client, tokens, at_ms) VALUES ($1, $2, $3::float8 - "
            "$5::float8, "
            "$6::bigint) ON CONFLICT (kind, client) DO UPDATE SET tokens = LEAST($3::float8, a.tokens + "
            "GREATEST($6::bigint - a.at_ms, 0) * $4::float8) - $5::float8, at_ms = GREATEST(a.at_ms, "
            "$6::bigint) WHERE LEAST($3::float8, a.tokens + GREATEST($6::bigint - a.at_ms, 0) * $4::float8) "
            ">= "
            "LEAST($3::float8, $5::float8) RETURNING tokens",
            params);
        if (PQntuples(r.get()) > 0) return std::nullopt;
        // Repeats the refill sum for the answer only and writes nothing. The parameters are
        // numbered differently from the statement above, so the two lists cannot be swapped.
        Result left = s.Exec(
            "SELECT LEAST($3::float8, tokens + GREATEST($4::bigint - at_ms, 0) * $5::float8) FROM allowances "
            "WHERE kind = $1 AND client = $2",
            {kind, client, Real(allowance.capacity), std::to_string(now), Real(allowance.perMs)});
        return PQntuples(left.get()) > 0 ? std::stod(PQgetvalue(left.get(), 0, 0)) : 0.0;
    });
}

// Deleting a full bucket loses nothing, because Spend gives a client without a row a full one.
// `allowance` must be the one Spend uses for this kind, or buckets still refilling would be taken
// for full.
void PgStorage::ForgetFullBuckets(const std::string& kind, const Allowance& allowance, std::int64_t now) {
    Transaction([&](Session& s) {
        s.Exec(
            "DELETE FROM allowances WHERE kind = $1 AND tokens + GREATEST($2::bigint - at_ms, 0) * "
            "$3::float8 >= "
            "$4::float8",
            {kind, std::to_string(now), Real(allowance.perMs), Real(allowance.capacity)});
        return 0;
    });
}

// Works on the caller's Session, so the entry is kept or undone together with the change it
// describes. The id and time come from the database; those in `e` are not used.
void PgStorage::InsertAudit(Session& s, const AuditEntry& e) {
    s.Exec("INSERT INTO audit (who, client, action, target, detail) VALUES ($1, $2, $3, $4, $5)",
           {e.who, e.client, e.action, e.target, e.detail});
}

namespace {
// OperatorRows reads these by position, so the order here, the indexes there and the members of
// OperatorAccount have to change together.
constexpr const char* kOperatorColumns =
    "name, role, password_hash, totp_secret, totp_pending, totp_step, disabled, created, created_by";

std::vector<OperatorAccount> OperatorRows(PGresult* r) {
    std::vector<OperatorAccount> all;
    all.reserve(static_cast<std::size_t>(PQntuples(r)));
    for (int i = 0; i < PQntuples(r); ++i)
        all.push_back({PQgetvalue(r, i, 0), PQgetvalue(r, i, 1), PQgetvalue(r, i, 2), PQgetvalue(r, i, 3),
                       PQgetvalue(r, i, 4), std::stoll(PQgetvalue(r, i, 5)),
                       std::string(PQgetvalue(r, i, 6)) == "t", PQgetvalue(r, i, 7), PQgetvalue(r, i, 8)});
    return all;
}
}  // namespace

// False when the name is taken, and then no audit entry is written. The creation time and the last
// used code step are left to the column defaults.
bool PgStorage::AddOperator(const OperatorAccount& a, const AuditEntry& audit) {
    return Transaction([&](Session& s) {
        Result r = s.Exec(
            "INSERT INTO operators (name, role, password_hash, totp_secret, totp_pending, disabled, "
            "created_by) VALUES ($1, $2, $3, $4, $5, $6::boolean, $7) ON CONFLICT (name) DO NOTHING",
            {a.name, a.role, a.passwordHash, a.totpSecret, a.totpPending, a.disabled ? "true" : "false",
             a.createdBy});
        if (std::string(PQcmdTuples(r.get())) == "0") {
            s.rollback = true;
            return false;
        }
        InsertAudit(s, audit);
        return true;
    });
}

// Disabled operators are returned like the others, so a caller that signs someone in has to look
// at `disabled` itself.
std::optional<OperatorAccount> PgStorage::OperatorByName(const std::string& name) {
    return Transaction([&](Session& s) -> std::optional<OperatorAccount> {
        Result r =
            s.Exec(std::string("SELECT ") + kOperatorColumns + " FROM operators WHERE name = $1", {name});
        auto all = OperatorRows(r.get());
        if (all.empty()) return std::nullopt;
        return std::move(all.front());
    });
}

std::vector<OperatorAccount> PgStorage::Operators() {
    return Transaction([&](Session& s) {
        Result r = s.Exec(std::string("SELECT ") + kOperatorColumns + " FROM operators ORDER BY name");
        return OperatorRows(r.get());
    });
}

// Writes the changeable columns of the operator called `a.name` and returns false when there is
// none. `totp_step` is deliberately absent from the statement: writing back a value read earlier
// could undo a step that TakeTotpStep has recorded since.
bool PgStorage::UpdateOperator(const OperatorAccount& a, bool endSessions, const AuditEntry* audit) {
    return Transaction([&](Session& s) {
        Result r = s.Exec(
            "UPDATE operators SET role = $1, password_hash = $2, totp_secret = $3, totp_pending = $4, "
            "disabled = $5::boolean WHERE name = $6",
            {a.role, a.passwordHash, a.totpSecret, a.totpPending, a.disabled ? "true" : "false", a.name});
        if (std::string(PQcmdTuples(r.get())) == "0") {
            s.rollback = true;
            return false;
        }
        // Every instance reads the sessions from here at each call: they end everywhere with this commit.
        if (endSessions) s.Exec("DELETE FROM console_sessions WHERE account = $1", {a.name});
        if (audit) InsertAudit(s, *audit);
        return true;
    });
}

// Lets a time step be used once. With 100 stored, 100 is refused and 101 accepted, after which 101
// is refused as well. Check and update are one statement, so of two sign-ins with the same code
// one gets true. An unknown name gives false.
bool PgStorage::TakeTotpStep(const std::string& name, std::int64_t step) {
    return Transaction([&](Session& s) {
        Result r =
            s.Exec("UPDATE operators SET totp_step = $1::bigint WHERE name = $2 AND totp_step < $1::bigint",
                   {std::to_string(step), name});
        return std::string(PQcmdTuples(r.get())) != "0";
    });
}

void PgStorage::Audit(const AuditEntry& entry) {
    Transaction([&](Session& s) {
        InsertAudit(s, entry);
        return 0;
    });
}

// Returns one page, newest first, and the number of entries that match on all pages. An empty
// filter lets everything through.
std::pair<std::vector<AuditEntry>, std::int64_t> PgStorage::AuditLog(const AuditQuery& q) {
    return Transaction([&](Session& s) {
        const std::string where =
            " FROM audit WHERE ($1 = '' OR who = $1) AND ($2 = '' OR action = $2) AND ($3 = '' OR target = "
            "$3) AND ($4 = '' OR at >= $4) AND ($5 = '' OR at < $5)";
        // The end day is included: "T99" after a day D sorts behind D's last stamp, which begins
        // with "T23" after the day, and before any stamp of the next day.
        const std::vector<std::string> params = {q.who, q.action, q.target, q.from,
                                                 q.to.empty() ? "" : q.to + "T99"};
        Result count = s.Exec("SELECT COUNT(*)" + where, params);
        const std::int64_t total = std::stoll(PQgetvalue(count.get(), 0, 0));
        // The count refers to $1 to $5 only, and the database rejects parameters that a statement
        // does not use, so limit and offset go into a copy as $6 and $7.
        auto paged = params;
        paged.push_back(std::to_string(q.limit));
        paged.push_back(std::to_string(q.offset));
        Result r = s.Exec("SELECT id, at, who, client, action, target, detail" + where +
                              " ORDER BY id DESC LIMIT $6::bigint OFFSET $7::bigint",
                          paged);
        std::vector<AuditEntry> entries;
        entries.reserve(static_cast<std::size_t>(PQntuples(r.get())));
        for (int i = 0; i < PQntuples(r.get()); ++i)
            entries.push_back({std::stoll(PQgetvalue(r.get(), i, 0)), PQgetvalue(r.get(), i, 1),
                               PQgetvalue(r.get(), i, 2), PQgetvalue(r.get(), i, 3),
                               PQgetvalue(r.get(), i, 4), PQgetvalue(r.get(), i, 5),
                               PQgetvalue(r.get(), i, 6)});
        return std::make_pair(std::move(entries), total);
    });
}

// Adds a text to the history within the caller's transaction and returns its number there.
std::int64_t PgStorage::InsertConfigVersion(Session& s, const std::string& text, const std::string& by,
                                            const AuditEntry* audit) {
    Result r =
        s.Exec("INSERT INTO config_versions (text, saved_by) VALUES ($1, $2) RETURNING version", {text, by});
    const std::int64_t version = std::stoll(PQgetvalue(r.get(), 0, 0));
    if (audit) {
        // The number exists only after the insert, so an audit entry without a target gets it
        // here, in a copy, as the caller's entry is const.
        AuditEntry e = *audit;
        if (e.target.empty()) e.target = std::to_string(version);
        InsertAudit(s, e);
    }
    return version;
}

// Records a text in the history without serving it: `remote_config` is not touched.
std::int64_t PgStorage::AddConfigVersion(const std::string& text, const std::string& by,
                                         const AuditEntry* audit) {
    return Transaction([&](Session& s) {
        MakeRoom(s, text.size());
        return InsertConfigVersion(s, text, by, audit);
    });
}

// Replaces the served text and records it. The result is the served version from `remote_config`,
// which is counted separately from the history's numbers, so the two may differ; the audit entry's
// target, when filled in here, is the history's number.
std::int64_t PgStorage::KeepConfigRecorded(const std::string& text, const std::string& by,
                                           const AuditEntry* audit) {
    return Transaction([&](Session& s) {
        // Twice the size, because the text is stored in both tables.
        MakeRoom(s, 2 * text.size());
        // The served text and its place in the history commit together: no version is served unrecorded.
        Result r = s.Exec(
            "INSERT INTO remote_config (version, text) VALUES (1, $1) ON CONFLICT (id) DO UPDATE SET version "
            "= "
            "remote_config.version + 1, text = EXCLUDED.text, replaced = EXCLUDED.replaced RETURNING version",
            {text});
        InsertConfigVersion(s, text, by, audit);
        return static_cast<std::int64_t>(std::stoll(PQgetvalue(r.get(), 0, 0)));
    });
}

// A page of the history, newest first, with the total. The texts stay in the database: the text
// member is left empty and only the length in bytes is fetched, so a list of large configurations
// stays small.
std::pair<std::vector<ConfigVersion>, std::int64_t> PgStorage::ConfigVersions(std::size_t offset,
                                                                              std::size_t limit) {
    return Transaction([&](Session& s) {
        Result count = s.Exec("SELECT COUNT(*) FROM config_versions");
        const std::int64_t total = std::stoll(PQgetvalue(count.get(), 0, 0));
        Result r = s.Exec(
            "SELECT version, octet_length(text), saved_at, saved_by FROM config_versions ORDER BY version "
            "DESC "
            "LIMIT $1::bigint OFFSET $2::bigint",
            {std::to_string(limit), std::to_string(offset)});
        std::vector<ConfigVersion> versions;
        versions.reserve(static_cast<std::size_t>(PQntuples(r.get())));
        for (int i = 0; i < PQntuples(r.get()); ++i)
            versions.push_back({std::stoll(PQgetvalue(r.get(), i, 0)), "", PQgetvalue(r.get(), i, 2),
                                PQgetvalue(r.get(), i, 3), std::stoll(PQgetvalue(r.get(), i, 1))});
        return std::make_pair(std::move(versions), total);
    });
}

std::optional<ConfigVersion> PgStorage::ConfigVersionOf(std::int64_t version) {
    return Transaction([&](Session& s) -> std::optional<ConfigVersion> {
        Result r =
            s.Exec("SELECT version, text, saved_at, saved_by FROM config_versions WHERE version = $1::bigint",
                   {std::to_string(version)});
        if (PQntuples(r.get()) == 0) return std::nullopt;
        const std::string text = PQgetvalue(r.get(), 0, 1);
        return ConfigVersion{std::stoll(PQgetvalue(r.get(), 0, 0)), text, PQgetvalue(r.get(), 0, 2),
                             PQgetvalue(r.get(), 0, 3), static_cast<std::int64_t>(text.size())};
    });
}

namespace {
// Exec binds texts only and has no way to pass a null, so a missing number travels as "" and the
// statement turns it into NULL with NULLIF.
std::string OrNull(const std::optional<double>& v) {
    if (!v) return "";
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", *v);
    return text;
}
}  // namespace

// Stores what was read of a request and marks it fresh in the same statement, which takes it off
// the list of FormsNeedingFacts. An unknown id changes nothing and is not reported.
void PgStorage::SetFormFacts(std::int64_t id, const FormFacts& f) {
    Transaction([&](Session& s) {
        // `asked_sort` holds -1 where no amount is known, so those requests have a defined place
        // below all amounts from zero up. `covered` is stored as 1, 0 or -1 for yes, no and
        // unknown, which QueryForms reads back. The reversed account key turns a search by an
        // account's last characters into one by the first.
        s.Exec(
            "UPDATE forms SET facts_fresh = 1, email = $1, email_key = $2, payment_system = $3, account = "
            "$4, "
            "account_key = $5, account_rev = $6, device = $7, report_address = $8, asked = NULLIF($9, "
            "'')::float8, "
            "asked_sort = $10::float8, units = NULLIF($11, '')::float8, asked_text = $12, currencies = $13, "
            "covered = $14::integer, signs = $15::integer, signs_text = $16 WHERE id = $17::bigint",
            {f.email, f.emailKey, f.paymentSystem, f.account, f.accountKey, Reversed(f.accountKey), f.device,
             f.address, OrNull(f.asked), OrNull(f.asked.value_or(-1)), OrNull(f.units), f.askedText,
             f.currencies, std::to_string(f.covered ? (*f.covered ? 1 : 0) : -1), std::to_string(f.signs),
             f.signsText, std::to_string(id)});
        return 0;
    });
}

// Oldest first, so with a small limit repeated calls work through the backlog in order, provided
// that SetFormFacts is called for the ids returned.
std::vector<std::int64_t> PgStorage::FormsNeedingFacts(std::size_t limit) {
    return Transaction([&](Session& s) {
        Result r = s.Exec("SELECT id FROM forms WHERE facts_fresh = 0 ORDER BY id LIMIT $1::bigint",
                          {std::to_string(limit)});
        std::vector<std::int64_t> ids;
        ids.reserve(static_cast<std::size_t>(PQntuples(r.get())));
        for (int i = 0; i < PQntuples(r.get()); ++i) ids.push_back(std::stoll(PQgetvalue(r.get(), i, 0)));
        return ids;
    });
}

// Marks the player's requests for another reading after new events. Only those received or
// approved are marked; in other statuses the kept facts stay as they are. Rows already stale are
// left out, so that a run of batches does not rewrite them each time.
void PgStorage::MarkFactsStale(const std::string& owner) {
    Transaction([&](Session& s) {
        // Lost with a crash of the database server, it leaves the console the signs it showed before, which
        // new events can only take away: not worth a flush of its own at every batch.
        s.Exec("SET LOCAL synchronous_commit = off");
        s.Exec(
            "UPDATE forms SET facts_fresh = 0 WHERE owner = $1 AND owner <> '' AND facts_fresh = 1 AND "
            "status IN "
            "('received', 'approved')",
            {owner});
        return 0;
    });
}

// Ids of the other requests with the same value under `key`. A column name cannot be a bound
// parameter, so it is pasted in, and it comes from SharedKeyColumn and not from the caller's text;
// an unknown key throws before a connection is taken. An empty value is compared like any other.
std::vector<std::int64_t> PgStorage::FormsSharing(const std::string& key, const std::string& value,
                                                  std::int64_t except) {
    const char* column = SharedKeyColumn(key);
    if (!column) throw std::logic_error("storage: no such key of a form: " + key);
    return Transaction([&](Session& s) {
        Result r = s.Exec(
            std::string("SELECT id FROM forms WHERE ") + column + " = $1 AND id <> $2::bigint ORDER BY id",
            {value, std::to_string(except)});
        std::vector<std::int64_t> ids;
        ids.reserve(static_cast<std::size_t>(PQntuples(r.get())));
        for (int i = 0; i < PQntuples(r.get()); ++i) ids.push_back(std::stoll(PQgetvalue(r.get(), i, 0)));
        return ids;
    });
}

// The player's requests, oldest first, so a request's predecessor is the element before it.
// `units` stays unset while the facts have not been read or gave no figure.
std::vector<OwnerForm> PgStorage::OwnerForms(const std::string& owner) {
    return Transaction([&](Session& s) {
        Result r =
            s.Exec("SELECT id, events_before, units FROM forms WHERE owner = $1 AND owner <> '' ORDER BY id",
                   {owner});
        std::vector<OwnerForm> forms;
        forms.reserve(static_cast<std::size_t>(PQntuples(r.get())));
        for (int i = 0; i < PQntuples(r.get()); ++i) {
            OwnerForm f{std::stoll(PQgetvalue(r.get(), i, 0)), std::stoll(PQgetvalue(r.get(), i, 1)),
                        std::nullopt};
            if (!PQgetisnull(r.get(), i, 2)) f.units = std::stod(PQgetvalue(r.get(), i, 2));
            forms.push_back(f);
        }
        return forms;
    });
}

// Returns one page of the queue and the number of requests that match on all pages. It reads only
// the facts kept beside the requests, so one whose facts are stale appears with its old ones until
// they are read again.
std::pair<std::vector<QueueRow>, std::int64_t> PgStorage::QueryForms(const FormQuery& q) {
    const FormQuerySql sql = BuildFormQuery(q, true);
    std::vector<std::string> params;
    for (const auto& v : sql.params) {
        // The query's values are a text, a double or a 64-bit integer, and Exec takes texts only,
        // so each is written out as the database will parse it.
        if (const auto* t = std::get_if<std::string>(&v))
            params.push_back(*t);
        else if (const auto* d = std::get_if<double>(&v))
            params.push_back(OrNull(*d));
        else
            params.push_back(std::to_string(std::get<std::int64_t>(v)));
    }
    return Transaction([&](Session& s) {
        Result count = s.Exec("SELECT COUNT(*) FROM forms WHERE " + sql.where, params);
        const std::int64_t total = std::stoll(PQgetvalue(count.get(), 0, 0));
        // Limit and offset take the two numbers after the filter's: with three filter values they
        // are $4 and $5. The count above gets the shorter list, as it does not use them.
        auto paged = params;
        paged.push_back(std::to_string(q.limit));
        paged.push_back(std::to_string(q.offset));
        const std::string n = std::to_string(params.size());
        Result r = s.Exec(std::string("SELECT ") + kQueueColumns + " FROM forms WHERE " + sql.where +
                              " ORDER BY " + sql.order + " LIMIT $" + std::to_string(params.size() + 1) +
                              "::bigint OFFSET $" + std::to_string(params.size() + 2) + "::bigint",
                          paged);
        std::vector<QueueRow> rows;
        rows.reserve(static_cast<std::size_t>(PQntuples(r.get())));
        for (int i = 0; i < PQntuples(r.get()); ++i) {
            // The numbers below are positions in kQueueColumns, so a column added or moved there
            // has to be followed here.
            auto at = [&](int c) { return std::string(PQgetvalue(r.get(), i, c)); };
            QueueRow row;
            row.id = std::stoll(at(0));
            row.received = at(1);
            row.email = at(2);
            row.paymentSystem = at(3);
            row.account = at(4);
            row.status = PayoutStatusFromName(at(5)).value_or(PayoutStatus::Received);
            row.owned = at(6) == "t";
            // A null reads as an empty text, on which std::stod would throw, hence the test first.
            if (!PQgetisnull(r.get(), i, 7)) row.asked = std::stod(at(7));
            row.askedText = at(8);
            row.currencies = at(9);
            // -1 means that it is not known whether the revenue covers the request, and leaves
            // `covered` unset instead of false.
            const int covered = std::stoi(at(10));
            if (covered >= 0) row.covered = covered == 1;
            row.signs = std::stoll(at(11));
            row.signsText = at(12);
            row.reason = at(13);
            row.reference = at(14);
            rows.push_back(std::move(row));
        }
        return std::make_pair(std::move(rows), total);
    });
}

// Refreshes the statistics from which PostgreSQL chooses its query plans, useful after many rows
// have changed at once. Unlike VACUUM, ANALYZE may run inside a transaction.
void PgStorage::AnalyzeForms() {
    Transaction([](Session& s) {
        s.Exec("ANALYZE forms");
        return 0;
    });
}

}  // namespace gorlanth::server
