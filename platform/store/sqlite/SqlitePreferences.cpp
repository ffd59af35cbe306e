// SPDX-License-Identifier: MIT
#include "platform/store/sqlite/SqlitePreferences.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <limits>

#include "platform/store/PrefValueAccess.h"
#include "platform/store/PreferencesError.h"
#include "platform/store/ProfileFolder.h"
#include "platform/util/PrivateFile.h"

namespace gorlanth {

namespace {

// Marks the file as a Gorlanth profile (SQLite's header field for this purpose) and numbers its layout.
constexpr std::int32_t kApplicationId = 0x476c6e68;  // "Glnh"
constexpr int kLayoutVersion = 1;

// The `type` column.
constexpr int kTypeInt = 0;
constexpr int kTypeFloat = 1;
constexpr int kTypeString = 2;

// The file is not a usable profile (not a database, someone else's, damaged): it will be moved aside.
struct BadProfile {
    std::string reason;
};

using Rows = std::vector<std::vector<std::string>>;

// Through the real folder, as SQLite would spell it.
std::filesystem::path FullPath(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(folder, ec);
    if (ec) return folder;
    std::filesystem::path real = std::filesystem::weakly_canonical(full, ec);
    return ec ? full.lexically_normal() : real;
}

void CheckFolderLength(const std::filesystem::path& folder) {
    const std::string full = FullPath(folder).string();
    const std::size_t limit = SqlitePreferences::MaxFolderPathBytes();
    if (full.size() > limit) {
        throw PreferencesError("the profile folder path is too long: " + full + " has " +
                               std::to_string(full.size()) +
                               " bytes, and SQLite can keep a profile only in a folder of at most " +
                               std::to_string(limit) + " bytes (use a shorter --profile DIR)");
    }
}

// The length is checked before anything is made: a folder SQLite cannot use must not be left behind.
std::filesystem::path MadeFolder(std::filesystem::path folder) {
    CheckFolderLength(folder);
    CreateProfileFolder(folder);
    return folder;
}

bool Exists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found;
}

std::filesystem::path WithSuffix(const std::filesystem::path& path, const char* suffix) {
    return std::filesystem::path(path.string() + suffix);
}

// Makes the file with mode 0600 when missing and narrows the mode of an existing one; SQLite gives the
// -wal and -shm files it makes the mode and owner of the database file.
void PrepareFile(const std::filesystem::path& file) {
    const PrivateFile f = OpenPrivateFile(file, IfMissing::Create);
    if (f.fd < 0) throw PreferencesError("cannot use profile file " + file.string() + ": " + f.problem);
    // Closed before SQLite opens the file: closing any descriptor of a file drops this process's fcntl locks
    // on it, SQLite's included.
    ::close(f.fd);
}

bool NoSpace(int rc, int systemError) {
    const int primary = rc & 0xff;
    return primary == SQLITE_FULL ||
           ((primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN) &&
            (systemError == ENOSPC || systemError == EFBIG || systemError == EDQUOT));
}

std::string NoSpaceText(int systemError) {
    if (systemError == EFBIG)
        return std::string("the file-size limit is reached (") + std::strerror(EFBIG) + ")";
    if (systemError == EDQUOT)
        return std::string("the disk quota is used up (") + std::strerror(EDQUOT) + ")";
    return std::string("the disk is full (") +
           (systemError == ENOSPC ? std::strerror(ENOSPC) : "database or disk is full") + ")";
}

std::string Timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

std::string Join(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& p : parts) {
        if (!out.empty()) out += ", ";
        out += p;
    }
    return out;
}

}  // namespace

SqlitePreferences::SqlitePreferences(std::filesystem::path folder, Clock clock)
    : folder_(MadeFolder(std::move(folder))),
      file_(folder_ / "prefs.db"),
      clock_(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })),
      lock_(folder_, report_.warnings) {
    // Again on the real path, now that it exists: a link on the way may have made it longer.
    CheckFolderLength(folder_);
    sqliteFile_ = FullPath(folder_) / "prefs.db";
    try {
        Open();
    } catch (...) {
        Close(false);
        throw;
    }
    lastWriteBack_ = clock_();
}

SqlitePreferences::~SqlitePreferences() {
    try {
        if (db_ && HasPendingChanges()) WriteBack(clock_());
    } catch (...) {
        // A clock that throws; the close below still runs.
    }
    Close(true);
}

// ---- Opening ---------------------------------------------------------------------------------------------

std::size_t SqlitePreferences::MaxFolderPathBytes() {
    const sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    const std::size_t limit = vfs ? static_cast<std::size_t>(vfs->mxPathname) : 512;
    // SQLite needs room for the longest name it derives from a database's, and the profile holds two: its
    // own "prefs.db" and the embedded services server's "services/services.db".
    return limit - std::strlen("/services/services.db-journal");
}

void SqlitePreferences::Open() {
    bool blank = false;
    try {
        PrepareFile(file_);
        CheckCompanionFiles();
        Connect();
        blank = Validate();
        if (!blank) Load();
    } catch (const BadProfile& bad) {
        Close(false);
        entries_.clear();
        report_.movedTo = MoveAside();
        report_.recovered = true;
        report_.message = "profile file " + file_.string() + " " + bad.reason + "; moved it to " +
                          report_.movedTo.string() + " and started a fresh profile";
        PrepareFile(file_);
        Connect();
        blank = true;
    }
    // Before setting up a blank file, so its first transaction already goes to the -wal.
    const Rows mode = Query("PRAGMA journal_mode=WAL", false);
    if (mode.empty() || mode[0].empty() || mode[0][0] != "wal") {
        throw PreferencesError("cannot open profile file " + file_.string() +
                               ": the file system does not support SQLite's WAL mode");
    }
    if (blank) SetUp();
    report_.created = blank;
    Query("PRAGMA synchronous=NORMAL", false);
    Prepare();
}

void SqlitePreferences::CheckCompanionFiles() const {
    // Narrowed here, before SQLite opens them; the ones SQLite makes copy the database file's mode.
    for (const char* suffix : {"-wal", "-shm"}) {
        const auto path = WithSuffix(file_, suffix);
        const PrivateFile f = OpenPrivateFile(path, IfMissing::Skip);
        if (f.fd >= 0) ::close(f.fd);
        if (!f.problem.empty())
            throw PreferencesError("cannot use profile file " + path.string() + ": " + f.problem);
    }
}

void SqlitePreferences::Connect() {
    errno = 0;
    const int rc =
        sqlite3_open_v2(sqliteFile_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (rc != SQLITE_OK) {
        lastErrno_ = errno;
        std::string message = Cause(rc);
        Close(false);
        throw PreferencesError("cannot open profile file " + file_.string() + ": " + message);
    }
}

int SqlitePreferences::Step(sqlite3_stmt* st) const {
    errno = 0;
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) lastErrno_ = errno;
    return rc;
}

int SqlitePreferences::SystemError() const {
    // SQLite keeps the system's error only for some failures (a failed write of the -wal at commit leaves
    // it in errno alone) and never forgets an old one, so errno as each call site caught it comes first.
    if (lastErrno_ != 0) return lastErrno_;
    return db_ ? sqlite3_system_errno(db_) : 0;
}

std::string SqlitePreferences::Cause(int rc) const {
    if (!db_) return sqlite3_errstr(rc);
    const int primary = rc & 0xff;
    const int systemError = SystemError();
    if (NoSpace(rc, systemError)) return NoSpaceText(systemError);
    std::string message = sqlite3_errmsg(db_);
    // "disk I/O error" alone does not say what to mend.
    if ((primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN) && systemError != 0)
        message += std::string(" (") + std::strerror(systemError) + ")";
    return message;
}

void SqlitePreferences::Fail(int rc, bool classify) const {
    const int primary = rc & 0xff;
    if (classify && primary == SQLITE_NOTADB) throw BadProfile{"is not a SQLite database"};
    if (classify && primary == SQLITE_CORRUPT)
        throw BadProfile{std::string("is damaged (") + sqlite3_errmsg(db_) + ")"};
    throw PreferencesError("cannot open profile file " + file_.string() + ": " + Cause(rc));
}

Rows SqlitePreferences::Query(const char* sql, bool classify) const {
    sqlite3_stmt* st = nullptr;
    errno = 0;
    int rc = sqlite3_prepare_v2(db_, sql, -1, &st, nullptr);
    if (rc != SQLITE_OK) {
        lastErrno_ = errno;
        Fail(rc, classify);
    }
    Rows rows;
    while ((rc = Step(st)) == SQLITE_ROW) {
        auto& row = rows.emplace_back();
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            const auto* text = sqlite3_column_text(st, i);
            row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
        }
    }
    if (rc != SQLITE_DONE) {
        // The message belongs to the failed step; read it before finalize.
        try {
            Fail(rc, classify);
        } catch (...) {
            sqlite3_finalize(st);
            throw;
        }
    }
    sqlite3_finalize(st);
    return rows;
}

bool SqlitePreferences::Validate() {
    const int applicationId = std::stoi(Query("PRAGMA application_id", true).at(0).at(0));
    const int version = std::stoi(Query("PRAGMA user_version", true).at(0).at(0));
    std::vector<std::string> objects;
    std::vector<std::string> tables;
    for (const auto& row : Query("SELECT type, name FROM sqlite_master ORDER BY name", true)) {
        objects.push_back(row.at(0) + " " + row.at(1));
        if (row.at(0) == "table") tables.push_back(row.at(1));
    }

    // SQLite reads an empty file as an empty database; so is a profile whose first start was cut short.
    if (applicationId == 0 && version == 0 && objects.empty()) return true;
    if (applicationId != kApplicationId) {
        throw BadProfile{"is a SQLite database but not a Gorlanth profile (tables: " +
                         (tables.empty() ? std::string("none") : Join(tables)) + ")"};
    }
    if (version > kLayoutVersion) {
        // Not damaged: the player's progress is in it, for the newer game to read. Left where it is.
        throw PreferencesError("profile file " + file_.string() +
                               " was written by a newer version of Gorlanth (profile format " +
                               std::to_string(version) + "); update the game");
    }
    std::vector<std::string> columns;
    for (const auto& row : Query("PRAGMA table_info(prefs)", true)) columns.push_back(row.at(1));
    if (version != kLayoutVersion || objects != std::vector<std::string>{"table prefs"} ||
        columns != std::vector<std::string>{"key", "type", "value"}) {
        throw BadProfile{"is damaged (unexpected layout: format " + std::to_string(version) + ", " +
                         (objects.empty() ? std::string("no tables") : Join(objects)) + ")"};
    }
    const Rows check = Query("PRAGMA quick_check", true);
    if (check.empty() || check[0].empty() || check[0][0] != "ok") {
        throw BadProfile{"is damaged (integrity check: " +
                         (check.empty() || check[0].empty() ? std::string("no answer") : check[0][0]) + ")"};
    }
    return false;
}

void SqlitePreferences::Load() {
    sqlite3_stmt* st = nullptr;
    errno = 0;
    int rc = sqlite3_prepare_v2(db_, "SELECT key, type, value FROM prefs", -1, &st, nullptr);
    if (rc != SQLITE_OK) {
        lastErrno_ = errno;
        Fail(rc, true);
    }
    std::optional<std::string> badKey;
    while ((rc = Step(st)) == SQLITE_ROW) {
        std::string key(reinterpret_cast<const char*>(sqlite3_column_blob(st, 0)),
                        static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
        const int type = sqlite3_column_type(st, 1) == SQLITE_INTEGER ? sqlite3_column_int(st, 1) : -1;
        const int stored = sqlite3_column_type(st, 2);
        const sqlite3_int64 number = sqlite3_column_int64(st, 2);
        std::optional<PrefValue> value;
        if (sqlite3_column_type(st, 0) != SQLITE_TEXT) {
            // Not a key this store wrote.
        } else if (type == kTypeInt && stored == SQLITE_INTEGER &&
                   number >= std::numeric_limits<std::int32_t>::min() &&
                   number <= std::numeric_limits<std::int32_t>::max()) {
            value = static_cast<std::int32_t>(number);
        } else if (type == kTypeFloat && (stored == SQLITE_FLOAT || stored == SQLITE_INTEGER)) {
            value = static_cast<float>(sqlite3_column_double(st, 2));
        } else if (type == kTypeFloat && stored == SQLITE_NULL) {
            // SQLite stores a NaN as NULL.
            value = std::numeric_limits<float>::quiet_NaN();
        } else if (type == kTypeString && stored == SQLITE_TEXT) {
            value = std::string(reinterpret_cast<const char*>(sqlite3_column_blob(st, 2)),
                                static_cast<std::size_t>(sqlite3_column_bytes(st, 2)));
        }
        if (!value) {
            badKey = std::move(key);
            break;
        }
        entries_.insert_or_assign(std::move(key), Entry{std::move(*value), true, false});
    }
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        try {
            Fail(rc, true);
        } catch (...) {
            sqlite3_finalize(st);
            throw;
        }
    }
    sqlite3_finalize(st);
    if (badKey) throw BadProfile{"is damaged (the value of key \"" + *badKey + "\" is unreadable)"};
}

void SqlitePreferences::SetUp() {
    // One transaction: a process killed half-way leaves an empty database, which the next start sets up
    // again.
    const std::string sql =
        "BEGIN IMMEDIATE;"
        "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) "
        "WITHOUT ROWID;"
        "PRAGMA application_id=" +
        std::to_string(kApplicationId) + ";PRAGMA user_version=" + std::to_string(kLayoutVersion) +
        ";COMMIT;";
    char* error = nullptr;
    errno = 0;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        lastErrno_ = errno;
        sqlite3_free(error);
        const std::string cause = Cause(sqlite3_extended_errcode(db_));
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw PreferencesError("cannot create profile file " + file_.string() + ": " + cause);
    }
}

void SqlitePreferences::Prepare() {
    const std::pair<sqlite3_stmt**, const char*> statements[] = {
        {&begin_, "BEGIN IMMEDIATE"},
        {&commit_, "COMMIT"},
        {&rollback_, "ROLLBACK"},
        {&upsert_, "INSERT OR REPLACE INTO prefs(key, type, value) VALUES(?1, ?2, ?3)"},
        {&erase_, "DELETE FROM prefs WHERE key = ?1"},
        {&eraseAll_, "DELETE FROM prefs"},
    };
    for (const auto& [target, sql] : statements) {
        errno = 0;
        const int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, target, nullptr);
        if (rc != SQLITE_OK) {
            lastErrno_ = errno;
            Fail(rc, false);
        }
    }
}

void SqlitePreferences::Close(bool checkpoint) {
    for (sqlite3_stmt** st : {&begin_, &commit_, &rollback_, &upsert_, &erase_, &eraseAll_}) {
        sqlite3_finalize(*st);
        *st = nullptr;
    }
    if (!db_) return;
    // A bad file is moved aside as it was: no checkpoint folds its -wal into it.
    if (!checkpoint) sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

std::filesystem::path SqlitePreferences::MoveAside() {
    const std::string base = file_.string() + ".damaged-" + Timestamp();
    std::filesystem::path target = base;
    for (int n = 2;
         Exists(target) || Exists(WithSuffix(target, "-wal")) || Exists(WithSuffix(target, "-shm")); ++n) {
        target = base + "-" + std::to_string(n);
    }
    // The -wal first: a -wal left beside a new database file would be replayed into it.
    for (const char* suffix : {"-wal", "-shm", ""}) {
        const auto from = WithSuffix(file_, suffix);
        if (!Exists(from)) continue;
        std::error_code ec;
        std::filesystem::rename(from, WithSuffix(target, suffix), ec);
        if (ec) {
            throw PreferencesError("cannot move damaged profile file " + from.string() +
                                   " aside: " + ec.message());
        }
    }
    return target;
}

// ---- Values ----------------------------------------------------------------------------------------------

const SqlitePreferences::Entry* SqlitePreferences::Live(std::string_view key) const {
    auto it = entries_.find(key);
    return it != entries_.end() && it->second.live ? &it->second : nullptr;
}

SqlitePreferences::Entry& SqlitePreferences::Touch(std::string_view key) {
    auto it = entries_.find(key);
    if (it == entries_.end()) it = entries_.emplace(std::string(key), Entry{}).first;
    Entry& entry = it->second;
    if (!entry.dirty) {
        dirty_.push_back(&*it);
        entry.dirty = true;
    }
    entry.live = true;
    return entry;
}

std::int32_t SqlitePreferences::GetInt(std::string_view key) const {
    const Entry* e = Live(key);
    return IntOf(e ? &e->value : nullptr);
}

float SqlitePreferences::GetFloat(std::string_view key) const {
    const Entry* e = Live(key);
    return FloatOf(e ? &e->value : nullptr);
}

std::string SqlitePreferences::GetString(std::string_view key) const {
    const Entry* e = Live(key);
    return StringOf(e ? &e->value : nullptr);
}

void SqlitePreferences::SetInt(std::string_view key, std::int32_t value) {
    Touch(key).value = value;
}
void SqlitePreferences::SetFloat(std::string_view key, float value) {
    Touch(key).value = value;
}
void SqlitePreferences::SetString(std::string_view key, std::string_view value) {
    AssignString(Touch(key).value, value);
}

bool SqlitePreferences::HasKey(std::string_view key) const {
    return Live(key) != nullptr;
}

void SqlitePreferences::DeleteKey(std::string_view key) {
    auto it = entries_.find(key);
    if (it == entries_.end() || !it->second.live) return;
    if (!it->second.dirty) {
        dirty_.push_back(&*it);
        it->second.dirty = true;
    }
    it->second.live = false;
}

void SqlitePreferences::DeleteAll() {
    entries_.clear();
    dirty_.clear();
    clearAll_ = true;
}

std::map<std::string, PrefValue> SqlitePreferences::Snapshot() const {
    std::map<std::string, PrefValue> out;
    for (const auto& [key, entry] : entries_) {
        if (entry.live) out.emplace(key, entry.value);
    }
    return out;
}

// ---- Write-back ------------------------------------------------------------------------------------------

void SqlitePreferences::Tick() {
    if (!listener_ && !HasPendingChanges()) return;
    const auto now = clock_();
    if (now - lastWriteBack_ < kWriteBackInterval) return;
    bool written = true;
    if (HasPendingChanges()) {
        written = WriteBack(now);
    } else {
        lastWriteBack_ = now;
    }
    Notify(written);
}

void SqlitePreferences::Flush() {
    const bool written = !HasPendingChanges() || WriteBack(clock_());
    Notify(written);
}

void SqlitePreferences::Notify(bool written) {
    if (listener_) listener_(WriteBackOutcome{written, !written && stepNoSpace_});
}

std::optional<std::string> SqlitePreferences::TakeWriteError() {
    return std::exchange(writeError_, std::nullopt);
}

bool SqlitePreferences::Run(sqlite3_stmt* st) {
    const int rc = Step(st);
    if (rc != SQLITE_DONE) {
        const int code = sqlite3_extended_errcode(db_);
        stepError_ = Cause(code);
        stepNoSpace_ = NoSpace(code, SystemError());
    }
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return rc == SQLITE_DONE;
}

bool SqlitePreferences::WriteEntry(const EntryMap::value_type& node) {
    const auto& [key, entry] = node;
    sqlite3_stmt* st = entry.live ? upsert_ : erase_;
    sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (entry.live) {
        if (const auto* i = std::get_if<std::int32_t>(&entry.value)) {
            sqlite3_bind_int(st, 2, kTypeInt);
            sqlite3_bind_int(st, 3, *i);
        } else if (const auto* f = std::get_if<float>(&entry.value)) {
            sqlite3_bind_int(st, 2, kTypeFloat);
            sqlite3_bind_double(st, 3, *f);
        } else {
            const auto& s = std::get<std::string>(entry.value);
            sqlite3_bind_int(st, 2, kTypeString);
            sqlite3_bind_text(st, 3, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
        }
    }
    return Run(st);
}

bool SqlitePreferences::WriteTransaction() {
    bool ok = Run(begin_);
    if (ok && clearAll_) ok = Run(eraseAll_);
    for (std::size_t i = 0; ok && i < dirty_.size(); ++i) ok = WriteEntry(*dirty_[i]);
    if (ok) ok = Run(commit_);
    if (!ok && !sqlite3_get_autocommit(db_)) {
        // The failure is what counts, not the rollback's answer.
        const std::string error = stepError_;
        const bool noSpace = stepNoSpace_;
        Run(rollback_);
        stepError_ = error;
        stepNoSpace_ = noSpace;
    }
    return ok;
}

bool SqlitePreferences::WriteBack(std::chrono::steady_clock::time_point now) {
    // Retried from the next interval on, not every frame, when the disk is full.
    lastWriteBack_ = now;
    stepNoSpace_ = false;
    bool ok = WriteTransaction();
    if (!ok && stepNoSpace_) {
        // What lacks room may be the -wal, which only grows between checkpoints: fold it into the database,
        // empty it, and try once more. The profile comes before everything else the game writes.
        const std::string error = stepError_;
        if (sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) ==
            SQLITE_OK) {
            ok = WriteTransaction();
        }
        if (!ok) {
            stepError_ = error;
            stepNoSpace_ = true;
        }
    }
    if (!ok) {
        // Everything stays pending; the next write-back sends it all again.
        writeError_ = "cannot write profile file " + file_.string() + ": " + stepError_;
        return false;
    }
    for (auto* node : dirty_) {
        node->second.dirty = false;
        if (!node->second.live) entries_.erase(entries_.find(node->first));
    }
    dirty_.clear();
    clearAll_ = false;
    return true;
}

}  // namespace gorlanth
