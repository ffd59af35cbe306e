// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "platform/store/ProfileLockedError.h"
#include "platform/store/memory/MemoryPreferences.h"
#include "platform/store/sqlite/SqlitePreferences.h"
#include "support/ReadFile.h"
#include "support/TempFolder.h"

namespace gorlanth {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing::TempFolder;

using testing::ReadFile;

// Tests the SQLite preference store, and the in-memory one where both follow the same rules. The
// typed tests run one body against each kind of store, once with the file closed and opened again
// between writing and reading; the others cover write-back timing and failure, unusable files,
// locking and file modes. A raw SQLite connection looks at the file or spoils it without going
// through the store. Time in the write-back tests is a variable that the test moves. WriteBytes
// replaces the whole content of a file, in binary mode so that no byte is changed.
void WriteBytes(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be examined gives 0, which fails a comparison with 0600 or 0700 and so
// exposes a missing file too.
unsigned Mode(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

// A sorted set of bare names makes comparisons independent of the order in which the folder is
// read.
std::set<std::string> Listing(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// A plain SQLite connection beside the store, as another program (or an inspecting player) would have.
class RawDb {
  public:
    // Read-only by default, so looking at the profile cannot change it. Callers that prepare a
    // file pass READWRITE, and add CREATE where there is no file yet.
    explicit RawDb(const fs::path& file, int flags = SQLITE_OPEN_READONLY) {
        if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            throw std::runtime_error(std::string("raw open: ") + sqlite3_errmsg(db_));
        }
    }
    ~RawDb() { sqlite3_close_v2(db_); }
    // Runs several statements separated by semicolons in one call and throws at the first that
    // fails, so a test cannot go on with a half-prepared file.
    void Exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            // SQLite allocates the error text, so it is copied before sqlite3_free releases it.
            std::string message = error ? error : "?";
            sqlite3_free(error);
            throw std::runtime_error("raw exec: " + message);
        }
    }
    /// The stored value of `key` as text, or empty when the row is absent.
    std::optional<std::string> Value(const std::string& key) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_, "SELECT value FROM prefs WHERE key = ?1", -1, &st, nullptr);
        // The length is passed explicitly, so a key may contain NUL bytes, and SQLITE_TRANSIENT
        // makes SQLite take its own copy.
        sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        std::optional<std::string> out;
        // The text pointer is valid only until the statement is stepped again or finalized, so the
        // copy is made here. SQLite converts numbers to text, which is why an int 10 compares as
        // "10".
        if (sqlite3_step(st) == SQLITE_ROW) out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        // Finalizing also ends the read transaction, so the next call sees whatever has been
        // committed since.
        sqlite3_finalize(st);
        return out;
    }
    /// Keeps the -wal file on close, as a killed process would.
    void KeepWalOnClose() { sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr); }

  private:
    sqlite3* db_ = nullptr;
};

// ---- Typed semantics, shared by both stores ---------------------------------------------------------------

struct StoreKind {
    const char* name;
    // Takes the folder to open; the in-memory kind ignores it.
    std::function<std::unique_ptr<Preferences>(const fs::path&)> make;
    bool reopen;  // close and reopen between writing and reading, so the values come from the file
    // GoogleTest finds this function by argument-dependent lookup and prints the name instead of
    // the raw bytes of the struct.
    friend void PrintTo(const StoreKind& kind, std::ostream* os) { *os << kind.name; }
};

class PreferencesSemanticsTest : public ::testing::TestWithParam<StoreKind> {
  protected:
    void SetUp() override { prefs_ = GetParam().make(folder_.Path()); }
    /// Where the reading starts: the same object, or a fresh one on the same file.
    Preferences& Reread() {
        if (GetParam().reopen) {
            // The old store must be gone before the new one is made, since a profile can be open
            // only once. A plain assignment would build the new store first and be refused.
            // References from an earlier Reread are dangling after this.
            prefs_.reset();
            prefs_ = GetParam().make(folder_.Path());
        }
        return *prefs_;
    }

    // Declared before `prefs_` so that the store is destroyed first, while its folder still
    // exists.
    TempFolder folder_;
    std::unique_ptr<Preferences> prefs_;
};

TEST_P(PreferencesSemanticsTest, AbsentKeyReadsDefaults) {
    Preferences& p = Reread();
    EXPECT_EQ(p.GetInt("Missing"), 0);
    EXPECT_EQ(p.GetFloat("Missing"), 0.0f);
    EXPECT_EQ(p.GetString("Missing"), "");
    EXPECT_FALSE(p.HasKey("Missing"));
    EXPECT_TRUE(p.Snapshot().empty());
}

TEST_P(PreferencesSemanticsTest, ValueReadsOnlyAsTheTypeItWasWritten) {
    // Each row writes one key and lists what all three getters must then return; the two getters
    // of other types give their defaults.
    struct Case {
        const char* key;
        std::function<void(Preferences&, const char*)> write;
        std::int32_t asInt;
        float asFloat;
        std::string asString;
    };
    const Case cases[] = {
        {"I", [](Preferences& p, const char* k) { p.SetInt(k, 42); }, 42, 0.0f, ""},
        {"F", [](Preferences& p, const char* k) { p.SetFloat(k, 2.5f); }, 0, 2.5f, ""},
        {"S", [](Preferences& p, const char* k) { p.SetString(k, "12"); }, 0, 0.0f, "12"},
        // A zero or an empty string is still a value: the key is present.
        {"I0", [](Preferences& p, const char* k) { p.SetInt(k, 0); }, 0, 0.0f, ""},
        {"S0", [](Preferences& p, const char* k) { p.SetString(k, ""); }, 0, 0.0f, ""},
    };
    // Everything is written before the first read, so a single reopening covers all rows.
    for (const auto& c : cases) c.write(*prefs_, c.key);
    Preferences& p = Reread();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_TRUE(p.HasKey(c.key));
        EXPECT_EQ(p.GetInt(c.key), c.asInt);
        EXPECT_EQ(p.GetFloat(c.key), c.asFloat);
        EXPECT_EQ(p.GetString(c.key), c.asString);
    }
}

// The pairs cover string to int, int to float and float to string. The old value must not show
// through the getter of its former type.
TEST_P(PreferencesSemanticsTest, OverwriteWithAnotherTypeReplacesTheType) {
    prefs_->SetString("StMusic", "True");
    prefs_->SetInt("StMusic", 1);
    prefs_->SetInt("Buff_Point", 3);
    prefs_->SetFloat("Buff_Point", 0.5f);
    prefs_->SetFloat("Name", 1.0f);
    prefs_->SetString("Name", "Player_123456");
    Preferences& p = Reread();
    EXPECT_EQ(p.GetString("StMusic"), "");
    EXPECT_EQ(p.GetInt("StMusic"), 1);
    EXPECT_EQ(p.GetInt("Buff_Point"), 0);
    EXPECT_EQ(p.GetFloat("Buff_Point"), 0.5f);
    EXPECT_EQ(p.GetFloat("Name"), 0.0f);
    EXPECT_EQ(p.GetString("Name"), "Player_123456");
}

TEST_P(PreferencesSemanticsTest, DeleteKeyRemovesOnlyThatKey) {
    prefs_->SetInt("A", 1);
    prefs_->SetString("B", "b");
    // Puts both rows in the file, so the deletion below has to remove stored data and not just a
    // change still waiting in memory.
    prefs_->Flush();
    Preferences& mid = Reread();
    mid.DeleteKey("A");
    mid.DeleteKey("NeverThere");
    // Written and deleted before any write-back: must not appear either.
    mid.SetInt("C", 3);
    mid.DeleteKey("C");
    Preferences& p = Reread();
    EXPECT_FALSE(p.HasKey("A"));
    EXPECT_EQ(p.GetInt("A"), 0);
    EXPECT_FALSE(p.HasKey("C"));
    EXPECT_EQ(p.GetString("B"), "b");
    // A deleted key can be written again.
    p.SetFloat("A", 4.0f);
    // In the reopening run this call destroys the store that `p` refers to, so `p` must not be
    // used after it.
    EXPECT_EQ(Reread().GetFloat("A"), 4.0f);
}

TEST_P(PreferencesSemanticsTest, DeleteAllForgetsEverythingBeforeIt) {
    prefs_->SetInt("A", 1);
    prefs_->SetString("B", "b");
    prefs_->Flush();
    Preferences& mid = Reread();
    mid.SetInt("C", 3);
    mid.DeleteAll();
    // Written after DeleteAll, so it must survive. A store that applied the deletion last would
    // lose it, and one that skipped the deletion would still hold "B".
    mid.SetInt("A", 7);
    Preferences& p = Reread();
    EXPECT_EQ(p.Snapshot(), (std::map<std::string, PrefValue>{{"A", 7}}));
    EXPECT_FALSE(p.HasKey("B"));
    EXPECT_FALSE(p.HasKey("C"));
}

TEST_P(PreferencesSemanticsTest, KeysAreExactByteStrings) {
    // The view taken from this covers 12 of 17 characters. Code that read on to a NUL would store
    // the value under "CurrentClickSound", which is checked below.
    const std::string_view longer = "CurrentClickSound";
    prefs_->SetInt(longer.substr(0, 12), 7);  // "CurrentClick", not NUL-terminated in the caller's buffer
    prefs_->SetInt(std::string_view("a\0b", 3), 1);
    prefs_->SetInt("", 2);
    prefs_->SetString("ключ", "значение");
    Preferences& p = Reread();
    EXPECT_EQ(p.GetInt("CurrentClick"), 7);
    EXPECT_FALSE(p.HasKey("CurrentClickSound"));
    EXPECT_FALSE(p.HasKey("currentclick"));
    EXPECT_EQ(p.GetInt(std::string_view("a\0b", 3)), 1);
    // If keys were cut at the first NUL, the three-byte key would have been stored as "a".
    EXPECT_FALSE(p.HasKey("a"));
    EXPECT_EQ(p.GetInt(""), 2);
    EXPECT_EQ(p.GetString("ключ"), "значение");
}

TEST_P(PreferencesSemanticsTest, SnapshotIsSortedWithTypes) {
    prefs_->SetString("b", "x");
    prefs_->SetFloat("c", 1.5f);
    prefs_->SetInt("a", -3);
    const auto snapshot = Reread().Snapshot();
    EXPECT_EQ(snapshot, (std::map<std::string, PrefValue>{{"a", -3}, {"b", std::string("x")}, {"c", 1.5f}}));
}

// The in-memory store has no file to reopen, while the SQLite store runs both ways: from its live
// state and from what it wrote. The last lambda names the tests, so a kind's name may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Stores, PreferencesSemanticsTest,
    ::testing::Values(
        StoreKind{"Memory", [](const fs::path&) { return std::make_unique<MemoryPreferences>(); }, false},
        StoreKind{"Sqlite", [](const fs::path& f) { return std::make_unique<SqlitePreferences>(f); }, false},
        StoreKind{"SqliteReopened", [](const fs::path& f) { return std::make_unique<SqlitePreferences>(f); },
                  true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The SQLite store
// ---------------------------------------------------------------------------------------

class SqlitePreferencesTest : public ::testing::Test {
  protected:
    // The clock is read through `this`, so changing `now_` moves time for a store that is already
    // open.
    std::unique_ptr<SqlitePreferences> Open() {
        return std::make_unique<SqlitePreferences>(folder_.Path(), [this] { return now_; });
    }
    fs::path File() const { return folder_.Path() / "prefs.db"; }

    TempFolder folder_;
    // Starts at the epoch of the clock. The tests only ever add to it.
    std::chrono::steady_clock::time_point now_{};
};

TEST_F(SqlitePreferencesTest, ExtremeValuesSurviveReopening) {
    // The literal is split because "\xfe" followed directly by "e" would be read as one longer hex
    // escape. The size of 6 is needed since the first byte is NUL, where a plain C string would
    // end.
    const std::string binary(
        "\0\xff\xfe"
        "end",
        6);
    const std::string big(100'000, 'z');
    {
        auto p = Open();
        EXPECT_TRUE(p->Report().created);
        p->SetInt("IntMin", std::numeric_limits<std::int32_t>::min());
        p->SetInt("IntMax", std::numeric_limits<std::int32_t>::max());
        p->SetFloat("NegZero", -0.0f);
        p->SetFloat("Inf", std::numeric_limits<float>::infinity());
        p->SetFloat("NaN", std::numeric_limits<float>::quiet_NaN());
        // The smallest positive float would become 0 if the value were rounded on its way to the
        // file or back.
        p->SetFloat("Tiny", std::numeric_limits<float>::denorm_min());
        p->SetFloat("Tenth", 0.1f);
        p->SetString("Binary", binary);
        p->SetString("Big", big);
        p->Flush();
        // Flush reports failure through TakeWriteError, so this shows that the write itself
        // succeeded before the values are read back.
        EXPECT_EQ(p->TakeWriteError(), std::nullopt);
    }
    auto p = Open();
    EXPECT_FALSE(p->Report().created);
    EXPECT_FALSE(p->Report().recovered);
    EXPECT_EQ(p->GetInt("IntMin"), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(p->GetInt("IntMax"), std::numeric_limits<std::int32_t>::max());
    // Negative zero compares equal to zero, so only the sign bit tells them apart. NaN, further
    // down, is unequal even to itself and needs isnan for the same kind of reason.
    EXPECT_TRUE(std::signbit(p->GetFloat("NegZero")));
    EXPECT_EQ(p->GetFloat("Inf"), std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(p->GetFloat("NaN")));
    EXPECT_EQ(p->GetFloat("Tiny"), std::numeric_limits<float>::denorm_min());
    EXPECT_EQ(p->GetFloat("Tenth"), 0.1f);
    EXPECT_EQ(p->GetString("Binary"), binary);
    EXPECT_EQ(p->GetString("Big"), big);
}

TEST_F(SqlitePreferencesTest, TickWritesBackOnlyAfterTheInterval) {
    auto p = Open();
    // A separate connection sees committed data only, so it tells what is on disk from what the
    // store holds in memory.
    RawDb reader(File());
    p->SetInt("DataUser_CurrencyStar", 10);
    // One millisecond short of the interval; the extra millisecond below then lands exactly on it,
    // which must be enough to write.
    now_ += SqlitePreferences::kWriteBackInterval - 1ms;
    p->Tick();
    EXPECT_EQ(reader.Value("DataUser_CurrencyStar"), std::nullopt);
    EXPECT_TRUE(p->HasPendingChanges());
    now_ += 1ms;
    p->Tick();
    EXPECT_EQ(reader.Value("DataUser_CurrencyStar"), "10");
    EXPECT_FALSE(p->HasPendingChanges());

    // The interval counts from the last write-back, not from the change.
    now_ += 100ms;
    p->SetInt("DataUser_CurrencyStar", 11);
    p->DeleteKey("Nothing");
    // Together with the 100 ms above this is one millisecond less than the interval since the last
    // write-back. Counted from the change itself, the write would come 100 ms later than expected
    // below.
    now_ += SqlitePreferences::kWriteBackInterval - 101ms;
    p->Tick();
    EXPECT_EQ(reader.Value("DataUser_CurrencyStar"), "10");
    now_ += 1ms;
    p->Tick();
    EXPECT_EQ(reader.Value("DataUser_CurrencyStar"), "11");

    // A long quiet spell: the next change goes out at the next tick.
    now_ += 10s;
    p->SetInt("DataUser_CurrencyStar", 12);
    p->Tick();
    EXPECT_EQ(reader.Value("DataUser_CurrencyStar"), "12");
}

TEST_F(SqlitePreferencesTest, FlushWritesBackAtOnce) {
    auto p = Open();
    RawDb reader(File());
    p->SetString("DataUser_Name", "Player_000001");
    p->Flush();
    EXPECT_EQ(reader.Value("DataUser_Name"), "Player_000001");
    p->DeleteAll();
    // The deletion must reach the file as well, not just hide the key in memory.
    p->Flush();
    EXPECT_EQ(reader.Value("DataUser_Name"), std::nullopt);
}

TEST_F(SqlitePreferencesTest, FailedWriteBackKeepsEveryChangePending) {
    {
        auto p = Open();
        p->SetInt("Old", 1);
        p->Flush();

        RawDb writer(File(), SQLITE_OPEN_READWRITE);
        writer.Exec("BEGIN IMMEDIATE");  // holds the write lock: the store's transaction cannot start
        p->DeleteAll();
        p->SetInt("New", 2);
        // The write fails here, but Flush does not throw: the error waits for TakeWriteError.
        p->Flush();
        const auto error = p->TakeWriteError();
        ASSERT_TRUE(error.has_value());
        EXPECT_NE(error->find(File().string()), std::string::npos) << *error;
        EXPECT_EQ(p->TakeWriteError(), std::nullopt) << "reported once";
        EXPECT_TRUE(p->HasPendingChanges());
        // Reads answer from the state in memory, so they show the new values although the file
        // still holds the old ones.
        EXPECT_EQ(p->GetInt("New"), 2);
        EXPECT_FALSE(p->HasKey("Old"));

        // Ticks retry once per interval.
        now_ += SqlitePreferences::kWriteBackInterval;
        p->Tick();
        EXPECT_TRUE(p->TakeWriteError().has_value());

        // Gives up the write lock, so the retry at the next interval can succeed.
        writer.Exec("ROLLBACK");
        now_ += SqlitePreferences::kWriteBackInterval;
        p->Tick();
        EXPECT_EQ(p->TakeWriteError(), std::nullopt);
        EXPECT_FALSE(p->HasPendingChanges());
    }
    auto p = Open();
    // The pending DeleteAll was kept along with the new key; had it been dropped by the failed
    // attempts, "Old" would still be in the file.
    EXPECT_EQ(p->Snapshot(), (std::map<std::string, PrefValue>{{"New", 2}}));
}

// ---- Damaged files
// ------------------------------------------------------------------------------------------

struct DamageCase {
    const char* name;
    std::function<void(const fs::path& folder)> make;  // leaves a bad prefs.db (and maybe its -wal) in folder
    const char* why;                                   // part of the report's message
    friend void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }
};

// Values of 200 bytes make a file of many pages when `keys` is large. The store is closed on
// return, so the caller can alter the file freely.
void MakeProfile(const fs::path& folder, int keys) {
    SqlitePreferences p(folder);
    for (int i = 0; i < keys; ++i) p.SetString("Key" + std::to_string(i), std::string(200, 'a' + i % 26));
}

// Each entry leaves a prefs.db that cannot be used as a profile, for a different reason, and names
// the words the report must give for it. Every connection an entry opens is closed before the
// store under test starts.
const DamageCase kDamageCases[] = {
    {"RandomBytes",
     [](const fs::path& f) {
         // The seed is fixed and the output of std::mt19937 is set by the standard, so the bytes
         // are the same in every run.
         std::mt19937 random(7);
         std::string bytes(4096, '\0');
         for (auto& b : bytes) b = static_cast<char>(random());
         WriteBytes(f / "prefs.db", bytes);
     },
     "is not a SQLite database"},
    {"TextFile",
     [](const fs::path& f) { WriteBytes(f / "prefs.db", "FirstStart=1\nDataUser_CurrencyStar=100\n"); },
     "is not a SQLite database"},
    {"TruncatedProfile",
     [](const fs::path& f) {
         MakeProfile(f, 200);
         // The values alone take 40000 bytes, so cutting the file in half removes pages that the
         // remaining ones still refer to. The start of the file stays intact, so it still looks
         // like a SQLite database.
         fs::resize_file(f / "prefs.db", fs::file_size(f / "prefs.db") / 2);
     },
     "is damaged"},
    {"ForeignDatabase",
     [](const fs::path& f) {
         RawDb db(f / "prefs.db", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
         db.Exec("CREATE TABLE users(name TEXT); INSERT INTO users VALUES('ann');");
     },
     "not a Gorlanth profile (tables: users)"},
    {"ForeignDatabaseWithWal",
     [](const fs::path& f) {
         RawDb db(f / "prefs.db", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
         // The table has the name the store uses, so a name alone must not pass for a profile.
         db.Exec(
             "PRAGMA journal_mode=WAL; CREATE TABLE prefs(key, value); INSERT INTO prefs VALUES('k', 'v');");
         // Closing the last connection normally folds the -wal into the database and deletes it.
         // Keeping it leaves a foreign -wal beside the file, which must be moved along with it.
         db.KeepWalOnClose();
     },
     "not a Gorlanth profile (tables: prefs)"},
    {"UnreadableValue",
     [](const fs::path& f) {
         MakeProfile(f, 1);
         // The temporary connection closes at the end of this statement. The file stays a sound
         // database, and just this one row cannot be read as a value.
         RawDb(f / "prefs.db", SQLITE_OPEN_READWRITE).Exec("INSERT INTO prefs VALUES('Buff_x3', 7, x'00')");
     },
     "value of key \"Buff_x3\" is unreadable"},
    {"ExtraTable",
     [](const fs::path& f) {
         MakeProfile(f, 1);
         RawDb(f / "prefs.db", SQLITE_OPEN_READWRITE).Exec("CREATE TABLE extra(x)");
     },
     "is damaged (unexpected layout"},
};

class DamagedProfileTest : public ::testing::TestWithParam<DamageCase> {
  protected:
    TempFolder folder_;
};

TEST_P(DamagedProfileTest, IsMovedAsideAndAFreshProfileStarts) {
    const fs::path file = folder_.Path() / "prefs.db";
    GetParam().make(folder_.Path());
    // Read before the store opens, because opening moves the file away; the moved copy must match
    // these bytes exactly.
    const std::string bytes = ReadFile(file);
    const bool hadWal = fs::exists(folder_.Path() / "prefs.db-wal");
    const std::string walBytes = hadWal ? ReadFile(folder_.Path() / "prefs.db-wal") : "";
    ASSERT_FALSE(bytes.empty());

    {
        SqlitePreferences p(folder_.Path());
        const auto& report = p.Report();
        EXPECT_TRUE(report.recovered);
        // Both flags are set: the old file was set aside and a new profile was made in its place.
        EXPECT_TRUE(report.created);
        EXPECT_NE(report.message.find(GetParam().why), std::string::npos) << report.message;
        EXPECT_NE(report.message.find(file.string()), std::string::npos) << report.message;
        EXPECT_NE(report.message.find(report.movedTo.string()), std::string::npos) << report.message;
        EXPECT_EQ(report.movedTo.parent_path(), folder_.Path());
        EXPECT_TRUE(report.movedTo.filename().string().starts_with("prefs.db.damaged-")) << report.movedTo;
        EXPECT_EQ(ReadFile(report.movedTo), bytes);
        if (hadWal) {
            EXPECT_EQ(ReadFile(report.movedTo.string() + "-wal"), walBytes);
        }
        // A foreign -wal must not have been replayed into the fresh profile.
        EXPECT_TRUE(p.Snapshot().empty());
        p.SetInt("FirstStart", 1);
    }
    // The first store is closed by now, which frees the profile. Recovery must be reported once,
    // not at every later start.
    SqlitePreferences again(folder_.Path());
    EXPECT_FALSE(again.Report().recovered);
    EXPECT_TRUE(again.Report().message.empty());
    EXPECT_EQ(again.GetInt("FirstStart"), 1);
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedProfileTest, ::testing::ValuesIn(kDamageCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The rounds follow each other at once, so names built from a coarse time alone would collide.
TEST(DamagedProfileMoveTest, EarlierCopiesAreNeverOverwritten) {
    TempFolder folder;
    std::set<fs::path> moved;
    for (int i = 0; i < 3; ++i) {
        // Overwrites the fresh profile that the previous round left, after its store was closed at
        // the end of the loop body.
        WriteBytes(folder.Path() / "prefs.db", "garbage " + std::to_string(i));
        SqlitePreferences p(folder.Path());
        ASSERT_TRUE(p.Report().recovered);
        moved.insert(p.Report().movedTo);
    }
    // Three different paths show that no name was used twice, and the contents below show that no
    // earlier copy was changed.
    ASSERT_EQ(moved.size(), 3u);
    std::set<std::string> contents;
    for (const auto& m : moved) contents.insert(ReadFile(m));
    EXPECT_EQ(contents, (std::set<std::string>{"garbage 0", "garbage 1", "garbage 2"}));
}

TEST(EmptyProfileFileTest, IsSetUpInPlace) {
    // What a first start killed before its first write leaves; there is nothing to keep.
    TempFolder folder;
    WriteBytes(folder.Path() / "prefs.db", "");
    {
        SqlitePreferences p(folder.Path());
        EXPECT_FALSE(p.Report().recovered);
        EXPECT_TRUE(p.Report().created);
        p.SetInt("FirstStart", 1);
    }
    // A clean close removes the -wal and -shm files, so a single name here also shows that no
    // damaged copy was made.
    EXPECT_EQ(Listing(folder.Path()), (std::set<std::string>{"prefs.db"}));
    EXPECT_EQ(SqlitePreferences(folder.Path()).GetInt("FirstStart"), 1);
}

// ---- Locking and file modes
// ---------------------------------------------------------------------------------

struct FileState {
    // Size and time together reveal a write that happens to leave the file's length unchanged.
    std::uintmax_t size;
    fs::file_time_type written;
    bool operator==(const FileState&) const = default;
};

std::map<std::string, FileState> States(const fs::path& folder) {
    std::map<std::string, FileState> out;
    for (const auto& e : fs::directory_iterator(folder)) {
        out[e.path().filename().string()] = {e.file_size(), e.last_write_time()};
    }
    return out;
}

TEST_F(SqlitePreferencesTest, SecondOpenInThisProcessIsRefusedAndTouchesNothing) {
    auto first = Open();
    first->SetInt("DataUser_CurrencyStar", 5);
    first->Flush();
    // Taken after the flush, so the first store has nothing left to write that could alter the
    // files before the comparison.
    const auto before = States(folder_.Path());

    try {
        SqlitePreferences second(folder_.Path());
        FAIL() << "second open succeeded";
    } catch (const ProfileLockedError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "profile " + folder_.Path().string() + " is in use by another Gorlanth process");
        EXPECT_EQ(e.Folder(), folder_.Path());
    }
    // The refused open must neither add a file nor change one, including the -wal and -shm of the
    // store that is in use.
    EXPECT_EQ(States(folder_.Path()), before);

    // The first store must keep working after the refusal, and its later value must reach the
    // file.
    first->SetInt("DataUser_CurrencyStar", 6);
    first->Flush();
    EXPECT_EQ(first->TakeWriteError(), std::nullopt);
    first.reset();
    EXPECT_EQ(Open()->GetInt("DataUser_CurrencyStar"), 6);
}

TEST_F(SqlitePreferencesTest, SecondProcessIsRefused) {
    auto first = Open();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, which runs no destructors. Its inherited copies of `first`
    // and `folder_` therefore cannot close the profile or delete the folder under the parent.
    if (child == 0) {
        int status = 1;
        try {
            SqlitePreferences second(folder_.Path());
            status = 0;
        } catch (const ProfileLockedError&) {
            // Exit code 42 means refused because of the lock, 0 that the open succeeded, and 1
            // that some other error occurred.
            status = 42;
        } catch (...) {
        }
        ::_exit(status);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 42);
}

TEST_F(SqlitePreferencesTest, FilesAreReadableByTheOwnerOnly) {
    // With this mask, files and folders made with default permissions would be readable by
    // everyone, so the narrow modes must come from the store.
    const mode_t oldMask = ::umask(022);
    const fs::path folder = folder_.Path() / "new" / "gorlanth";
    {
        SqlitePreferences p(folder);
        p.SetInt("A", 1);
        p.Flush();
        // The -wal and -shm files exist only while the database is open, so they are checked
        // before the store closes.
        for (const char* name : {"prefs.db", "prefs.db-wal", "prefs.db-shm"}) {
            EXPECT_EQ(Mode(folder / name), 0600u) << name;
        }
        EXPECT_EQ(Mode(folder), 0700u);
    }
    // Files that were made wider by hand (a -wal kept by a killed game among them) are narrowed again.
    {
        RawDb keeper(folder / "prefs.db", SQLITE_OPEN_READWRITE);
        // This row goes into the -wal, which is then kept on close, so it is not yet in prefs.db
        // itself.
        keeper.Exec("INSERT INTO prefs VALUES('B', 0, 2)");
        keeper.KeepWalOnClose();
    }
    for (const char* name : {"prefs.db", "prefs.db-wal", "prefs.db-shm"})
        ::chmod((folder / name).c_str(), 0644);
    {
        SqlitePreferences p(folder);
        for (const char* name : {"prefs.db", "prefs.db-wal", "prefs.db-shm"}) {
            EXPECT_EQ(Mode(folder / name), 0600u) << name;
        }
        // The kept -wal must be read as well as narrowed: "B" is stored nowhere else.
        EXPECT_EQ(p.GetInt("B"), 2);
    }
    ::umask(oldMask);
}

TEST(NewerProfileTest, IsRefusedAndLeftWhereItIs) {
    TempFolder folder;
    MakeProfile(folder.Path(), 3);
    // user_version is an integer in the database header that SQLite leaves to the application; the
    // expected message below names the same 7 as the profile format.
    RawDb(folder.Path() / "prefs.db", SQLITE_OPEN_READWRITE).Exec("PRAGMA user_version=7");
    // Taken after the version was changed, so a difference later can only come from the refused
    // open.
    const std::string bytes = ReadFile(folder.Path() / "prefs.db");
    try {
        SqlitePreferences p(folder.Path());
        FAIL() << "a newer profile was opened";
    } catch (const PreferencesError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "profile file " + (folder.Path() / "prefs.db").string() +
                      " was written by a newer version of Gorlanth (profile format 7); "
                      "update the game");
    }
    // The progress stays in place for the newer game, not in a file moved aside.
    EXPECT_EQ(ReadFile(folder.Path() / "prefs.db"), bytes);
    for (const auto& name : Listing(folder.Path()))
        EXPECT_EQ(name.find("damaged"), std::string::npos) << name;
}

TEST_F(SqlitePreferencesTest, TheLockIsOnTheFolderWhateverPathLeadsToIt) {
    auto first = Open();
    // The link sits beside the folder and not in it, so it stays out of the listing below and has
    // to be removed by hand.
    const fs::path other = folder_.Path().string() + "-link";
    fs::create_symlink(folder_.Path(), other);
    EXPECT_THROW(SqlitePreferences second(other), ProfileLockedError);
    // Removes the link alone; the folder it points to stays.
    fs::remove(other);
    // Nothing in the folder stands for the lock, so nothing deleted or replaced there can lose it.
    EXPECT_EQ(Listing(folder_.Path()), (std::set<std::string>{"prefs.db", "prefs.db-shm", "prefs.db-wal"}));
    // Checked again after the attempt through the link, which must not have released the first
    // store's lock.
    EXPECT_THROW(SqlitePreferences third(folder_.Path()), ProfileLockedError);
}

TEST_F(SqlitePreferencesTest, TheListenerHearsTheEndOfEveryWriteBackPeriod) {
    auto p = Open();
    std::vector<WriteBackOutcome> heard;
    p->SetWriteBackListener([&](const WriteBackOutcome& o) { heard.push_back(o); });
    // Also demands that exactly one outcome was heard since the last clear, so a repeated call
    // fails the check as well.
    const auto Heard = [&](bool written, bool noSpace) {
        return heard.size() == 1 && heard[0].written == written && heard[0].noSpace == noSpace;
    };

    // Nothing to write still ends a period: what shares the disk is written then.
    now_ += SqlitePreferences::kWriteBackInterval - 1ms;
    p->Tick();
    EXPECT_TRUE(heard.empty());
    now_ += 1ms;
    p->Tick();
    // With nothing to write, the period still ends as written, because nothing is left waiting.
    EXPECT_TRUE(Heard(true, false));
    heard.clear();
    p->Tick();
    EXPECT_TRUE(heard.empty()) << "once per period";

    p->SetInt("A", 1);
    now_ += SqlitePreferences::kWriteBackInterval;
    p->Tick();
    EXPECT_TRUE(Heard(true, false));
    EXPECT_FALSE(p->HasPendingChanges());
    heard.clear();

    {
        RawDb writer(File(), SQLITE_OPEN_READWRITE);
        writer.Exec("BEGIN IMMEDIATE");
        p->SetInt("A", 2);
        p->Flush();
        // The other connection holds the write lock, so the write fails for a reason that more
        // disk space would not cure.
        EXPECT_TRUE(Heard(false, false)) << "a busy file is no lack of space";
        EXPECT_TRUE(p->TakeWriteError().has_value());
        writer.Exec("ROLLBACK");
    }
    heard.clear();
    // The clock has not moved since the failure: a Flush ends a period by itself and reports it.
    p->Flush();
    EXPECT_TRUE(Heard(true, false));

    p->SetWriteBackListener({});
    now_ += SqlitePreferences::kWriteBackInterval;
    p->SetInt("A", 3);
    p->Tick();
    // An empty function removes the listener. The one outcome left is from the Flush above, and
    // the last Tick added none.
    EXPECT_EQ(heard.size(), 1u);
}

}  // namespace
}  // namespace gorlanth
