// SPDX-License-Identifier: MIT
// Profile folders that another local user has prepared, or that bad luck has left: each gets a clear
// answer from the real game, and nothing outside the profile folder is written, renamed or chmodded.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "platform/store/sqlite/SqlitePreferences.h"
#include "support/GameProcess.h"
#include "support/ReadFile.h"
#include "support/TempFolder.h"

namespace gorlanth {
namespace {

namespace fs = std::filesystem;

using testing::ReadFile;

// The stream is a temporary, so the file is flushed and closed by the end of the statement and
// complete before the game starts. An empty string leaves an empty file, which is how the planted
// files are made.
void WriteBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

/// Everything about a tree that the game could change: names, kinds, modes, owners, sizes, times, contents.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
    // Keyed by path relative to the root, so an entry that is added, removed or renamed makes two
    // snapshots differ just as a changed one does.
    std::map<std::string, std::string> out;
    // The iterator does not descend through links to folders, so the walk stays inside the tree.
    // The root itself is not an entry, and its own mode and times are not recorded.
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        struct stat st {};
        // lstat describes a link itself, not its target. An entry that cannot be examined is left
        // out, and so shows up as a missing key when the maps are compared.
        if (::lstat(e.path().c_str(), &st) != 0) continue;
        std::ostringstream s;
        // st_mode is written whole, in octal, with the file type as well as the permissions: a
        // file replaced by a pipe of the same name would be noticed.
        s << std::oct << st.st_mode << std::dec << " " << st.st_uid << " " << st.st_size << " "
          << st.st_mtim.tv_sec << "." << st.st_mtim.tv_nsec;
        // Only regular files are read. Opening the named pipe for reading would block until
        // somebody opened it for writing, and the test would hang.
        if (S_ISREG(st.st_mode)) s << " " << ReadFile(e.path());
        if (S_ISLNK(st.st_mode)) s << " -> " << fs::read_symlink(e.path()).string();
        out[fs::relative(e.path(), root).string()] = s.str();
    }
    return out;
}

/// What a name in the profile holds, without following a link or opening anything but a regular file.
std::string Held(const fs::path& file) {
    struct stat st {};
    // Any failure of lstat gives this answer, not only a missing name.
    if (::lstat(file.c_str(), &st) != 0) return "nothing";
    if (S_ISLNK(st.st_mode)) return "a link to " + fs::read_symlink(file).string();
    // Pipes and folders are told apart by mode alone, type bits included. The number is printed in
    // decimal, as it is only compared with another result of this function.
    if (!S_ISREG(st.st_mode)) return "mode " + std::to_string(st.st_mode);
    return ReadFile(file);
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    // The search moves on by one character, so overlapping matches count: "aa" is found twice in
    // "aaa". The warnings counted below cannot overlap themselves.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The mask drops the file type and keeps the permission, set-id and sticky bits. A missing file
// gives 0, so a comparison with 0600 or 0700 also proves that the file exists.
unsigned Mode(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

/// A folder name under `base` whose full path has exactly `length` bytes.
fs::path PathOfLength(const fs::path& base, std::size_t length) {
    std::string path = base.string();
    // A base that already has the length or more comes back unchanged, which is why the callers
    // assert the size of the result.
    while (path.size() < length) {
        // With 201 bytes of room, a part of 200 would leave only the next "/" and no name after
        // it. So 150 is taken, then "/" and 50 more: 150 + 1 + 50 = 201. With 202, a part of 200
        // leaves one byte for the last name, which is enough.
        const std::size_t room = length - path.size() - 1;  // after the "/"
        // Components of at most 200 bytes, and never a last one too short to be a name.
        std::size_t part = room > 200 ? (room - 200 < 2 ? 150 : 200) : room;
        path += "/" + std::string(part, 'p');
    }
    return path;
}

/// The places a hostile profile points at: an empty file, another user's log, another profile, a named
/// pipe and a folder, all outside the profile folder.
struct World {
    // Must stay first: the two paths below are built from it, and members are initialized in the
    // order of their declaration.
    testing::TempFolder temp;
    fs::path profile = temp.Path() / "profile";
    fs::path outside = temp.Path() / "outside";

    World() {
        fs::create_directories(outside / "folder");
        WriteBytes(outside / "empty", "");
        WriteBytes(outside / "victim.log", "the victim's own lines\n");
        ::chmod((outside / "empty").c_str(), 0644);
        ::chmod((outside / "victim.log").c_str(), 0644);
        ::mkfifo((outside / "pipe").c_str(), 0644);
        {
            // The inner block closes this store before the game or a snapshot looks at its files.
            SqlitePreferences other(outside / "other");
            other.SetInt("DataUser_CurrencyStar", 5000);
        }
        // The player's own profile, with some progress in it.
        SqlitePreferences mine(profile);
        // This store closes when the constructor ends, so a case's changes and the game's start
        // both find the profile released.
        mine.SetInt("FirstStart", 1);
        // The floor that the cases which play on check afterwards, to show that this progress was
        // kept.
        mine.SetInt("DataUser_CurrencyStar", 77);
    }
    // The old name goes first, because create_symlink fails on one that exists. Removing a missing
    // name is no error, and removing a link leaves its target alone. The folder that holds the
    // name must exist already, so cases that link inside "logs" or "services" create it first.
    void Link(const fs::path& target, const std::string& name) const {
        fs::remove(profile / name);
        fs::create_symlink(target, profile / name);
    }
};

struct HostileCase {
    const char* name;
    // Runs on a finished World, before the snapshot is taken, so whatever it does outside the
    // profile is part of the expected state.
    std::function<void(World&)> make;
    // 1 where the game must refuse to start, 0 where it must play on without the file in question.
    // The profile database and the online services refuse; the log, the analytics files and the
    // old lock file do not stop the game.
    int status;
    // Each part must occur somewhere, in no set order. With an empty list only the status and the
    // files are checked.
    std::vector<const char*> said;  // parts of the game's stderr
    bool needsRoot = false;
    /// Refused when the online services start, after the profile and its log were opened.
    bool online = false;
    // GoogleTest finds this by argument-dependent lookup and prints the case's name; otherwise it
    // would dump the bytes of the struct.
    friend void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }
};

// Each name becomes part of a test's name, so it must be unique and hold only letters, digits and
// underscores.
const HostileCase kCases[] = {
    {"DatabaseLinkedToAnEmptyFile",
     [](World& w) { w.Link(w.outside / "empty", "prefs.db"); },
     1,
     {"prefs.db: it is a symbolic link, not a regular file"}},
    {"DatabaseLinkedToANamedPipe",
     [](World& w) { w.Link(w.outside / "pipe", "prefs.db"); },
     1,
     {"prefs.db: it is a symbolic link"}},
    {"DatabaseLinkedToAnotherProfile",
     [](World& w) { w.Link(w.outside / "other" / "prefs.db", "prefs.db"); },
     1,
     {"prefs.db: it is a symbolic link"}},
    {"DatabaseHardLinkedToAnotherProfile",
     [](World& w) {
         // A hard link cannot replace an existing name, so the player's database goes first. The
         // link then raises the count of names to 2 for both paths.
         fs::remove(w.profile / "prefs.db");
         fs::create_hard_link(w.outside / "other" / "prefs.db", w.profile / "prefs.db");
     },
     1,
     {"prefs.db: it has 2 names (hard links)"}},
    {"DatabaseIsANamedPipe",
     [](World& w) {
         fs::remove(w.profile / "prefs.db");
         ::mkfifo((w.profile / "prefs.db").c_str(), 0600);
     },
     1,
     {"prefs.db: it is a named pipe, not a regular file"}},
    {"WalLinkedElsewhere",
     [](World& w) { w.Link(w.outside / "empty", "prefs.db-wal"); },
     1,
     {"prefs.db-wal: it is a symbolic link"}},
    {"ShmLinkedElsewhere",
     [](World& w) { w.Link(w.outside / "empty", "prefs.db-shm"); },
     1,
     {"prefs.db-shm: it is a symbolic link"}},
    {"WalIsAFolder",
     [](World& w) { fs::create_directory(w.profile / "prefs.db-wal"); },
     1,
     {"prefs.db-wal: it is a directory, not a regular file"}},
    {"WalPlantedByAnotherUser",
     [](World& w) {
         // Giving a file away with chown takes root, hence the needsRoot flag at the end of this
         // case.
         WriteBytes(w.profile / "prefs.db-wal", "");
         ::chown((w.profile / "prefs.db-wal").c_str(), 65534, 65534);
     },
     1,
     {"prefs.db-wal: it belongs to another user (uid 65534)"},
     true},
    {"FolderOfAnotherUser",
     [](World& w) { ::chown(w.profile.c_str(), 65534, 65534); },
     1,
     {"profile folder", "belongs to another user (uid 65534)"},
     true},
    {"NewerFormat",
     [](World& w) {
         // What a later game would write: the same file with a higher format number.
         sqlite3* db = nullptr;
         // Opened without SQLITE_OPEN_CREATE, so a missing database is an error here and not
         // quietly made anew.
         ASSERT_EQ(sqlite3_open_v2((w.profile / "prefs.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr),
                   SQLITE_OK);
         // SQLite keeps user_version in the database itself and gives it no meaning of its own, so
         // the rest of the profile stays as it was.
         EXPECT_EQ(sqlite3_exec(db, "PRAGMA user_version=2", nullptr, nullptr, nullptr), SQLITE_OK);
         sqlite3_close(db);
     },
     1,
     {"written by a newer version of Gorlanth (profile format 2); update the game"}},
    // The lock is on the folder: the old lock file is nobody's business, and is not followed.
    {"LockFileLinkedElsewhere", [](World& w) { w.Link(w.outside / "empty", "prefs.lock"); }, 0, {}},
    {"LogLinkedToAVictimsFile",
     [](World& w) {
         fs::create_directory(w.profile / "logs");
         w.Link(w.outside / "victim.log", "logs/game.log");
     },
     0,
     {"Debug log file", "game.log could not be opened: it is a symbolic link"}},
    {"LogFolderLinkedElsewhere",
     [](World& w) { w.Link(w.outside / "folder", "logs"); },
     0,
     {"logs: it is a symbolic link, not a folder"}},
    {"AnalyticsLinkedToAVictimsFile",
     [](World& w) { w.Link(w.outside / "victim.log", "analytics.jsonl"); },
     0,
     {"analytics.jsonl could not be opened: it is a symbolic link"}},
    {"AnalyticsIsANamedPipe",
     [](World& w) { ::mkfifo((w.profile / "analytics.jsonl").c_str(), 0600); },
     0,
     {"analytics.jsonl could not be opened: it is a named pipe"}},
    {"ServicesFolderLinkedElsewhere",
     [](World& w) { w.Link(w.outside / "folder", "services"); },
     1,
     {"the online services could not start", "services: it is a symbolic link, not a folder"},
     false,
     true},
    {"ServicesFolderOfAnotherUser",
     [](World& w) {
         fs::create_directory(w.profile / "services");
         ::chown((w.profile / "services").c_str(), 65534, 65534);
     },
     1,
     {"the online services could not start", "belongs to another user (uid 65534)"},
     true,
     true},
    // What the analytics uploader remembers is a file of the profile like the others.
    {"UploadStateIsANamedPipe",
     [](World& w) { ::mkfifo((w.profile / "analytics.jsonl.upload").c_str(), 0600); },
     0,
     {"analytics.jsonl.upload", "it is a named pipe"}},
    {"UploadStateLinkedToAVictimsFile",
     [](World& w) { w.Link(w.outside / "victim.log", "analytics.jsonl.upload"); },
     0,
     {"analytics.jsonl.upload", "it is a symbolic link"}},
    {"UploadTemporaryLinkedToAVictimsFile",
     [](World& w) { w.Link(w.outside / "victim.log", "analytics.jsonl.upload.tmp"); },
     0,
     {}},
    // The embedded services server's files follow the same rules as the profile's own.
    {"ServicesTokenLinkedToAVictimsFile",
     [](World& w) {
         fs::create_directory(w.profile / "services");
         w.Link(w.outside / "victim.log", "services/operator-token");
     },
     1,
     {"the online services could not start", "operator-token: it is a symbolic link"},
     false,
     true},
    {"ServicesDatabaseLinkedToAnotherProfile",
     [](World& w) {
         fs::create_directory(w.profile / "services");
         // The target is a sound database, so a refusal cannot be put down to damaged contents: it
         // has to come from the link.
         w.Link(w.outside / "other" / "prefs.db", "services/services.db");
     },
     1,
     {"the online services could not start", "services.db: it is a symbolic link"},
     false,
     true},
    {"ServicesTokenIsANamedPipe",
     [](World& w) {
         fs::create_directory(w.profile / "services");
         ::mkfifo((w.profile / "services" / "operator-token").c_str(), 0600);
     },
     1,
     {"the online services could not start", "operator-token: it is a named pipe"},
     false,
     true},
    // The certificate as much as the key: a second name of either is refused, not served.
    {"ServicesCertificateHardLinkedElsewhere",
     [](World& w) {
         // Makes "services" and "tls" in one call, since World creates neither. The second name is
         // given to a file outside, whose contents, mode and times the snapshot then guards.
         fs::create_directories(w.profile / "services" / "tls");
         fs::create_hard_link(w.outside / "victim.log", w.profile / "services" / "tls" / "cert.pem");
     },
     1,
     {"the online services could not start",
      "cert.pem: it has 2 names (hard links); it must have only this one"},
     false,
     true},
    {"ServicesKeyHardLinkedElsewhere",
     [](World& w) {
         fs::create_directories(w.profile / "services" / "tls");
         fs::create_hard_link(w.outside / "victim.log", w.profile / "services" / "tls" / "key.pem");
     },
     1,
     {"the online services could not start",
      "key.pem: it has 2 names (hard links); it must have only this one"},
     false,
     true},
    {"AnalyticsHardLinkedToAVictimsFile",
     [](World& w) { fs::create_hard_link(w.outside / "victim.log", w.profile / "analytics.jsonl"); },
     0,
     {"analytics.jsonl could not be opened: it has 2 names (hard links)"}},
    {"ServicesConfigurationIsANamedPipe",
     [](World& w) {
         fs::create_directory(w.profile / "services");
         ::mkfifo((w.profile / "services" / "remote-config.json").c_str(), 0600);
     },
     1,
     {"the online services could not start", "remote-config.json: it is a named pipe"},
     false,
     true},
    {"ServicesTlsFolderLinkedElsewhere",
     [](World& w) {
         fs::create_directory(w.profile / "services");
         w.Link(w.outside / "folder", "services/tls");
     },
     1,
     {"the online services could not start", "tls: it is a symbolic link, not a folder"},
     false,
     true},
    {"ServicesDatabasePlantedByAnotherUser",
     [](World& w) {
         fs::create_directory(w.profile / "services");
         WriteBytes(w.profile / "services" / "services.db", "");
         ::chown((w.profile / "services" / "services.db").c_str(), 65534, 65534);
     },
     1,
     {"the online services could not start", "services.db: it belongs to another user (uid 65534)"},
     true,
     true},
};

class HostileProfileTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileProfileTest, GetsAClearAnswerAndNothingOutsideChanges) {
    const HostileCase& c = GetParam();
    // Checked before World is built, so a skipped case leaves no work behind.
    if (c.needsRoot && ::geteuid() != 0) GTEST_SKIP() << "making a file of another user needs root";
    World w;
    c.make(w);
    // Taken after make: a snapshot from before it would not describe the state the game actually
    // starts from.
    const auto outsideBefore = Snapshot(w.outside);
    // For the cases that replace the database this is the link or the pipe itself, which must
    // still be in place after the refusal.
    const auto profileBefore = Held(w.profile / "prefs.db");
    // A folder of its own, so that the script and the game's output appear neither in the profile
    // nor in the snapshot.
    testing::TempFolder output;
    const fs::path script = output.Path() / "scenario.txt";
    WriteBytes(script, "wait 0.5\n");

    const auto run = testing::RunGameBinary({"--headless", "--profile", w.profile.string(), "--scene", "Main",
                                             "--seed", "1", "--script", script.string()},
                                            output.Path());

    EXPECT_EQ(run.status, c.status) << run.err;
    for (const char* part : c.said) EXPECT_NE(run.err.find(part), std::string::npos) << run.err;
    EXPECT_EQ(Snapshot(w.outside), outsideBefore);
    if (c.status != 0) {
        // Refused before anything of the profile was written or moved aside.
        EXPECT_EQ(Held(w.profile / "prefs.db"), profileBefore);
        // A database that was set aside would be left under a name with "damaged" in it, and
        // nothing refused here may be treated that way.
        for (const auto& e : fs::recursive_directory_iterator(w.profile))
            EXPECT_EQ(e.path().filename().string().find("damaged"), std::string::npos) << e.path();
        // The online cases fail only after the log was opened, so their "logs" folder may rightly
        // exist.
        if (!c.online) {
            EXPECT_FALSE(fs::exists(w.profile / "logs"));
        }
    } else {
        // The game played on the player's own progress.
        SqlitePreferences played(w.profile);
        // At least 77, not exactly: playing may add to it.
        EXPECT_GE(played.GetInt("DataUser_CurrencyStar"), 77);
        // World never sets this key, so a 1 shows that the game ran on this folder and could save
        // to it.
        EXPECT_EQ(played.GetInt("DataUser_GameOpened_Total"), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, HostileProfileTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HostileProfileFolderTest, FoldersOthersCouldWriteInAreNarrowedWithOneWarningEach) {
    World w;
    // The two folders get different modes, 0777 and 0775, so that each warning can be counted on
    // its own below.
    fs::create_directory(w.profile / "logs");
    ::chmod(w.profile.c_str(), 0777);
    ::chmod((w.profile / "logs").c_str(), 0775);
    testing::TempFolder output;
    const fs::path script = output.Path() / "scenario.txt";
    WriteBytes(script, "wait 0.5\n");
    const auto run = testing::RunGameBinary({"--headless", "--profile", w.profile.string(), "--scene", "Main",
                                             "--seed", "1", "--script", script.string()},
                                            output.Path());
    // ASSERT, because modes and warnings say nothing about a game that did not run to its end.
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Mode(w.profile), 0700u);
    EXPECT_EQ(Mode(w.profile / "logs"), 0700u);
    EXPECT_EQ(Count(run.err, "was writable by group or others (mode 0777); narrowed it to 0700"), 1u)
        << run.err;
    EXPECT_EQ(Count(run.err, "was writable by group or others (mode 0775); narrowed it to 0700"), 1u)
        << run.err;
    // Every file the game wrote is the player's alone.
    for (const char* name : {"prefs.db", "analytics.jsonl", "analytics.jsonl.upload", "logs/game.log",
                             "services/services.db", "services/operator-token", "services/tls/key.pem"})
        EXPECT_EQ(Mode(w.profile / name), 0600u) << name;
    // Once narrowed, there is nothing more to say.
    const auto again = testing::RunGameBinary({"--headless", "--profile", w.profile.string(), "--scene",
                                               "Main", "--seed", "1", "--script", script.string()},
                                              output.Path());
    ASSERT_EQ(again.status, 0) << again.err;
    // The second run uses the same folders without resetting their modes, so it also shows that
    // the game does not loosen them again.
    EXPECT_EQ(again.err.find("narrowed"), std::string::npos) << again.err;
}

TEST(HostileProfileFolderTest, APathTooLongForTheProfileIsRefusedBeforeAnythingIsMade) {
    testing::TempFolder temp;
    // Links in the temporary folder's own path are resolved first, so that the bytes counted here
    // are those of the real path.
    const fs::path base = fs::canonical(temp.Path());
    // Asked of the class itself, so both lengths tested below follow the limit if it changes.
    const std::size_t limit = SqlitePreferences::MaxFolderPathBytes();
    testing::TempFolder output;
    const fs::path script = output.Path() / "scenario.txt";
    WriteBytes(script, "wait 0.2\n");
    const auto runIn = [&](const fs::path& profile) {
        return testing::RunGameBinary({"--headless", "--profile", profile.string(), "--scene", "Main",
                                       "--seed", "1", "--script", script.string()},
                                      output.Path());
    };

    // One byte over the limit is the shortest path that must be refused; the same construction at
    // exactly the limit must work.
    const fs::path tooLong = PathOfLength(base / "long", limit + 1);
    ASSERT_EQ(tooLong.string().size(), limit + 1);
    const auto refused = runIn(tooLong);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("the profile folder path is too long"), std::string::npos) << refused.err;
    // Not even the first missing parent, "long", may have been created, so the length has to be
    // checked before any folder is.
    EXPECT_TRUE(fs::is_empty(base)) << "nothing may be left behind";

    const fs::path longest = PathOfLength(base / "long", limit);
    ASSERT_EQ(longest.string().size(), limit);
    // None of the folders on this path exist yet, so the game has to make the whole chain before
    // it can open the database in it.
    const auto taken = runIn(longest);
    EXPECT_EQ(taken.status, 0) << taken.err;
    EXPECT_TRUE(fs::exists(longest / "prefs.db"));
}

}  // namespace
}  // namespace gorlanth
