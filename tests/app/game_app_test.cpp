// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/GameApp.h"
#include "core/PrefKeys.h"
#include "headless/GadgetScene.h"
#include "platform/log/DebugLog.h"
#include "platform/settings/Settings.h"
#include "platform/store/PreferencesError.h"
#include "platform/store/ProfileLockedError.h"
#include "platform/store/memory/MemoryPreferences.h"
#include "platform/store/sqlite/SqlitePreferences.h"
#include "support/ReadFile.h"

// The environment of the test process, which Spawn copies and changes for its child. POSIX leaves
// this declaration to the program.
extern char** environ;

namespace gorlanth::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// mkdtemp replaces the six X characters in place and creates the folder for the owner alone, so it
// needs a writable buffer and the finished name is read back from the same string.
fs::path MakeTempDir() {
    std::string pattern = (fs::path(::testing::TempDir()) / "gorlanth-app-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// A missing or malformed file throws, which fails the calling test with a message instead of
// letting it go on with an empty value.
json ReadJson(const fs::path& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("no file " + file.string());
    return json::parse(in);
}

// The stream is a temporary that closes at the end of the statement, so the whole text is in the
// file before a game is started on it. An existing file is replaced.
void WriteText(const fs::path& file, const std::string& text) {
    std::ofstream(file) << text;
}

/// The app in this process, on the gadget scenes and an in-memory store, with its own environment.
class GameAppTest : public ::testing::Test {
  protected:
    // The log is shared by the whole process, so lines left by an earlier test are dropped here.
    // The profile is just a path at this point and no folder is made for it.
    void SetUp() override {
        dir = MakeTempDir();
        profile = dir / "profile";
        DebugLog::Get().Reset();
        DebugLog::Get().SetStderr(false);
    }
    void TearDown() override {
        DebugLog::Get().Reset();
        fs::remove_all(dir);
    }

    // Each call builds a new GameApp and empties both streams, so the texts belong to the latest
    // run. Files in the profile folder stay between calls within one test.
    int Run(std::vector<std::string> args) {
        out.str("");
        err.str("");
        GameApp app(opener, out, err);
        app.SetScenes(scenes);
        // Variables come from the env map alone, so the language settings of the machine cannot
        // change a result. A name that is not in the map reads as unset.
        app.SetEnvironment([this](const char* name) -> const char* {
            auto it = env.find(name);
            return it == env.end() ? nullptr : it->second.c_str();
        });
        return app.Run(args);
    }
    /// --headless on the profile in the temporary folder, the gadget scene, seed 1, then `more`.
    int RunHeadless(std::vector<std::string> more) {
        std::vector<std::string> args = {"--headless", "--profile", profile.string(), "--scene", "Gadgets",
                                         "--seed",     "1"};
        args.insert(args.end(), more.begin(), more.end());
        return Run(args);
    }
    // Each call writes the same file, so a later script replaces an earlier one within a test.
    std::string Script(const std::string& text) {
        const fs::path file = dir / "scenario.txt";
        WriteText(file, text);
        return file.string();
    }

    fs::path dir;
    fs::path profile;
    // A test may replace this before calling Run, as the one with the broken scene does.
    std::function<void(Engine&)> scenes = RegisterGadgetScenes;
    std::map<std::string, std::string> env;
    // Counts calls to the opener below. Tests set it back to zero to tell a refusal before the
    // profile was opened from one after it.
    int opened = 0;
    // Ignores the folder and hands out a new, empty store each time, so no stored value passes
    // from one Run to the next. Tests of a failing profile replace it.
    GameApp::StoreOpener opener = [this](const fs::path&,
                                         std::vector<std::string>&) -> std::unique_ptr<Preferences> {
        ++opened;
        return std::make_unique<MemoryPreferences>();
    };
    std::ostringstream out;
    std::ostringstream err;
};

// Covers both ways to give a value, "--seed 1" and "--seed=1", then the state when nothing is
// given.
TEST_F(GameAppTest, ParsesEveryOption) {
    const auto o =
        GameOptions::Parse({"--headless", "--realtime", "--profile", "p", "--seed=4294967295", "--culture",
                            "ru_RU.UTF-8", "--scene=Start", "--script", "s.txt", "--dump", "d.json",
                            "--system-language", "Ukrainian", "--settings", "my.json"});
    EXPECT_TRUE(o.headless);
    EXPECT_TRUE(o.realtime);
    EXPECT_EQ(o.profile, fs::path("p"));
    // The largest 32-bit value is still accepted. The next one is refused in the test below.
    EXPECT_EQ(o.seed, 4294967295u);
    ASSERT_TRUE(o.culture);
    // The locale spelling of the system, ru_RU.UTF-8, comes out as the culture name with a hyphen
    // and without the encoding.
    EXPECT_EQ(o.culture->name, "ru-RU");
    EXPECT_EQ(o.scene, "Start");
    EXPECT_EQ(o.script, fs::path("s.txt"));
    EXPECT_EQ(o.dump, fs::path("d.json"));
    EXPECT_EQ(o.systemLanguage, "Ukrainian");
    EXPECT_EQ(o.settings, fs::path("my.json"));
    // The flag is a short way to choose the scene Decoder, and like other flags it takes no value.
    EXPECT_EQ(GameOptions::Parse({"--headless", "--decoder"}).scene, "Decoder");
    EXPECT_THROW(GameOptions::Parse({"--decoder=yes"}), std::invalid_argument);
    const auto none = GameOptions::Parse({});
    EXPECT_FALSE(none.headless || none.realtime || none.help || none.seed || none.culture || none.script);

    EXPECT_EQ(Run({"--help"}), 0);
    EXPECT_NE(out.str().find("--script FILE"), std::string::npos);
    // Help is answered without touching the player's store.
    EXPECT_EQ(opened, 0);
}

// The flag storeOpened separates faults found in the command line from the unknown scene, which is
// found after the profile has been opened.
TEST_F(GameAppTest, ABadOptionExitsWithStatus2AndAMessage) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
        bool storeOpened;
    };
    const Case cases[] = {
        {{"--bogus"}, "unknown option --bogus", false},
        {{"stray"}, "unexpected argument \"stray\"", false},
        {{"--seed"}, "option --seed needs a value", false},
        {{"--seed", "many"}, "--seed needs a whole number", false},
        {{"--seed", "-1"}, "--seed needs a whole number", false},
        {{"--seed", "4294967296"}, "--seed needs a whole number", false},
        {{"--culture", "xx-YY"}, "unknown culture \"xx-YY\"", false},
        {{"--profile", ""}, "option --profile needs a value", false},
        {{"--headless=yes"}, "option --headless takes no value", false},
        {{"--headless", "--script", "/no/such/scenario.txt"},
         "cannot read the script /no/such/scenario.txt",
         false},
        {{"--headless", "--scene", "Nowhere"}, "no scene named \"Nowhere\"", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        opened = 0;
        std::vector<std::string> args = c.args;
        // The profile is added just where the run gets that far, which keeps its files in the
        // temporary folder. The other rows stay as written, so that "--seed" on its own remains
        // the last argument and really lacks its value.
        if (c.storeOpened) args.insert(args.end(), {"--profile", profile.string()});
        EXPECT_EQ(Run(args), 2);
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
        EXPECT_EQ(opened, c.storeOpened ? 1 : 0);
    }
}

TEST_F(GameAppTest, ASettingsFileThatIsNotASmallRegularFileExitsWithStatus2BeforeTheProfile) {
    // A named pipe nobody writes to would hold the game before its window for ever; a huge file would be
    // read whole into memory; a deep one would take the parser down.
    const fs::path pipe = dir / "pipe.json";
    // Nothing opens the pipe for writing, so a plain open for reading would block.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const fs::path huge = dir / "huge.json";
    {
        // This local stream hides the fixture's member of the same name. The block closes it, so
        // all bytes are written before the run starts.
        std::ofstream out(huge);
        // The filler alone has the length of the limit, and the JSON around it takes the file a
        // few bytes over. The text is valid JSON, which leaves its size as the reason to refuse
        // it.
        out << "{\"comment\": \"" << std::string(Settings::kMaxFileBytes, 'x') << "\"}";
    }
    const fs::path deep = dir / "deep.json";
    // One hundred levels against a limit of 64, in a file of 200 bytes, so this one passes the
    // size check and fails on depth.
    WriteText(deep, std::string(100, '[') + std::string(100, ']'));
    struct Case {
        fs::path file;
        std::string message;
    };
    const Case cases[] = {
        {pipe, ": cannot be read: it is a named pipe, not a regular file"},
        {huge, ": cannot be read: it is larger than 1048576 bytes"},
        {deep, ": not a JSON object: nested deeper than 64 levels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.filename().string());
        opened = 0;
        // The pipe case would never come back if it blocked: the test's own time-out catches that.
        EXPECT_EQ(RunHeadless({"--settings", c.file.string()}), 2);
        EXPECT_NE(err.str().find("gorlanth: " + c.file.string() + c.message), std::string::npos) << err.str();
        // The settings are checked first, so a bad file leaves the profile unopened.
        EXPECT_EQ(opened, 0);
    }
}

TEST_F(GameAppTest, AScenarioLineThatNamesNothingExitsWithStatus2NamingTheLine) {
    const std::string script =
        Script("call Gadget.Bump\n# fine so far\ncall Gadget.Jump 1\ncall Gadget.Bump\n");
    EXPECT_EQ(RunHeadless({"--script", script, "--dump", (dir / "end.json").string()}), 2);
    EXPECT_NE(err.str().find("scenario.txt: line 3: "), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("call Gadget.Jump 1"), std::string::npos) << err.str();
    // A run stopped by its scenario leaves no final dump, although one was asked for.
    EXPECT_FALSE(fs::exists(dir / "end.json"));

    // A line that does not parse stops the run before the profile is opened.
    opened = 0;
    EXPECT_EQ(RunHeadless({"--script", Script("wait 1\nwait a while\n")}), 2);
    EXPECT_NE(err.str().find("line 2: "), std::string::npos) << err.str();
    EXPECT_EQ(opened, 0);
}

TEST_F(GameAppTest, ASceneThatCannotBeAssembledEndsTheRunWithStatus1AndItsName) {
    // Adds a scene to the usual ones, so the run can start on the gadgets and move to the broken
    // scene from there.
    scenes = [](Engine& e) {
        RegisterGadgetScenes(e);
        e.RegisterScene("Broken", [](Engine& b) {
            // One object exists already when the exception comes, so the scene fails halfway
            // through its assembly.
            b.CreateObject("Half");
            throw std::runtime_error("roster is empty");
        });
    };
    const std::string message = "Scene 'Broken' could not be assembled: roster is empty";
    // The scene is reached from the scenario here and is the starting scene in the run below. Both
    // ways must give the same message and status 1, since the command line itself was in order.
    EXPECT_EQ(RunHeadless({"--script", Script("scene Broken\ncall Gadget.Bump\n")}), 1);
    EXPECT_NE(err.str().find(message), std::string::npos) << err.str();
    // Calls Run directly because RunHeadless already names the scene Gadgets.
    EXPECT_EQ(Run({"--headless", "--profile", profile.string(), "--scene", "Broken"}), 1);
    EXPECT_NE(err.str().find(message), std::string::npos) << err.str();
}

TEST_F(GameAppTest, EveryGameClassIsKnownBeforeItsFirstObjectAppears) {
    // The gadget scene holds no game component; the driver still knows them by name.
    EXPECT_EQ(RunHeadless({"--script", Script("call Buff.Btn_Click_x3\n")}), 2);
    // The driver words an absent object and an unknown class differently. Getting the first
    // message and not the second proves that the class was registered.
    EXPECT_NE(err.str().find("no live Buff in scene"), std::string::npos) << err.str();
    EXPECT_EQ(err.str().find("no component class"), std::string::npos) << err.str();
}

TEST_F(GameAppTest, TheScenarioStartsBeforeTheFirstFrameAndTheDumpsShowTheRun) {
    const fs::path start = dir / "start.json";
    const fs::path end = dir / "end.json";
    // The path is quoted in the script so that a space in the temporary folder's name does not
    // split it.
    const std::string script =
        Script("dump \"" + start.string() + "\"\nwait 0.5\ncall Gadget.Add 3\ncall Gadget.Fail\n");
    // Fatal, because the dumps read below exist only after a run that succeeded.
    ASSERT_EQ(RunHeadless({"--script", script, "--dump", end.string()}), 0) << err.str();

    const json first = ReadJson(start);
    EXPECT_EQ(first["scene"], "Gadgets");
    // The first command ran before a frame was drawn, so the counters are still at zero.
    EXPECT_EQ(first["time"]["frames"], 0);
    EXPECT_EQ(first["time"]["game"], 0.0);
    EXPECT_EQ(first["components"]["Gadget"]["count"], 0);
    const json last = ReadJson(end);
    // Game time is a sum of frame steps, so it is compared with a small tolerance.
    EXPECT_NEAR(last["time"]["game"].get<double>(), 0.5, 1e-9);
    // The count went from 0 in the first dump to 3 through the one call of Gadget.Add.
    EXPECT_EQ(last["components"]["Gadget"]["count"], 3);
    // A component method that throws is logged as an error and does not end the run, which still
    // returned 0 above.
    EXPECT_EQ(last["log"].back(), json::parse(R"({"level": "error", "text": "Gadget.Fail failed: boom"})"));
    EXPECT_TRUE(last["analytics"].is_array());
    EXPECT_TRUE(last["sounds"].is_array());
    // The log and the analytics go to the profile folder.
    EXPECT_NE(ReadFile(profile / "logs" / "game.log").find("[error] Gadget.Fail failed: boom"),
              std::string::npos);
    EXPECT_TRUE(fs::exists(profile / "analytics.jsonl"));
}

TEST_F(GameAppTest, WithoutADumpNothingIsRememberedInMemory) {
    // The log belongs to the whole process, so the test compares the number of lines before and
    // after instead of expecting none.
    const std::size_t before = DebugLog::Get().Lines().size();
    ASSERT_EQ(RunHeadless({"--script", Script("call Gadget.Fail\nwait 1\n")}), 0) << err.str();
    EXPECT_EQ(DebugLog::Get().Lines().size(), before);
    // The error did occur and reached the file, so the unchanged count above is not simply a run
    // with nothing to log.
    EXPECT_NE(ReadFile(profile / "logs" / "game.log").find("Gadget.Fail failed"), std::string::npos);
}

TEST_F(GameAppTest, SeedLanguageAndCultureComeFromTheOptionsElseTheEnvironment) {
    struct Case {
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        std::string language;
        std::string culture;
    };
    // LANG set to Ukrainian changes the language but leaves the culture at en-US, while LC_ALL set
    // to Russian changes both. In the last row the options win over LC_ALL.
    const Case cases[] = {
        {{}, {}, "English", "en-US"},
        {{}, {{"LANG", "uk_UA.UTF-8"}}, "Ukrainian", "en-US"},
        {{}, {{"LC_ALL", "ru_RU.UTF-8"}}, "Russian", "ru-RU"},
        {{"--system-language", "German", "--culture", "en-US"},
         {{"LC_ALL", "ru_RU.UTF-8"}},
         "German",
         "en-US"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // Replaces the whole map, so no variable carries over from the row before.
        env = c.env;
        const fs::path end = dir / "env.json";
        std::vector<std::string> args = {"--script", Script("wait 0.1\n"), "--dump", end.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ASSERT_EQ(RunHeadless(args), 0) << err.str();
        const json g = ReadJson(end)["components"]["Gadget"];
        EXPECT_EQ(g["language"], c.language);
        EXPECT_EQ(g["culture"], c.culture);
    }

    // The same seed gives the same draws.
    auto draw = [&](const char* seed) {
        const fs::path end = dir / "seed.json";
        // Spelled out with Run because RunHeadless fixes the seed at 1.
        EXPECT_EQ(Run({"--headless", "--profile", profile.string(), "--scene", "Gadgets", "--seed", seed,
                       "--script", Script("wait 0.1\n"), "--dump", end.string()}),
                  0);
        return ReadJson(end)["components"]["Gadget"]["draw"].get<int>();
    };
    EXPECT_EQ(draw("5"), draw("5"));
    // Draws repeat for a given seed, so this result is the same on each run and does not depend on
    // luck.
    EXPECT_NE(draw("5"), draw("6"));
}

// Checks that a failing opener decides the exit status, 3 for a profile in use and 1 for other
// store errors, and that logs and analytics are not started before it succeeds.
TEST_F(GameAppTest, AProfileThatCannotBeOpenedStopsTheRunBeforeAnythingIsWritten) {
    struct Case {
        std::function<void(const fs::path&)> fail;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {[](const fs::path& folder) { throw ProfileLockedError(folder); }, 3,
         "is in use by another Gorlanth process"},
        {[](const fs::path&) { throw PreferencesError("disk on fire"); }, 1, "disk on fire"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // The folder is made here because fs::is_empty throws on a path that does not exist.
        fs::create_directories(profile);
        opener = [&](const fs::path& folder, std::vector<std::string>&) -> std::unique_ptr<Preferences> {
            c.fail(folder);
            // Not reached with these rows, as both throw, but the lambda has to return a store
            // pointer.
            return nullptr;
        };
        EXPECT_EQ(RunHeadless({"--script", Script("wait 1\n")}), c.status);
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
        // An empty folder shows that the log and analytics files had not been created.
        EXPECT_TRUE(fs::is_empty(profile));
    }
}

// --- the real binary ---

/// Runs the game binary with `args`, its output to files; returns its pid.
/// Environment changes for a spawned game: a name with a value sets it, without one removes it.
using EnvChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Returns as soon as the child has started, so a caller can signal it while it runs. Each pid has
// to be given to Wait, which collects the status and keeps the child from staying behind as a
// zombie.
pid_t Spawn(const std::vector<std::string>& args, const fs::path& out, const fs::path& err,
            const EnvChanges& envChanges = {}) {
    // These actions run in the child before the program starts and put its standard output and
    // standard error into files, which the test can read even while the game is running.
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // An ignored signal stays ignored in a new program. Resetting these two to their defaults lets
    // the game receive SIGINT and SIGTERM even when the test runner was started with them ignored.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    posix_spawnattr_setsigdefault(&attr, &signals);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    std::vector<std::string> all = {GORLANTH_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    // The pointers lead into the strings of the vector above, which must stay unchanged until the
    // spawn is done. The list ends in a null pointer, as exec requires.
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        // The name is the part before the first equals sign: for "LANG=en_US" it is "LANG".
        const std::string name = entry.substr(0, entry.find('='));
        const bool changed =
            std::any_of(envChanges.begin(), envChanges.end(), [&](const auto& c) { return c.first == name; });
        // A variable about to be changed is left out of the copy, so the child does not get two
        // entries with the same name.
        if (!changed) envText.push_back(entry);
    }
    // A change without a value adds nothing here, and since its old entry was skipped above, the
    // variable is gone for the child.
    for (const auto& [name, value] : envChanges)
        if (value) envText.push_back(name + "=" + *value);
    // Filled after the texts are complete, because a growing vector moves its strings and would
    // leave earlier pointers dangling.
    std::vector<char*> envp;
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn returns the error number itself. The pid is meaningful only when that is zero.
    const int rc = posix_spawn(&pid, GORLANTH_BINARY, &files, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) throw std::runtime_error("cannot start " GORLANTH_BINARY);
    return pid;
}

/// The exit status, or -N when killed by signal N.
int Wait(pid_t pid) {
    int status = 0;
    // The value -1000 lies outside the range of exit statuses and negated signals, so a failed
    // wait cannot be mistaken for either. A child ended by SIGTERM gives -15.
    if (::waitpid(pid, &status, 0) != pid) return -1000;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? -WTERMSIG(status) : -1000;
}

// Runs the built game as its own process with a real store on disk. This covers what the tests
// above replace: the profile lock, file permissions, rendering and signals.
class GorlanthBinaryTest : public ::testing::Test {
  protected:
    void SetUp() override { dir = MakeTempDir(); }
    void TearDown() override { fs::remove_all(dir); }
    int RunToEnd(const std::vector<std::string>& args) {
        // Blocks until the game has ended. Both output files are overwritten by the next run, so a
        // test reads them before it starts another.
        return Wait(Spawn(args, dir / "out.txt", dir / "err.txt"));
    }

    fs::path dir;
};

TEST_F(GorlanthBinaryTest, AScenarioOnTheMainSceneEndsWithItsDump) {
    const fs::path profile = dir / "profile";
    const fs::path start = dir / "start.json";
    const fs::path end = dir / "end.json";
    const fs::path script = dir / "scenario.txt";
    // The two waits add up to the 3.5 seconds expected in the final dump. The quoted value
    // contains a space, to show that it is stored whole.
    WriteText(script,
              "# three seconds of play, a tap and a stored value\n"
              "dump \"" +
                  start.string() +
                  "\"\n"
                  "wait 3\n"
                  "call EngineClicker.AttackEnemy\n"
                  "pref set ScenarioMark string \"two words\"\n"
                  "wait 0.5\n");
    ASSERT_EQ(RunToEnd({"--headless", "--profile", profile.string(), "--seed", "1", "--script",
                        script.string(), "--dump", end.string()}),
              0)
        << ReadFile(dir / "err.txt");

    const json first = ReadJson(start);
    EXPECT_EQ(first["time"]["frames"], 0);
    const json last = ReadJson(end);
    EXPECT_EQ(last["scene"], "Main");
    EXPECT_NEAR(last["time"]["game"].get<double>(), 3.5, 1e-6);
    EXPECT_EQ(last["prefs"]["ScenarioMark"], json::parse(R"({"type": "string", "value": "two words"})"));
    EXPECT_EQ(last["prefs"]["DataUser_CurrencyStar"]["type"], "int");
    // Fatal, because the lines after it look inside this object.
    ASSERT_TRUE(last["components"].contains("EngineClicker")) << last["components"].dump();
    EXPECT_GE(last["components"]["EnemyAI"]["Enemy"].size(), 8u);
    for (const char* key : {"analytics", "log", "sounds"}) EXPECT_TRUE(last[key].is_array()) << key;
    EXPECT_FALSE(last["log"].empty());

    // Everything the run wrote is the player's alone.
    for (const fs::path& file : {end, profile / "prefs.db", profile / "logs" / "game.log"}) {
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0) << file;
        // The mask 077 keeps the bits for group and others. Mode 0600 gives 0, while 0644 would
        // give 044 and fail.
        EXPECT_EQ(st.st_mode & 077, 0u) << file;
    }
    // The store was written back: the next run on the profile sees the value.
    SqlitePreferences reopened(profile);
    // Read through a new store on the same folder after the game has exited, so the value must
    // have come from disk.
    EXPECT_EQ(reopened.GetString("ScenarioMark"), "two words");
}

TEST_F(GorlanthBinaryTest, AnAssetsFolderGivenOnTheCommandLineReplacesTheBuiltInOne) {
    const fs::path assets = dir / "assets";
    fs::create_directories(assets / "Lang");
    // A language table with two keys and texts chosen for this test, so finding them in the dump
    // proves where they were read. The folder has no settings file, which is why the run names one
    // with --settings.
    WriteText(assets / "Lang" / "Main.csv", "Key,English\nMain.Gems,Cash out\nMain.AutoClicker,Robot\n");
    const fs::path end = dir / "end.json";
    WriteText(dir / "scenario.txt", "wait 0.1\n");
    ASSERT_EQ(
        RunToEnd({"--headless", "--profile", (dir / "profile").string(), "--assets", assets.string(),
                  "--settings", GORLANTH_ASSETS_DIR "/settings.json", "--scene", "Main", "--system-language",
                  "English", "--script", (dir / "scenario.txt").string(), "--dump", end.string()}),
        0)
        << ReadFile(dir / "err.txt");
    const json state = ReadJson(end);
    EXPECT_EQ(state["components"]["LocalizationSystem"]["TMenu"][0]["text"], "Cash out");
    bool robot = false;
    // The flag stays false when no label has this key, so a missing label fails the test just like
    // a wrong text.
    for (const auto& text : state["components"]["LocalizedText"])
        if (text["Key"] == "Main.AutoClicker") robot = text["Target"]["text"] == "Robot";
    EXPECT_TRUE(robot);
}

TEST_F(GorlanthBinaryTest, AProfileInUseByAnotherProcessIsLeftAlone) {
    const fs::path profile = dir / "profile";
    // Held by pointer so that the lock can be given up at a chosen moment, before the profile is
    // opened again below.
    auto holder = std::make_unique<SqlitePreferences>(profile);
    holder->SetInt("Mine", 1);
    // Writes the value out now, so that the time read on the next line is not moved later by the
    // test's own store.
    holder->Flush();
    const auto before = fs::last_write_time(profile / "prefs.db");
    // If the game got past the lock, it would change the stored 1 to 2, which the last check would
    // notice.
    WriteText(dir / "scenario.txt", "pref set Mine int 2\n");
    EXPECT_EQ(
        RunToEnd({"--headless", "--profile", profile.string(), "--script", (dir / "scenario.txt").string()}),
        3);
    EXPECT_NE(ReadFile(dir / "err.txt").find("in use by another Gorlanth process"), std::string::npos)
        << ReadFile(dir / "err.txt");
    EXPECT_FALSE(fs::exists(profile / "logs"));
    EXPECT_FALSE(fs::exists(profile / "analytics.jsonl"));
    // The file time shows that the refused game did not write to the database either.
    EXPECT_EQ(fs::last_write_time(profile / "prefs.db"), before);
    // Gives up the profile first, since a second store on it would be refused while this one is
    // open.
    holder.reset();
    EXPECT_EQ(SqlitePreferences(profile).GetInt("Mine"), 1);
}

/// Width and height from a PNG's header, or {0, 0} when the file is not a PNG.
std::pair<int, int> PngSize(const fs::path& file) {
    const std::string bytes = ReadFile(file);
    // A PNG starts with eight signature bytes, of which bytes 1 to 3 spell its name. The two sizes
    // end at byte 24, so a shorter file is turned away before anything is read from it.
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
    auto be32 = [&](std::size_t at) {
        int v = 0;
        // PNG numbers have the highest byte first. A height of 960 is stored as 0, 0, 3, 192,
        // giving 3 * 256 + 192. Without the cast, 192 would become -64 where char is signed and
        // spoil the result.
        for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    // Width and height are the first two fields of the header chunk, after the signature and the
    // chunk's own length and type.
    return {be32(16), be32(20)};
}

TEST_F(GorlanthBinaryTest, HeadlessScreenshotsFromTheScenarioAndAtTheEnd) {
    const fs::path profile = dir / "profile";
    const fs::path script = dir / "scenario.txt";
    // The press and the half second after the first picture give the scene time to change before
    // the second one is taken at the end.
    WriteText(script, "wait 1\nscreenshot \"" + (dir / "mid.png").string() +
                          "\"\npress EngineClicker.AEnemy\nwait 0.5\n");
    // No display, and none needed.
    ASSERT_EQ(Wait(Spawn({"--headless", "--profile", profile.string(), "--scene", "Main", "--seed", "1",
                          "--script", script.string(), "--screenshot", (dir / "end.png").string()},
                         dir / "out.txt", dir / "err.txt",
                         {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}})),
              0)
        << ReadFile(dir / "err.txt");
    EXPECT_EQ(PngSize(dir / "mid.png"), std::make_pair(540, 960));
    EXPECT_EQ(PngSize(dir / "end.png"), std::make_pair(540, 960));
    // Different bytes show that the second picture was drawn anew and is not a copy of the first.
    EXPECT_NE(ReadFile(dir / "mid.png"), ReadFile(dir / "end.png"));
    // A screenshot that cannot be written names the scenario line and fails the run.
    WriteText(script, "wait 0.1\nscreenshot /nonexistent-folder/x.png\n");
    // The script is valid and fails while running, so the status is 1 and not the 2 of a bad
    // command line.
    EXPECT_EQ(RunToEnd({"--headless", "--profile", profile.string(), "--script", script.string()}), 1);
    EXPECT_NE(ReadFile(dir / "err.txt").find("line 2"), std::string::npos) << ReadFile(dir / "err.txt");
}

TEST_F(GorlanthBinaryTest, WithoutADisplayPlayExitsOneAndNamesHeadless) {
    const fs::path profile = dir / "profile";
    // The driver variable is removed along with both display variables, because a value such as
    // offscreen would let the window open without a display.
    const int status = Wait(Spawn(
        {"--profile", profile.string()}, dir / "out.txt", dir / "err.txt",
        {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", std::nullopt}}));
    EXPECT_EQ(status, 1);
    const std::string err = ReadFile(dir / "err.txt");
    EXPECT_NE(err.find("--headless"), std::string::npos) << err;
    // Nothing of the player's was touched.
    EXPECT_FALSE(fs::exists(profile));
}

TEST_F(GorlanthBinaryTest, AMissingFontNamesTheFontNotHeadless) {
    // A display there is: playing without one would not mend a font that is not there.
    const int status =
        Wait(Spawn({"--profile", (dir / "profile").string(), "--font", (dir / "absent.ttf").string()},
                   dir / "out.txt", dir / "err.txt", {{"SDL_VIDEODRIVER", "offscreen"}}));
    EXPECT_EQ(status, 1);
    const std::string err = ReadFile(dir / "err.txt");
    EXPECT_NE(err.find("absent.ttf"), std::string::npos) << err;
    EXPECT_NE(err.find("--font"), std::string::npos) << err;
    // The advice to play without a display belongs to a missing display and would mislead here.
    EXPECT_EQ(err.find("--headless"), std::string::npos) << err;
}

TEST_F(GorlanthBinaryTest, PlayOpensTheWindowAndATerminationIsACleanExit) {
    const fs::path profile = dir / "profile";
    // SDL's off-screen video driver: a real window and renderer with no display behind them.
    const pid_t pid = Spawn({"--profile", profile.string(), "--seed", "1", "--scene", "Main"},
                            dir / "out.txt", dir / "err.txt",
                            {{"SDL_VIDEODRIVER", "offscreen"},
                             {"SDL_RENDER_DRIVER", "software"},
                             {"SDL_AUDIODRIVER", "dummy"},
                             // What the system's video libraries leave behind is theirs (see window_test).
                             {"ASAN_OPTIONS", "detect_leaks=0"}});
    // An upper limit for a slow machine, not a fixed wait. The steady clock is used because it
    // does not jump when the system time is set.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Until the status line beside the window shows Stars that the auto-clicker earned (it strikes at 1 s of
    // game time, however slowly a loaded machine draws).
    const std::regex earned(R"(Stars: [1-9])");
    // The output file is read again on each pass while the game is still writing to it. The loop
    // also ends at the deadline, and the check for Stars at the end then tells whether they were
    // earned.
    while (std::chrono::steady_clock::now() < deadline &&
           !std::regex_search(ReadFile(dir / "out.txt"), earned))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::kill(pid, SIGTERM);
    // A zero shows that the game handled the signal and left in the ordinary way. Killed outright,
    // it would give -15.
    EXPECT_EQ(Wait(pid), 0) << ReadFile(dir / "err.txt");
    EXPECT_NE(ReadFile(dir / "err.txt").find("Window open"), std::string::npos) << ReadFile(dir / "err.txt");
    // The store was written back on the way out, with the Stars the auto-clicker earned meanwhile.
    SqlitePreferences reopened(profile);
    EXPECT_GT(Read(reopened, keys::DataUser_CurrencyStar), 0);
    // The enemy's health is stored too, so the state of the fight was saved along with the
    // currency.
    EXPECT_TRUE(Has(reopened, keys::CurrentEnemyHealth));
}

}  // namespace
}  // namespace gorlanth::testing
