// SPDX-License-Identifier: MIT
#include "server/SqliteStorage.h"

#include <sqlite3.h>

#include "server/FormQuerySql.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

namespace gorlanth::server {

namespace {
// Keeps accounts, cloud values, payout forms, events, operators, audit entries, configuration
// versions and console state in one SQLite connection. The constructor opens the file, and SetUp
// makes the tables and adds columns that an older database lacks. The storage's public methods
// take mutex_, since they share that connection and its transactions, and run their SQL through
// Statement, whose failed steps become exceptions in Fail. Changes made of several statements run
// between BEGIN IMMEDIATE and COMMIT and are rolled back on an exception. Helpers such as
// InsertAudit, SelectForms, SelectOperators and Kept take no lock and rely on the caller's.
const char* KindName(AccountKind kind) {
    return kind == AccountKind::Services ? "services" : "cloud";
}

PayoutStatus StatusOf(const std::string& name) {
    // The column only ever holds names written here; an unknown one reads as the first state.
    return PayoutStatusFromName(name).value_or(PayoutStatus::Received);
}

/// Throws for a failed call: StorageFull when space ran out (the cap, the disk, a quota or the file-size
/// limit), std::runtime_error otherwise. `systemError` is errno as the caller caught it: SQLite keeps it
/// only for some failures.
[[noreturn]] void Fail(sqlite3* db, int rc, int systemError) {
    if (systemError == 0) systemError = sqlite3_system_errno(db);
    // Extended result codes carry the primary code in their low byte: SQLITE_IOERR_WRITE is 778,
    // and 778 & 0xff is 10, SQLITE_IOERR. An I/O or open error counts as lack of space only when
    // the system error says so, while SQLITE_FULL counts by itself.
    const int primary = rc & 0xff;
    if (primary == SQLITE_FULL ||
        ((primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN) &&
         (systemError == ENOSPC || systemError == EFBIG || systemError == EDQUOT))) {
        std::string why = systemError == EFBIG    ? "the file-size limit is reached"
                          : systemError == EDQUOT ? "the disk quota is used up"
                          : systemError == ENOSPC ? "the disk is full"
                                                  : "the data has reached its cap";
        throw StorageFull("storage: " + why);
    }
    std::string message = sqlite3_errmsg(db);
    // A type of its own lets a caller tell a file that is damaged or no database from a failure
    // that may pass.
    if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT) throw StorageDamaged("storage: " + message);
    if (primary == SQLITE_IOERR && systemError != 0)
        message += std::string(" (") + std::strerror(systemError) + ")";
    throw std::runtime_error("storage: " + message);
}
}  // namespace

// These names are what the status columns hold, and some SQL below spells them out. Changing one
// here would make stored rows unknown to PayoutStatusFromName, and StatusOf would then read them
// as received.
const char* PayoutStatusName(PayoutStatus status) {
    switch (status) {
        case PayoutStatus::Received:
            return "received";
        case PayoutStatus::Approved:
            return "approved";
        case PayoutStatus::Refused:
            return "refused";
        case PayoutStatus::Paid:
            return "paid";
    }
    // Reached only with a value outside the enumeration.
    return "received";
}

// Compares with PayoutStatusName instead of keeping a second table of names. The list has to hold
// every status: one left out could still be written but would not be recognised when read back.
std::optional<PayoutStatus> PayoutStatusFromName(std::string_view name) {
    for (PayoutStatus s :
         {PayoutStatus::Received, PayoutStatus::Approved, PayoutStatus::Refused, PayoutStatus::Paid})
        if (name == PayoutStatusName(s)) return s;
    return std::nullopt;
}

/// A prepared statement with bound values, finalized when it goes.
class SqliteStorage::Statement {
  public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        // Preparing reads the schema: a file that is not a database is found here first.
        errno = 0;
        // With -1 the text is read up to its terminating zero, and only its first statement is
        // compiled. On failure SQLite leaves stmt_ null, so nothing leaks although the destructor
        // does not run after a throw from here.
        const int rc = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
        if (rc != SQLITE_OK) Fail(db, rc, errno);
    }
    /// One of the storage's kept statements: reset for its next use when this goes, not finalized.
    Statement(sqlite3* db, sqlite3_stmt* kept) : db_(db), stmt_(kept), kept_(true) {}
    // A kept statement belongs to kept_ and is finalized with the storage. Resetting it here ends
    // its read and lets the next user start with no values bound.
    ~Statement() {
        if (kept_)
            Reset();
        else
            sqlite3_finalize(stmt_);
    }
    // A copy would finalize or reset the same statement a second time.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters count from 1. SQLITE_TRANSIENT makes SQLite copy the text at once, which is
    // needed because callers pass temporaries such as path + "/" that are gone before the
    // statement runs.
    Statement& Bind(int i, const std::string& text) {
        sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // A plain int would be ambiguous between this overload and the one for double, hence the
    // std::int64_t casts and braces at the calls.
    Statement& Bind(int i, std::int64_t v) {
        sqlite3_bind_int64(stmt_, i, v);
        return *this;
    }
    /// Steps once: true while a row is there.
    bool Step() {
        // A call that succeeds does not clear errno. Without this, Fail could blame an old ENOSPC
        // for an unrelated error.
        errno = 0;
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        Fail(db_, rc, errno);
    }
    // Steps until no row is left. A statement outside an explicit transaction commits when it
    // ends, so this also completes one whose first row was already read with Step.
    void Run() {
        while (Step()) {
        }
    }
    // The text is fetched before its length, so that the length is that of the UTF-8 form just
    // made. NULL reads as an empty string; where the difference matters, callers ask IsNull first.
    std::string Text(int col) const {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col))) : std::string();
    }
    Statement& Bind(int i, double v) {
        sqlite3_bind_double(stmt_, i, v);
        return *this;
    }
    std::int64_t Int(int col) const { return sqlite3_column_int64(stmt_, col); }
    double Real(int col) const { return sqlite3_column_double(stmt_, col); }
    // Ask this before reading the same column in another type, since SQLite leaves the type
    // undefined after a conversion.
    bool IsNull(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
    // sqlite3_reset repeats the error of the last step, which Step has already thrown, so its
    // result is ignored. Reset alone would keep the bound values; clearing them turns each one
    // into NULL.
    void Reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }

  private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    bool kept_ = false;
};

SqliteStorage::SqliteStorage(const std::string& file, std::uint64_t maxBytes, bool verify) {
    // SQLITE_OPEN_CREATE makes a missing file, and SQLITE_OPEN_NOFOLLOW refuses a path that is a
    // symbolic link.
    if (sqlite3_open_v2(
            file.c_str(), &db_,
            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_NOFOLLOW,
            nullptr) != SQLITE_OK) {
        // SQLite hands back a handle even when opening fails; it carries the message and still has
        // to be closed. The handle is null when there was no memory for it, and closing null does
        // nothing.
        std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw std::runtime_error("storage " + file + ": " + message);
    }
    try {
        SetUp(maxBytes, verify);
    } catch (...) {
        // No destructor runs for an object that was never made.
        sqlite3_close(db_);
        db_ = nullptr;
        throw;
    }
}

// Runs at every opening, so each step must be harmless on a database that already has it: tables
// and indexes are made if missing, and AddColumn skips columns that exist. The integrity check
// comes before the first change, so that a damaged file is reported and not written to. A maxBytes
// of 0 sets no cap.
void SqliteStorage::SetUp(std::uint64_t maxBytes, bool verify) {
    // Waits up to 5000 ms for a lock held by another connection before a statement fails as busy.
    sqlite3_busy_timeout(db_, 5000);
    if (verify) {
        // A healthy file gives the single row "ok"; otherwise the first problem found goes into
        // the message. The statement is finalized at the end of this block, which matters because
        // SQLite cannot switch to WAL while a read is still open.
        Statement check(db_, "PRAGMA quick_check");
        const std::string verdict = check.Step() ? check.Text(0) : "ok";
        if (verdict != "ok") throw StorageDamaged("storage: the integrity check failed: " + verdict);
    }
    // The journal mode is recorded in the file, whereas the synchronous setting below belongs to
    // the connection and has to be given at each opening.
    Exec("PRAGMA journal_mode=WAL");
    // With WAL, NORMAL loses nothing when the process is killed; only a power cut may cost the last commits.
    Exec("PRAGMA synchronous=NORMAL");
    // A closed account keeps its row, so neither its user id nor its token digest can be
    // registered again. The digest is unique across both kinds of account.
    Exec(
        "CREATE TABLE IF NOT EXISTS accounts (kind TEXT NOT NULL, user_id TEXT NOT NULL, token_digest TEXT "
        "NOT NULL UNIQUE, closed INTEGER NOT NULL DEFAULT 0, created TEXT NOT NULL DEFAULT "
        "(strftime('%Y-%m-%dT%H:%M:%SZ','now')), PRIMARY KEY (kind, user_id))");
    // The value column has no declared type, so SQLite keeps text as text and numbers as numbers,
    // just as they were bound. is_text records which accessor CloudNodes must use.
    Exec("CREATE TABLE IF NOT EXISTS cloud (path TEXT PRIMARY KEY, is_text INTEGER NOT NULL, value)");
    Exec(
        "CREATE TABLE IF NOT EXISTS forms (id INTEGER PRIMARY KEY AUTOINCREMENT, received TEXT NOT NULL "
        "DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ','now')))");
    // The position keeps the fields in the order they were sent and allows the same name twice in
    // one form.
    Exec(
        "CREATE TABLE IF NOT EXISTS form_fields (form_id INTEGER NOT NULL, position INTEGER NOT NULL, name "
        "TEXT "
        "NOT NULL, value TEXT NOT NULL, PRIMARY KEY (form_id, position))");
    // The UNIQUE pair is what lets AddEvents drop an event that is sent again. seq gives the order
    // of arrival, and the events_before column of a form refers to it.
    Exec(
        "CREATE TABLE IF NOT EXISTS events (seq INTEGER PRIMARY KEY AUTOINCREMENT, device TEXT NOT NULL, "
        "event_id TEXT NOT NULL, name TEXT NOT NULL, params TEXT NOT NULL, received TEXT NOT NULL DEFAULT "
        "(strftime('%Y-%m-%dT%H:%M:%SZ','now')), UNIQUE (device, event_id))");
    Exec(
        "CREATE TABLE IF NOT EXISTS payout_history (seq INTEGER PRIMARY KEY AUTOINCREMENT, form_id INTEGER "
        "NOT "
        "NULL, at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ','now')), session TEXT NOT NULL, "
        "from_status TEXT NOT NULL, to_status TEXT NOT NULL, note TEXT NOT NULL)");
    // Databases written before requests had owners and a status gain the columns, every old request
    // "received" and without owner.
    AddColumn("forms", "owner", "TEXT NOT NULL DEFAULT ''");
    AddColumn("forms", "client", "TEXT NOT NULL DEFAULT ''");
    AddColumn("forms", "status", "TEXT NOT NULL DEFAULT 'received'");
    AddColumn("forms", "reason", "TEXT NOT NULL DEFAULT ''");
    AddColumn("forms", "reference", "TEXT NOT NULL DEFAULT ''");
    AddColumn("forms", "events_before", "INTEGER NOT NULL DEFAULT 0");
    AddColumn("events", "owner", "TEXT NOT NULL DEFAULT ''");
    // Made after the columns above, because in an older database the owner columns do not exist
    // until AddColumn has run.
    Exec("CREATE INDEX IF NOT EXISTS forms_owner ON forms (owner)");
    Exec("CREATE INDEX IF NOT EXISTS events_owner ON events (owner, name)");
    Exec("CREATE INDEX IF NOT EXISTS payout_history_form ON payout_history (form_id)");
    AddColumn("payout_history", "by_name", "TEXT NOT NULL DEFAULT ''");
    // What the desk reads once of each request, so that the queue is found in the database; an older
    // database's requests gain the columns unread and are read at the desk's next look.
    for (const auto& c : kFactColumns) AddColumn("forms", c.name, c.declaration);
    for (const char* index : kFactIndexes) Exec(index);
    for (const char* index : kLaterFactIndexes) Exec(index);
    // Statistics a planner needs that are missing or old are gathered again; cheap when there are none to do.
    Exec("PRAGMA optimize");
    // Named operators, what people did, and every version of the remote configuration: kept on disk, as
    // they must outlive a restart.
    Exec(
        "CREATE TABLE IF NOT EXISTS operators (name TEXT PRIMARY KEY, role TEXT NOT NULL, password_hash "
        "TEXT NOT NULL, totp_secret TEXT NOT NULL DEFAULT '', totp_pending TEXT NOT NULL DEFAULT '', "
        "totp_step INTEGER NOT NULL DEFAULT 0, disabled INTEGER NOT NULL DEFAULT 0, created TEXT NOT NULL "
        "DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ','now')), created_by TEXT NOT NULL DEFAULT '')");
    Exec(
        "CREATE TABLE IF NOT EXISTS audit (id INTEGER PRIMARY KEY AUTOINCREMENT, at TEXT NOT NULL DEFAULT "
        "(strftime('%Y-%m-%dT%H:%M:%SZ','now')), who TEXT NOT NULL, client TEXT NOT NULL, action TEXT NOT "
        "NULL, target TEXT NOT NULL, detail TEXT NOT NULL)");
    Exec("CREATE INDEX IF NOT EXISTS audit_who ON audit (who, id)");
    Exec("CREATE INDEX IF NOT EXISTS audit_action ON audit (action, id)");
    Exec("CREATE INDEX IF NOT EXISTS audit_target ON audit (target, id)");
    // AUTOINCREMENT keeps a version number from being given out a second time, even if the newest
    // row were deleted.
    Exec(
        "CREATE TABLE IF NOT EXISTS config_versions (version INTEGER PRIMARY KEY AUTOINCREMENT, text TEXT "
        "NOT NULL, saved_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ','now')), saved_by TEXT NOT "
        "NULL)");
    // What several instances on one database must share. Nothing shares a SQLite file, so the one process
    // keeps it in memory, out of the data's cap and off the disk: a full disk or a database at its cap
    // must not lock the operator out of the console. A restart signs the operator out.
    Exec("PRAGMA temp_store=MEMORY");
    Exec(
        "CREATE TEMP TABLE IF NOT EXISTS console_sessions (digest TEXT PRIMARY KEY, label TEXT NOT NULL, "
        "last_used INTEGER NOT NULL, account TEXT NOT NULL DEFAULT '')");
    Exec("CREATE INDEX IF NOT EXISTS temp.console_sessions_used ON console_sessions (last_used)");
    Exec(
        "CREATE TEMP TABLE IF NOT EXISTS signin_failures (client TEXT PRIMARY KEY, failures INTEGER NOT "
        "NULL, "
        "until_ms INTEGER NOT NULL)");
    Exec("CREATE INDEX IF NOT EXISTS temp.signin_failures_until ON signin_failures (until_ms)");
    // The primary key together with the CHECK allows one row at most, so INSERT OR REPLACE in
    // KeepOperatorDigest swaps the digest instead of adding another.
    Exec(
        "CREATE TEMP TABLE IF NOT EXISTS operator_token (one INTEGER PRIMARY KEY CHECK (one = 1), digest "
        "TEXT NOT "
        "NULL)");
    // One bucket for each kind and client: the tokens left, as a fraction if need be, and the time
    // they were counted at. A client without a row has a full bucket.
    Exec(
        "CREATE TEMP TABLE IF NOT EXISTS allowances (kind TEXT NOT NULL, client TEXT NOT NULL, tokens REAL "
        "NOT "
        "NULL, at_ms INTEGER NOT NULL, PRIMARY KEY (kind, client))");
    if (maxBytes > 0) {
        // SQLite itself refuses to grow past the cap, with the same error as a full disk.
        Statement size(db_, "PRAGMA page_size");
        const std::int64_t page = size.Step() ? size.Int(0) : 4096;
        // The cap is set in whole pages, rounded down: 1 GiB with pages of 4096 bytes is 262144
        // pages. At least one is asked for, since 0 would set no limit. SQLite does not lower the
        // limit below the size the file already has, so a larger database opens but cannot grow.
        const std::string pages =
            std::to_string(std::max<std::uint64_t>(1, maxBytes / static_cast<std::uint64_t>(page)));
        Exec(("PRAGMA max_page_count = " + pages).c_str());
    }
}

void SqliteStorage::ForThisProcessOnly() {
    std::lock_guard lock(mutex_);
    // Without the file locks and the shared index another process would need, each commit is a few writes.
    Exec("PRAGMA locking_mode=EXCLUSIVE");
}

// Commits still survive the end of the process, but after a power cut the file may be damaged.
// Holding the mutex means no transaction is open, inside which SQLite would not change this
// setting.
void SqliteStorage::WithoutDiskSyncs() {
    std::lock_guard lock(mutex_);
    // The kernel writes the reused log back at its own pace.
    Exec("PRAGMA synchronous=OFF");
}

// Table, column and declaration become part of the SQL text, so they have to be constants of the
// program and not input. A NOT NULL column can be added only with a default other than NULL, which
// the existing rows then read.
void SqliteStorage::AddColumn(const char* table, const char* column, const char* declaration) {
    Statement s(db_,
                (std::string("SELECT 1 FROM pragma_table_info('") + table + "') WHERE name = ?").c_str());
    s.Bind(1, std::string(column));
    if (s.Step()) return;
    // Step gave false, so the lookup has run to its end and no longer reads when the schema
    // changes.
    Exec((std::string("ALTER TABLE ") + table + " ADD COLUMN " + column + " " + declaration).c_str());
}

// sqlite3_close refuses to close a connection that still has statements, so the kept ones go
// first.
SqliteStorage::~SqliteStorage() {
    for (auto& [sql, stmt] : kept_) sqlite3_finalize(stmt);
    sqlite3_close(db_);
}

// Compiles a statement on first use and returns the same one from then on. Since it is shared, it
// must not be in use twice at once: callers hold mutex_ and wrap it in a Statement, which resets
// it when done.
sqlite3_stmt* SqliteStorage::Kept(const char* sql) {
    if (auto it = kept_.find(sql); it != kept_.end()) return it->second;
    sqlite3_stmt* stmt = nullptr;
    // The flag tells SQLite that the statement will live long, so it does not tie up the small
    // memory pool meant for short-lived ones.
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("storage: ") + sqlite3_errmsg(db_));
    kept_.emplace(sql, stmt);
    return stmt;
}

// For SQL without values; rows it returns are dropped. COMMIT can fail here too, for instance for
// lack of space, and then throws like any other statement.
void SqliteStorage::Exec(const char* sql) {
    errno = 0;
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) Fail(db_, rc, errno);
}

// A user id already taken within its kind, or a digest already in use, breaks a constraint of the
// table and throws.
void SqliteStorage::AddAccount(AccountKind kind, const std::string& userId, const std::string& tokenDigest) {
    std::lock_guard lock(mutex_);
    Statement(db_, "INSERT INTO accounts (kind, user_id, token_digest) VALUES (?, ?, ?)")
        .Bind(1, std::string(KindName(kind)))
        .Bind(2, userId)
        .Bind(3, tokenDigest)
        .Run();
}

// A closed account looks the same as an unknown token. The kind is part of the condition, so a
// cloud token does not open a services account.
std::optional<std::string> SqliteStorage::AccountOf(AccountKind kind, const std::string& tokenDigest) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT user_id FROM accounts WHERE kind = ? AND token_digest = ? AND closed = 0");
    s.Bind(1, std::string(KindName(kind))).Bind(2, tokenDigest);
    if (!s.Step()) return std::nullopt;
    return s.Text(0);
}

// True also when the account was closed before, because SQLite counts the rows matched and not the
// values that differ; false means there is no such account.
bool SqliteStorage::CloseAccount(AccountKind kind, const std::string& userId) {
    std::lock_guard lock(mutex_);
    Statement(db_, "UPDATE accounts SET closed = 1 WHERE kind = ? AND user_id = ?")
        .Bind(1, std::string(KindName(kind)))
        .Bind(2, userId)
        .Run();
    return sqlite3_changes(db_) > 0;
}

// Keeps the tree as leaves only: no path holds a value while another path lies below it. Writing
// "users/7/gold" removes everything under it and also values stored at "users" and "users/7".
// Returns false, with the old tree restored, when the account would then hold more than
// accountLimit; a limit of 0 means none.
bool SqliteStorage::WriteCloud(const std::string& path, const CloudValue& value, const std::string& account,
                               std::uint64_t accountLimit) {
    std::lock_guard lock(mutex_);
    // IMMEDIATE takes the write lock at the start, so waiting for another writer happens here and
    // not halfway through, where turning a read into a write could fail.
    Exec("BEGIN IMMEDIATE");
    try {
        // The subtree below the node: paths from "P/" up to, not including, "P0" ('0' follows '/').
        Statement(db_, "DELETE FROM cloud WHERE path >= ? AND path < ?")
            .Bind(1, path + "/")
            .Bind(2, path + "0")
            .Run();
        // A value stored at a node above becomes the parent object.
        for (std::size_t slash = path.find('/'); slash != std::string::npos;
             slash = path.find('/', slash + 1))
            Statement(db_, "DELETE FROM cloud WHERE path = ?").Bind(1, path.substr(0, slash)).Run();
        Statement s(db_, "INSERT OR REPLACE INTO cloud (path, is_text, value) VALUES (?, ?, ?)");
        s.Bind(1, path).Bind(2, std::int64_t{value.isText ? 1 : 0});
        if (value.isText)
            s.Bind(3, value.text);
        else
            s.Bind(3, value.number);
        s.Run();
        // Measured after the write, so that replaced values no longer count and the new one does.
        // Path and value both count: "a/b" holding "xyz" is 3 + 3 = 6. Reaching the limit exactly
        // is allowed.
        if (accountLimit > 0) {
            // The account's node and its subtree; "users/ID-x" sorts between them and is another account.
            Statement used(
                db_,
                "SELECT COALESCE(SUM(length(path) + length(value)), 0) FROM cloud WHERE path = ? OR "
                "(path >= ? AND path < ?)");
            used.Bind(1, account).Bind(2, account + "/").Bind(3, account + "0");
            if (used.Step() && static_cast<std::uint64_t>(used.Int(0)) > accountLimit) {
                Exec("ROLLBACK");
                return false;
            }
        }
        Exec("COMMIT");
        return true;
    } catch (...) {
        // Called directly and its result ignored: SQLite may already have rolled back by itself,
        // for instance on a full disk, and an error from this call must not replace the exception
        // under way.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// Gives one entry for each leaf with its full path. As WriteCloud keeps no value both at a node
// and below it, a tree can be built from the list without conflicts.
std::vector<std::pair<std::string, CloudValue>> SqliteStorage::CloudNodes() {
    std::lock_guard lock(mutex_);
    std::vector<std::pair<std::string, CloudValue>> nodes;
    Statement s(db_, "SELECT path, is_text, value FROM cloud ORDER BY path");
    while (s.Step()) {
        CloudValue v;
        v.isText = s.Int(1) != 0;
        if (v.isText)
            v.text = s.Text(2);
        else
            v.number = s.Int(2);
        nodes.emplace_back(s.Text(0), std::move(v));
    }
    return nodes;
}

// events_before records the highest event number when the form came in, 0 when there was none, so
// that events can later be divided into those before the form and those after. The form and its
// fields are stored together or not at all.
std::int64_t SqliteStorage::AddForm(const std::vector<std::pair<std::string, std::string>>& fields,
                                    const std::string& owner, const std::string& client) {
    std::lock_guard lock(mutex_);
    Exec("BEGIN IMMEDIATE");
    try {
        Statement(db_,
                  "INSERT INTO forms (owner, client, events_before) VALUES (?, ?, (SELECT IFNULL(MAX(seq), "
                  "0) FROM events))")
            .Bind(1, owner)
            .Bind(2, client)
            .Run();
        // Read before the fields are inserted, since each of those inserts changes the last row
        // id.
        const std::int64_t id = sqlite3_last_insert_rowid(db_);
        for (std::size_t i = 0; i < fields.size(); ++i)
            Statement(db_, "INSERT INTO form_fields (form_id, position, name, value) VALUES (?, ?, ?, ?)")
                .Bind(1, id)
                .Bind(2, static_cast<std::int64_t>(i))
                .Bind(3, fields[i].first)
                .Bind(4, fields[i].second)
                .Run();
        Exec("COMMIT");
        return id;
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// `where` becomes part of the SQL and must be a constant from this code, with at most one
// parameter: either `value` or `id`. An id of 0 counts as not given; FormById(0) therefore leaves
// its parameter NULL, which matches no row.
std::vector<StoredForm> SqliteStorage::SelectForms(const char* where, const std::string* value,
                                                   std::int64_t id) {
    std::vector<StoredForm> forms;
    Statement s(
        db_,
        (std::string(
             "SELECT f.id, f.received, f.owner, f.client, f.status, f.reason, f.reference, f.events_before, "
             "ff.name, ff.value FROM forms f LEFT JOIN form_fields ff ON ff.form_id = f.id "
             "WHERE ") +
         where + " ORDER BY f.id, ff.position")
            .c_str());
    if (value) s.Bind(1, *value);
    if (id) s.Bind(1, id);
    while (s.Step()) {
        // The join gives one row for each field, so a form with three fields arrives as three
        // rows. A new form starts when the id changes, which works because the rows are ordered by
        // id.
        if (forms.empty() || forms.back().id != s.Int(0)) {
            StoredForm f;
            f.id = s.Int(0);
            f.received = s.Text(1);
            f.owner = s.Text(2);
            f.client = s.Text(3);
            f.status = StatusOf(s.Text(4));
            f.reason = s.Text(5);
            f.reference = s.Text(6);
            f.eventsBefore = s.Int(7);
            forms.push_back(std::move(f));
        }
        // The LEFT JOIN keeps a form that has no fields, as one row with a NULL name.
        if (!s.IsNull(8)) forms.back().fields.emplace_back(s.Text(8), s.Text(9));
    }
    return forms;
}

std::vector<StoredForm> SqliteStorage::Forms() {
    std::lock_guard lock(mutex_);
    return SelectForms("1", nullptr);
}

std::optional<StoredForm> SqliteStorage::FormById(std::int64_t id) {
    std::lock_guard lock(mutex_);
    auto forms = SelectForms("f.id = ?", nullptr, id);
    if (forms.empty()) return std::nullopt;
    return std::move(forms.front());
}

// An empty owner means that nobody owns the form, so asking for "" gives nothing instead of all
// the unowned forms.
std::vector<StoredForm> SqliteStorage::FormsOf(const std::string& owner) {
    std::lock_guard lock(mutex_);
    return SelectForms("f.owner = ? AND f.owner <> ''", &owner);
}

// Moves a request to a new status and writes the history line and audit entry in the same
// transaction, so none of them exists without the others. Returns false, with nothing written,
// when the form is missing or no longer in `from`. Whether a move from one status to another makes
// sense is not checked here.
bool SqliteStorage::ChangeStatus(std::int64_t id, PayoutStatus from, PayoutStatus to, const std::string& note,
                                 const std::string& session, const AuditEntry* audit) {
    std::lock_guard lock(mutex_);
    Exec("BEGIN IMMEDIATE");
    try {
        // The status it is moved from is part of the condition: of two operators acting at once, one wins.
        Statement update(db_, to == PayoutStatus::Paid
                                  ? "UPDATE forms SET status = ?, reference = ? WHERE id = ? AND status = ?"
                                  : "UPDATE forms SET status = ?, reason = ? WHERE id = ? AND status = ?");
        // The note goes into the reference of a paid request and into the reason of others.
        // Approving empties the reason, but the note is still kept in the history.
        update.Bind(1, std::string(PayoutStatusName(to)))
            .Bind(2, to == PayoutStatus::Approved ? std::string() : note)
            .Bind(3, id)
            .Bind(4, std::string(PayoutStatusName(from)))
            .Run();
        if (sqlite3_changes(db_) == 0) {
            Exec("ROLLBACK");
            return false;
        }
        Statement(
            db_,
            "INSERT INTO payout_history (form_id, session, from_status, to_status, note, by_name) VALUES "
            "(?, ?, ?, ?, ?, ?)")
            .Bind(1, id)
            .Bind(2, session)
            .Bind(3, std::string(PayoutStatusName(from)))
            .Bind(4, std::string(PayoutStatusName(to)))
            .Bind(5, note)
            .Bind(6, audit ? audit->who : std::string())
            .Run();
        if (audit) InsertAudit(*audit);
        Exec("COMMIT");
        return true;
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

std::vector<PayoutChange> SqliteStorage::History(std::int64_t id) {
    std::lock_guard lock(mutex_);
    std::vector<PayoutChange> changes;
    Statement s(
        db_,
        "SELECT at, session, by_name, from_status, to_status, note FROM payout_history WHERE form_id = ? "
        "ORDER BY seq");
    s.Bind(1, id);
    while (s.Step())
        changes.push_back(
            {s.Text(0), s.Text(1), s.Text(2), StatusOf(s.Text(3)), StatusOf(s.Text(4)), s.Text(5)});
    return changes;
}

// Returns how many events were new: of five sent with two already stored, it gives 3. If a
// statement fails, none of the batch is kept.
std::size_t SqliteStorage::AddEvents(const std::vector<StoredEvent>& events) {
    std::lock_guard lock(mutex_);
    // A batch arrives every second or so of play: its statements are parsed once, not for every batch.
    Statement(db_, Kept("BEGIN IMMEDIATE")).Run();
    try {
        std::size_t added = 0;
        Statement s(db_, Kept("INSERT OR IGNORE INTO events (device, event_id, name, params, owner) VALUES "
                              "(?, ?, ?, ?, ?)"));
        for (const auto& e : events) {
            // A statement that has run must be reset before new values can be bound to it.
            s.Reset();
            s.Bind(1, e.device).Bind(2, e.id).Bind(3, e.name).Bind(4, e.params).Bind(5, e.owner).Run();
            // An insert ignored as a duplicate counts as 0 changes.
            added += static_cast<std::size_t>(sqlite3_changes(db_));
        }
        Statement(db_, Kept("COMMIT")).Run();
        return added;
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

std::vector<StoredEvent> SqliteStorage::Events() {
    std::lock_guard lock(mutex_);
    std::vector<StoredEvent> events;
    Statement s(db_, "SELECT device, event_id, name, params, owner, received, seq FROM events ORDER BY seq");
    while (s.Step())
        events.push_back({s.Text(0), s.Text(1), s.Text(2), s.Text(3), s.Text(4), s.Text(5), s.Int(6)});
    return events;
}

// Adds up one JSON parameter over an owner's events of that name, numbered above `after` and up to
// and including `upTo`. An event whose parameter is missing or not a number counts as `otherwise`:
// with 2.5, a missing one and a text, and `otherwise` 1, the sum is 4.5.
double SqliteStorage::SumOfEvents(const std::string& owner, const std::string& name, const std::string& param,
                                  std::int64_t after, std::optional<std::int64_t> upTo, double otherwise) {
    std::lock_guard lock(mutex_);
    // Summed where they are: a player's seconds of play are one event each.
    Statement s(
        db_,
        "SELECT TOTAL(CASE WHEN json_type(params, ?1) IN ('integer', 'real') THEN json_extract(params, ?1) "
        "ELSE ?2 END) FROM events WHERE owner = ?3 AND owner <> '' AND name = ?4 AND seq > ?5 AND seq <= ?6");
    // The quotes make the name a single key: a.b is looked up as "a.b" and not as b inside a.
    s.Bind(1, "$.\"" + param + "\"")
        .Bind(2, otherwise)
        .Bind(3, owner)
        .Bind(4, name)
        .Bind(5, after)
        .Bind(6, upTo.value_or(std::numeric_limits<std::int64_t>::max()));
    // TOTAL gives exactly one row, holding 0.0 when no event matches, so the result of the step
    // needs no check.
    s.Step();
    return s.Real(0);
}

std::map<std::string, std::int64_t> SqliteStorage::EventCounts() {
    std::lock_guard lock(mutex_);
    std::map<std::string, std::int64_t> counts;
    Statement s(db_, "SELECT name, COUNT(*) FROM events GROUP BY name");
    while (s.Step()) counts[s.Text(0)] = s.Int(1);
    return counts;
}

// Clears out idle sessions, then makes room, then adds the new one. With `most` 5, OFFSET 4 spares
// the four used last, and the new session is the fifth. LIMIT -1 means no limit and is there
// because SQLite takes OFFSET only after LIMIT. With `most` 0 the new session is still opened,
// alone.
void SqliteStorage::OpenConsoleSession(const std::string& digest, const std::string& label, std::int64_t now,
                                       std::int64_t idleMs, std::size_t most, const std::string& account) {
    std::lock_guard lock(mutex_);
    Exec("BEGIN IMMEDIATE");
    try {
        Statement(db_, "DELETE FROM console_sessions WHERE last_used <= ?").Bind(1, now - idleMs).Run();
        Statement(
            db_,
            "DELETE FROM console_sessions WHERE digest IN (SELECT digest FROM console_sessions ORDER BY "
            "last_used DESC, digest LIMIT -1 OFFSET ?)")
            .Bind(1, static_cast<std::int64_t>(most > 0 ? most - 1 : 0))
            .Run();
        Statement(db_,
                  "INSERT OR REPLACE INTO console_sessions (digest, label, last_used, account) VALUES (?, ?, "
                  "?, ?)")
            .Bind(1, digest)
            .Bind(2, label)
            .Bind(3, now)
            .Bind(4, account)
            .Run();
        Exec("COMMIT");
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// Checks and renews the session in one statement. With idleMs 600000 and now 1000000, it must have
// been used after 400000; an unknown digest and an idle session both give nothing. max() keeps
// last_used from going back when a call with an earlier time gets here later.
std::optional<std::string> SqliteStorage::UseConsoleSession(const std::string& digest, std::int64_t now,
                                                            std::int64_t idleMs, std::string* account) {
    std::lock_guard lock(mutex_);
    Statement s(
        db_,
        "UPDATE console_sessions SET last_used = max(last_used, ?1) WHERE digest = ?2 AND last_used > "
        "?3 RETURNING label, account");
    s.Bind(1, now).Bind(2, digest).Bind(3, now - idleMs);
    if (!s.Step()) return std::nullopt;
    std::string label = s.Text(0);
    if (account) *account = s.Text(1);
    // Lets the statement finish, and so commit. The texts are copied first because stepping on
    // invalidates them.
    s.Run();
    return label;
}

void SqliteStorage::CloseConsoleSession(const std::string& digest) {
    std::lock_guard lock(mutex_);
    Statement(db_, "DELETE FROM console_sessions WHERE digest = ?").Bind(1, digest).Run();
}

// Returns 0 when the client may try now, else the milliseconds left to wait. Each permitted try is
// counted as a failure in advance, and SignInSucceeded removes the count. With a first wait of
// 1000 and a longest of 60000, successive tries set waits of 1000, 2000, 4000 and so on up to
// 60000. The shift stops at 15, so the value cannot grow without bound.
std::int64_t SqliteStorage::StartSignIn(const std::string& client, std::int64_t now,
                                        const SignInBackoff& backoff) {
    std::lock_guard lock(mutex_);
    Exec("BEGIN IMMEDIATE");
    try {
        // The old row's count is what the wait doubles from: the n-th failure waits first * 2^(n-1).
        Statement s(
            db_,
            "INSERT INTO signin_failures (client, failures, until_ms) VALUES (?1, 1, ?2 + min(?3, ?4)) "
            "ON CONFLICT (client) DO UPDATE SET failures = min(failures + 1, 16), until_ms = ?2 + "
            "min(?3 << min(failures, 15), ?4) WHERE until_ms <= ?2 RETURNING failures");
        s.Bind(1, client).Bind(2, now).Bind(3, backoff.firstWaitMs).Bind(4, backoff.longestWaitMs);
        std::int64_t wait = 0;
        if (s.Step()) {
            // The count is 1 only for a row just inserted, because an update makes it at least 2.
            const bool fresh = s.Int(0) == 1;
            s.Run();
            // Only a new row makes the table larger, so it is trimmed only then, starting with the
            // waits that end first. max() matters: below the bound the difference is negative, and
            // SQLite reads a negative LIMIT as no limit, which would empty the table.
            if (fresh)
                Statement(
                    db_,
                    "DELETE FROM signin_failures WHERE client IN (SELECT client FROM signin_failures "
                    "ORDER BY until_ms, client LIMIT max((SELECT COUNT(*) FROM signin_failures) - ?, 0))")
                    .Bind(1, static_cast<std::int64_t>(backoff.clients))
                    .Run();
        } else {
            // No row came back because the wait is still running, and this refused try did not
            // extend it. Until 5000 at time 4200 gives 800. The result is at least 1, as 0 would
            // mean permitted.
            Statement left(db_, "SELECT until_ms FROM signin_failures WHERE client = ?");
            left.Bind(1, client);
            wait = left.Step() ? std::max<std::int64_t>(1, left.Int(0) - now) : 1;
        }
        Exec("COMMIT");
        return wait;
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// Forgets the count, so the client's next failure starts again from the first wait.
void SqliteStorage::SignInSucceeded(const std::string& client) {
    std::lock_guard lock(mutex_);
    Statement(db_, "DELETE FROM signin_failures WHERE client = ?").Bind(1, client).Run();
}

std::optional<std::string> SqliteStorage::OperatorDigest() {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT digest FROM operator_token WHERE one = 1");
    if (!s.Step()) return std::nullopt;
    return s.Text(0);
}

// Returns the digest that counts from now on: the one held, unless there was none or `replace`
// asks for the new one. Replacing a digest with the same one changes nothing and leaves the
// console sessions open.
std::string SqliteStorage::KeepOperatorDigest(const std::string& digest, bool replace) {
    std::lock_guard lock(mutex_);
    Exec("BEGIN IMMEDIATE");
    try {
        Statement held(db_, "SELECT digest FROM operator_token WHERE one = 1");
        std::optional<std::string> before;
        if (held.Step()) before = held.Text(0);
        // Ends the read before the same table is written; the digest has already been copied.
        held.Reset();
        std::string kept = before.value_or(digest);
        if (!before || (replace && *before != digest)) {
            Statement(db_, "INSERT OR REPLACE INTO operator_token (one, digest) VALUES (1, ?)")
                .Bind(1, digest)
                .Run();
            // Sessions opened with the old token go with it.
            if (before) Exec("DELETE FROM console_sessions");
            kept = digest;
        }
        Exec("COMMIT");
        return kept;
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// Takes `cost` from a bucket that refills by perMs up to its capacity; returns nothing when it was
// taken, else the tokens there are. With capacity 10, perMs 0.01 and 2 tokens, 300 ms later there
// are 5: a cost of 4 leaves 1, a cost of 6 is refused. A cost above the capacity passes with a
// full bucket and leaves it below zero, so 15 leaves -5. A clock that goes back adds nothing.
std::optional<double> SqliteStorage::Spend(const std::string& kind, const std::string& client,
                                           const Allowance& allowance, double cost, std::int64_t now) {
    std::lock_guard lock(mutex_);
    // One statement decides and takes, as on a database that several instances share.
    Statement s(db_,
                Kept("INSERT INTO allowances (kind, client, tokens, at_ms) VALUES (?1, ?2, ?3 - ?5, ?6) "
                     "ON CONFLICT (kind, client) DO UPDATE SET tokens = min(?3, tokens + max(?6 - at_ms, "
                     "0) * ?4) - ?5, at_ms = max(at_ms, ?6) WHERE min(?3, tokens + max(?6 - at_ms, 0) * "
                     "?4) >= min(?3, ?5) RETURNING tokens"));
    s.Bind(1, kind)
        .Bind(2, client)
        .Bind(3, allowance.capacity)
        .Bind(4, allowance.perMs)
        .Bind(5, cost)
        .Bind(6, now);
    if (s.Step()) {
        s.Run();
        return std::nullopt;
    }
    // The refused update changed nothing, so the refill is worked out again, just to report it.
    Statement left(db_,
                   Kept("SELECT min(?3, tokens + max(?4 - at_ms, 0) * ?5) FROM allowances WHERE kind = ?1 "
                        "AND client = ?2"));
    left.Bind(1, kind).Bind(2, client).Bind(3, allowance.capacity).Bind(4, now).Bind(5, allowance.perMs);
    return left.Step() ? left.Real(0) : 0.0;
}

// A full bucket and a missing row mean the same to Spend, so dropping these changes nothing for
// the client. With capacity 10, perMs 0.01 and 4 tokens, a row can go after 600 ms. Each kind is
// cleared separately because the allowance passed in applies to that kind.
void SqliteStorage::ForgetFullBuckets(const std::string& kind, const Allowance& allowance, std::int64_t now) {
    std::lock_guard lock(mutex_);
    Statement(db_, "DELETE FROM allowances WHERE kind = ? AND tokens + max(? - at_ms, 0) * ? >= ?")
        .Bind(1, kind)
        .Bind(2, now)
        .Bind(3, allowance.perMs)
        .Bind(4, allowance.capacity)
        .Run();
}

// Opens no transaction, so the entry becomes part of the caller's and disappears with it on a
// rollback. The table itself supplies the id and the time.
void SqliteStorage::InsertAudit(const AuditEntry& e) {
    Statement(db_, "INSERT INTO audit (who, client, action, target, detail) VALUES (?, ?, ?, ?, ?)")
        .Bind(1, e.who)
        .Bind(2, e.client)
        .Bind(3, e.action)
        .Bind(4, e.target)
        .Bind(5, e.detail)
        .Run();
}

namespace {
// SelectOperators fills its result by position, so this order has to match both its column numbers
// and the fields of OperatorAccount.
constexpr const char* kOperatorColumns =
    "name, role, password_hash, totp_secret, totp_pending, totp_step, disabled, created, created_by";
}  // namespace

// Returns false when the name is taken, leaving the existing operator as it was and writing no
// audit entry.
bool SqliteStorage::AddOperator(const OperatorAccount& a, const AuditEntry& audit) {
    std::lock_guard lock(mutex_);
    Exec("BEGIN IMMEDIATE");
    try {
        Statement(db_,
                  "INSERT OR IGNORE INTO operators (name, role, password_hash, totp_secret, totp_pending, "
                  "disabled, created_by) VALUES (?, ?, ?, ?, ?, ?, ?)")
            .Bind(1, a.name)
            .Bind(2, a.role)
            .Bind(3, a.passwordHash)
            .Bind(4, a.totpSecret)
            .Bind(5, a.totpPending)
            .Bind(6, std::int64_t{a.disabled ? 1 : 0})
            .Bind(7, a.createdBy)
            .Run();
        if (sqlite3_changes(db_) == 0) {
            Exec("ROLLBACK");
            return false;
        }
        InsertAudit(audit);
        Exec("COMMIT");
        return true;
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// Without a name it gives every operator, in order of name.
std::vector<OperatorAccount> SqliteStorage::SelectOperators(const std::string* name) {
    std::vector<OperatorAccount> all;
    Statement s(db_, (std::string("SELECT ") + kOperatorColumns + " FROM operators" +
                      (name ? " WHERE name = ?" : "") + " ORDER BY name")
                         .c_str());
    if (name) s.Bind(1, *name);
    while (s.Step())
        all.push_back({s.Text(0), s.Text(1), s.Text(2), s.Text(3), s.Text(4), s.Int(5), s.Int(6) != 0,
                       s.Text(7), s.Text(8)});
    return all;
}

std::optional<OperatorAccount> SqliteStorage::OperatorByName(const std::string& name) {
    std::lock_guard lock(mutex_);
    auto found = SelectOperators(&name);
    if (found.empty()) return std::nullopt;
    return std::move(found.front());
}

std::vector<OperatorAccount> SqliteStorage::Operators() {
    std::lock_guard lock(mutex_);
    return SelectOperators(nullptr);
}

// Finds the row by name, so an operator cannot be renamed this way. totp_step is left out on
// purpose of the update's columns: writing back an account read earlier cannot turn it back.
// Ending the sessions and the audit entry take effect with the update or not at all.
bool SqliteStorage::UpdateOperator(const OperatorAccount& a, bool endSessions, const AuditEntry* audit) {
    std::lock_guard lock(mutex_);
    Exec("BEGIN IMMEDIATE");
    try {
        Statement(db_,
                  "UPDATE operators SET role = ?, password_hash = ?, totp_secret = ?, totp_pending = ?, "
                  "disabled = ? WHERE name = ?")
            .Bind(1, a.role)
            .Bind(2, a.passwordHash)
            .Bind(3, a.totpSecret)
            .Bind(4, a.totpPending)
            .Bind(5, std::int64_t{a.disabled ? 1 : 0})
            .Bind(6, a.name)
            .Run();
        if (sqlite3_changes(db_) == 0) {
            Exec("ROLLBACK");
            return false;
        }
        if (endSessions)
            Statement(db_, "DELETE FROM console_sessions WHERE account = ?").Bind(1, a.name).Run();
        if (audit) InsertAudit(*audit);
        Exec("COMMIT");
        return true;
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// Accepts a step only when it is later than the last one taken, tested and stored in one
// statement. After step 100, another 100 gives false, 101 gives true, and a second 101 gives
// false. An unknown name gives false as well.
bool SqliteStorage::TakeTotpStep(const std::string& name, std::int64_t step) {
    std::lock_guard lock(mutex_);
    Statement(db_, "UPDATE operators SET totp_step = ? WHERE name = ? AND totp_step < ?")
        .Bind(1, step)
        .Bind(2, name)
        .Bind(3, step)
        .Run();
    return sqlite3_changes(db_) > 0;
}

void SqliteStorage::Audit(const AuditEntry& entry) {
    std::lock_guard lock(mutex_);
    InsertAudit(entry);
}

std::pair<std::vector<AuditEntry>, std::int64_t> SqliteStorage::AuditLog(const AuditQuery& q) {
    std::lock_guard lock(mutex_);
    // Each condition is switched off by its own empty value, so the statement's text never depends on input.
    const char* where =
        " FROM audit WHERE (?1 = '' OR who = ?1) AND (?2 = '' OR action = ?2) AND (?3 = '' OR target = ?3) "
        "AND (?4 = '' OR at >= ?4) AND (?5 = '' OR at < ?5)";
    // `to` is a day and is meant to be included: hours run from T00 to T23, so every time of that
    // day sorts before the day followed by T99.
    const std::string to = q.to.empty() ? "" : q.to + "T99";
    // The count and the page share parameters 1 to 5, so both see the same conditions; the limit
    // and offset of the page follow as 6 and 7.
    auto bind = [&](Statement& s) {
        s.Bind(1, q.who).Bind(2, q.action).Bind(3, q.target).Bind(4, q.from).Bind(5, to);
    };
    Statement count(db_, (std::string("SELECT COUNT(*)") + where).c_str());
    bind(count);
    const std::int64_t total = count.Step() ? count.Int(0) : 0;
    Statement s(db_, (std::string("SELECT id, at, who, client, action, target, detail") + where +
                      " ORDER BY id DESC LIMIT ?6 OFFSET ?7")
                         .c_str());
    bind(s);
    s.Bind(6, static_cast<std::int64_t>(q.limit)).Bind(7, static_cast<std::int64_t>(q.offset));
    std::vector<AuditEntry> entries;
    while (s.Step())
        entries.push_back({s.Int(0), s.Text(1), s.Text(2), s.Text(3), s.Text(4), s.Text(5), s.Text(6)});
    return {std::move(entries), total};
}

std::int64_t SqliteStorage::AddConfigVersion(const std::string& text, const std::string& by,
                                             const AuditEntry* audit) {
    std::lock_guard lock(mutex_);
    Exec("BEGIN IMMEDIATE");
    try {
        Statement(db_, "INSERT INTO config_versions (text, saved_by) VALUES (?, ?)")
            .Bind(1, text)
            .Bind(2, by)
            .Run();
        // Read before the audit entry is inserted, which would change the last row id.
        const std::int64_t version = sqlite3_last_insert_rowid(db_);
        if (audit) {
            AuditEntry e = *audit;
            // The caller cannot know the number in advance, so an entry without a target gets the
            // new version as its target.
            if (e.target.empty()) e.target = std::to_string(version);
            InsertAudit(e);
        }
        Exec("COMMIT");
        return version;
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// Lists the newest first and leaves the text empty, giving just its length; ConfigVersionOf
// fetches the text of one version. The second value counts all versions, not those of the page.
std::pair<std::vector<ConfigVersion>, std::int64_t> SqliteStorage::ConfigVersions(std::size_t offset,
                                                                                  std::size_t limit) {
    std::lock_guard lock(mutex_);
    Statement count(db_, "SELECT COUNT(*) FROM config_versions");
    const std::int64_t total = count.Step() ? count.Int(0) : 0;
    Statement s(db_,
                "SELECT version, length(text), saved_at, saved_by FROM config_versions ORDER BY version DESC "
                "LIMIT ? OFFSET ?");
    s.Bind(1, static_cast<std::int64_t>(limit)).Bind(2, static_cast<std::int64_t>(offset));
    std::vector<ConfigVersion> versions;
    while (s.Step()) versions.push_back({s.Int(0), "", s.Text(2), s.Text(3), s.Int(1)});
    return {std::move(versions), total};
}

std::optional<ConfigVersion> SqliteStorage::ConfigVersionOf(std::int64_t version) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT version, text, saved_at, saved_by FROM config_versions WHERE version = ?");
    s.Bind(1, version);
    if (!s.Step()) return std::nullopt;
    const std::string text = s.Text(1);
    return ConfigVersion{s.Int(0), text, s.Text(2), s.Text(3), static_cast<std::int64_t>(text.size())};
}

// Stores what was read from a form and marks it fresh, which takes it off the list of
// FormsNeedingFacts.
void SqliteStorage::SetFormFacts(std::int64_t id, const FormFacts& f) {
    std::lock_guard lock(mutex_);
    Statement s(
        db_,
        "UPDATE forms SET facts_fresh = 1, email = ?, email_key = ?, payment_system = ?, account = ?, "
        "account_key = ?, account_rev = ?, device = ?, report_address = ?, asked = ?, asked_sort = ?, "
        "units = ?, asked_text = ?, currencies = ?, covered = ?, signs = ?, signs_text = ? WHERE id = ?");
    s.Bind(1, f.email)
        .Bind(2, f.emailKey)
        .Bind(3, f.paymentSystem)
        .Bind(4, f.account)
        .Bind(5, f.accountKey)
        .Bind(6, Reversed(f.accountKey))
        .Bind(7, f.device)
        .Bind(8, f.address);
    // A parameter left unbound is stored as NULL. An unknown amount is thus NULL in asked but -1
    // in asked_sort, which places it below an amount of 0.
    if (f.asked) s.Bind(9, *f.asked);
    s.Bind(10, f.asked.value_or(-1));
    if (f.units) s.Bind(11, *f.units);
    s.Bind(12, f.askedText)
        .Bind(13, f.currencies)
        .Bind(14, std::int64_t{f.covered ? (*f.covered ? 1 : 0) : -1})
        .Bind(15, f.signs)
        .Bind(16, f.signsText)
        .Bind(17, id)
        .Run();
}

// Gives the oldest forms first, at most `limit` of them. A form stays on this list until
// SetFormFacts has stored its facts.
std::vector<std::int64_t> SqliteStorage::FormsNeedingFacts(std::size_t limit) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT id FROM forms WHERE facts_fresh = 0 ORDER BY id LIMIT ?");
    s.Bind(1, static_cast<std::int64_t>(limit));
    std::vector<std::int64_t> ids;
    while (s.Step()) ids.push_back(s.Int(0));
    return ids;
}

// Sends an owner's open requests back to FormsNeedingFacts; refused and paid ones keep the facts
// they have. Forms already stale are skipped, so repeated calls do not rewrite them.
void SqliteStorage::MarkFactsStale(const std::string& owner) {
    std::lock_guard lock(mutex_);
    Statement(db_,
              Kept("UPDATE forms SET facts_fresh = 0 WHERE owner = ? AND owner <> '' AND facts_fresh = 1 AND "
                   "status IN ('received', 'approved')"))
        .Bind(1, owner)
        .Run();
}

// The column name becomes part of the SQL, so it comes from SharedKeyColumn and not from `key`
// itself; a key it does not know throws before the database is asked.
std::vector<std::int64_t> SqliteStorage::FormsSharing(const std::string& key, const std::string& value,
                                                      std::int64_t except) {
    const char* column = SharedKeyColumn(key);
    if (!column) throw std::logic_error("storage: no such key of a form: " + key);
    std::lock_guard lock(mutex_);
    Statement s(
        db_, (std::string("SELECT id FROM forms WHERE ") + column + " = ? AND id <> ? ORDER BY id").c_str());
    s.Bind(1, value).Bind(2, except);
    std::vector<std::int64_t> ids;
    while (s.Step()) ids.push_back(s.Int(0));
    return ids;
}

// units stays unset when the column is NULL, so that unknown can be told from 0.
std::vector<OwnerForm> SqliteStorage::OwnerForms(const std::string& owner) {
    std::lock_guard lock(mutex_);
    Statement s(db_,
                "SELECT id, events_before, units FROM forms WHERE owner = ? AND owner <> '' ORDER BY id");
    s.Bind(1, owner);
    std::vector<OwnerForm> forms;
    while (s.Step()) {
        OwnerForm f{s.Int(0), s.Int(1), std::nullopt};
        if (!s.IsNull(2)) f.units = s.Real(2);
        forms.push_back(f);
    }
    return forms;
}

// BuildFormQuery supplies the condition, the order and the values to bind. Count and page run
// under one lock, so no other call on this storage can change the forms between them.
std::pair<std::vector<QueueRow>, std::int64_t> SqliteStorage::QueryForms(const FormQuery& q) {
    const FormQuerySql sql = BuildFormQuery(q, false);
    auto bind = [&](Statement& s) {
        int i = 0;
        for (const auto& v : sql.params) {
            ++i;
            if (const auto* t = std::get_if<std::string>(&v))
                s.Bind(i, *t);
            else if (const auto* d = std::get_if<double>(&v))
                s.Bind(i, *d);
            else
                s.Bind(i, std::get<std::int64_t>(v));
        }
        // The number of values bound tells where the next parameter goes: after three, the limit
        // is 4 and the offset 5.
        return i;
    };
    std::lock_guard lock(mutex_);
    Statement count(db_, ("SELECT COUNT(*) FROM forms WHERE " + sql.where).c_str());
    bind(count);
    const std::int64_t total = count.Step() ? count.Int(0) : 0;
    Statement s(db_, (std::string("SELECT ") + kQueueColumns + " FROM forms WHERE " + sql.where +
                      " ORDER BY " + sql.order + " LIMIT ? OFFSET ?")
                         .c_str());
    const int n = bind(s);
    s.Bind(n + 1, static_cast<std::int64_t>(q.limit)).Bind(n + 2, static_cast<std::int64_t>(q.offset));
    std::vector<QueueRow> rows;
    while (s.Step()) {
        // The column numbers below follow the order of kQueueColumns, so the two have to change
        // together.
        QueueRow r;
        r.id = s.Int(0);
        r.received = s.Text(1);
        r.email = s.Text(2);
        r.paymentSystem = s.Text(3);
        r.account = s.Text(4);
        r.status = StatusOf(s.Text(5));
        r.owned = s.Int(6) != 0;
        if (!s.IsNull(7)) r.asked = s.Real(7);
        r.askedText = s.Text(8);
        r.currencies = s.Text(9);
        // SetFormFacts stores -1 for not known, which leaves the value unset here; 1 is true and 0
        // is false.
        if (s.Int(10) >= 0) r.covered = s.Int(10) == 1;
        r.signs = s.Int(11);
        r.signsText = s.Text(12);
        r.reason = s.Text(13);
        r.reference = s.Text(14);
        rows.push_back(std::move(r));
    }
    return {std::move(rows), total};
}

// Refreshes the statistics by which SQLite chooses its indexes for the forms table; the rows
// themselves do not change.
void SqliteStorage::AnalyzeForms() {
    std::lock_guard lock(mutex_);
    Exec("ANALYZE forms");
}

}  // namespace gorlanth::server
