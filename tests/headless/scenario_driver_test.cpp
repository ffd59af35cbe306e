// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "headless/HeadlessWorld.h"
#include "platform/headless/ScenarioError.h"
#include "platform/online/ServicesControl.h"
#include "support/TempFolder.h"

namespace gorlanth::testing {
namespace {

// Each script runs in a world of its own, so counts start from zero and the cases cannot affect
// one another. The checks look at what the listeners and fields received, not at the driver.
TEST(ScenarioDriverTest, EveryCommandReachesTheGameAsAPlayerWould) {
    struct Case {
        const char* script;
        std::function<void(HeadlessWorld&)> check;
    };
    const Case cases[] = {
        {"call Gadget.Bump\ncall Gadget.Bump", [](HeadlessWorld& w) { EXPECT_EQ(w.TheGadget().count, 2); }},
        {"call Gadget.Add 40\ncall Gadget.Add -2",
         [](HeadlessWorld& w) { EXPECT_EQ(w.TheGadget().count, 38); }},
        {"call Gadget.Put \"two words\" 7",
         [](HeadlessWorld& w) {
             // The quotes make two words one argument, which leaves 7 as the second.
             EXPECT_EQ(w.TheGadget().said, "two words");
             EXPECT_EQ(w.TheGadget().count, 7);
         }},
        // The number of arguments picks the form.
        {"call Gadget.Say hi", [](HeadlessWorld& w) { EXPECT_EQ(w.TheGadget().said, "hi"); }},
        {"call Gadget.Say Title \"the text\"",
         [](HeadlessWorld& w) { EXPECT_EQ(w.TheGadget().said, "Title|the text"); }},
        {"press Gadget.button\npress Gadget.button",
         [](HeadlessWorld& w) { EXPECT_EQ(w.TheGadget().presses, 2); }},
        // A field naming an object presses the button on it.
        {"press Gadget.panel", [](HeadlessWorld& w) { EXPECT_EQ(w.TheGadget().panelPresses, 1); }},
        // Greyed out or hidden: the press goes nowhere, and the run goes on.
        {"press Gadget.locked\npress Gadget.hidden\ncall Gadget.Bump",
         [](HeadlessWorld& w) {
             // Both controls have listeners that would raise `presses`, so 0 means the presses
             // were held back. The count of 1 shows that the line after them still ran.
             EXPECT_EQ(w.TheGadget().presses, 0);
             EXPECT_EQ(w.TheGadget().count, 1);
         }},
        {"type Gadget.input \"Ann Lee\"",
         [](HeadlessWorld& w) {
             // The text arrives as one change, so the listener hears the full string once and not
             // letter by letter.
             EXPECT_EQ(w.TheGadget().input->text, "Ann Lee");
             EXPECT_EQ(w.TheGadget().typed, std::vector<std::string>{"Ann Lee"});
         }},
        {"type Gadget.lockedInput text",
         [](HeadlessWorld& w) {
             // A locked field must keep its old text and also stay silent towards its listeners.
             EXPECT_EQ(w.TheGadget().lockedInput->text, "");
             EXPECT_TRUE(w.TheGadget().typed.empty());
         }},
        // Clamped to the slider's range; the listeners hear each change.
        {"slide Gadget.slider 2.5\nslide Gadget.slider 99",
         [](HeadlessWorld& w) {
             // The slider ends at 10, so 99 is cut to 10 and the listener hears the cut value.
             EXPECT_EQ(w.TheGadget().slides, (std::vector<float>{2.5f, 10.f}));
         }},
        {"choose Gadget.dropdown 2",
         [](HeadlessWorld& w) {
             // Indices start at 0, so 2 picks "high", the last of the three.
             EXPECT_EQ(w.TheGadget().dropdown->value, 2);
             EXPECT_EQ(w.TheGadget().chosen, std::vector<int>{2});
         }},
        {"pref set Coins int 12\npref set Rate float 0.5\npref set Name string \"A B\"",
         [](HeadlessWorld& w) {
             // Each value is read back through the getter of the type its line named, which would
             // show a value stored under the wrong type.
             EXPECT_EQ(w.prefs.GetInt("Coins"), 12);
             EXPECT_FLOAT_EQ(w.prefs.GetFloat("Rate"), 0.5f);
             EXPECT_EQ(w.prefs.GetString("Name"), "A B");
         }},
        {"pref set Coins int 12\npref delete Coins\npref delete NeverThere",
         [](HeadlessWorld& w) { EXPECT_FALSE(w.prefs.HasKey("Coins")); }},
        {"wait 0.5",
         [](HeadlessWorld& w) {
             // Half a second at 60 fps is 30 frames, and the Gadget's own count must agree with
             // the engine's.
             EXPECT_NEAR(w.engine->GameTime(), 0.5, 1e-9);
             EXPECT_EQ(w.engine->FrameCount(), 30);
             EXPECT_EQ(w.TheGadget().frames, 30);
         }},
        // A new scene stands at once, and the kept objects are still found.
        {"scene Twins\ncall Keeper.Bump",
         [](HeadlessWorld& w) {
             // There is no wait between the two lines: the second one already runs against the new
             // scene.
             EXPECT_EQ(w.engine->SceneName(), "Twins");
             EXPECT_EQ(w.engine->FindObjectOfType<Keeper>()->count, 1);
         }},
        // Of two gadgets the one on screen answers.
        {"scene Twins\ncall Gadget.Add 10",
         [](HeadlessWorld& w) {
             // The Gadget on the hidden object keeps its 1, and the visible one goes from 2 to 12.
             EXPECT_EQ(w.engine->FindObjectByName("First")->GetComponent<Gadget>()->count, 1);
             EXPECT_EQ(w.engine->FindObjectByName("Second")->GetComponent<Gadget>()->count, 12);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        HeadlessWorld w;
        // True means the script reached its end, so a press held back or the deletion of an
        // unknown key does not count as a failure.
        EXPECT_TRUE(w.Play(c.script));
        c.check(w);
    }
}

// An exception out of a game operation is treated unlike a faulty script line: it becomes an error
// in the log, and Play still returns true.
TEST(ScenarioDriverTest, AFailingOperationIsLoggedAndTheRunGoesOn) {
    HeadlessWorld w;
    EXPECT_TRUE(w.Play("call Gadget.Fail\ncall Gadget.Bump"));
    EXPECT_TRUE(w.Logged(LogLevel::Error, "Gadget.Fail failed: boom"));
    EXPECT_EQ(w.TheGadget().count, 1);
}

// These lines are well formed, so parsing accepts them and they fail when the driver looks up
// classes, members and values in the live game. That is why the first Bump has already taken
// effect when the error comes.
TEST(ScenarioDriverTest, ALineNamingWhatDoesNotExistStopsTheRunAtThatLine) {
    Absent::StaticClass();  // a class the game knows, though no scene here has one
    // The folder in the middle of the path is not created here, so the dump has nowhere to write
    // its file.
    const std::string missingDir =
        (std::filesystem::path(::testing::TempDir()) / "no-such-dir" / "s.json").string();
    struct Case {
        std::string line;
        std::string reason;
    };
    // The lookup can fail at each step: class, live object, member, kind of control, then the
    // value. 99999999999 consists of digits but does not fit an int, so it gets the same reason as
    // "many".
    const Case cases[] = {
        {"call Nobody.Bump", "no component class named \"Nobody\""},
        {"call Absent.Bump", "no live Absent in scene \"Gadgets\""},
        {"call Gadget.Jump", "Gadget has no operation \"Jump\""},
        {"call Gadget.Say a b c", "Gadget.Say takes no 3 arguments"},
        {"call Gadget.Bump 1", "Gadget.Bump takes no 1 arguments"},
        {"call Gadget.Add many", "not a whole number"},
        {"call Gadget.Add 99999999999", "not a whole number"},
        {"press Gadget.knob", "Gadget has no field \"knob\""},
        {"press Gadget.slider", "Gadget.slider refers to an object without a button"},
        {"press Gadget.count", "Gadget.count is not a button"},
        {"press Gadget.nothing", "Gadget.nothing refers to nothing"},
        {"type Gadget.button text", "Gadget.button refers to an object without an input field"},
        {"slide Gadget.input 1", "Gadget.input refers to an object without a slider"},
        {"choose Gadget.panel 0", "refers to an object without a drop-down"},
        {"choose Gadget.dropdown 3", "the drop-down has 3 options"},
        {"scene Nowhere", "no scene named \"Nowhere\""},
        {"dump " + missingDir, "cannot write the state"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        HeadlessWorld w;
        try {
            // The tested line is the third: a Bump comes first, then a blank line, and another
            // Bump follows.
            w.Play("call Gadget.Bump\n\n" + c.line + "\ncall Gadget.Bump\n");
            // Reached only if Play did not throw, which would otherwise let the case pass
            // unnoticed.
            ADD_FAILURE() << "ran: " << c.line;
        } catch (const ScenarioError& e) {
            // Blank lines count, so the number matches what an editor shows for the script.
            EXPECT_EQ(e.Line(), 3);
            EXPECT_NE(e.Reason().find(c.reason), std::string::npos) << e.Reason();
            EXPECT_NE(std::string(e.what()).find(c.line), std::string::npos) << e.what();
        }
        // The line before ran, the line after did not.
        EXPECT_EQ(w.TheGadget().count, 1);
    }
}

TEST(ScenarioDriverTest, AKeptReferenceIntoAFreedSceneIsNullInTheDumpAndRefersToNothing) {
    HeadlessWorld w;
    const std::filesystem::path dump = std::filesystem::path(::testing::TempDir()) / "kept-refs.json";
    // The first press works because the button still stands. Loading "Empty" then frees it while
    // the Keeper stays, and the dump is taken with the references already stale.
    EXPECT_TRUE(w.Play("press Keeper.retry\nscene Empty\ndump " + dump.string()));
    EXPECT_EQ(w.engine->FindObjectOfType<Gadget>(), nullptr);
    std::ifstream in(dump);
    const auto state = nlohmann::json::parse(in);
    const auto& keeper = state["components"]["Keeper"];
    // The keys stay in the dump with a null value; a field whose target is gone is not left out.
    EXPECT_EQ(keeper["popup"], nullptr);
    EXPECT_EQ(keeper["retry"], nullptr);
    try {
        // The same line that worked before the load now stops the script, which shows that the
        // reference was cleared and does not lead to freed memory.
        w.Play("press Keeper.retry");
        ADD_FAILURE() << "pressed a button that is gone";
    } catch (const ScenarioError& e) {
        EXPECT_NE(e.Reason().find("Keeper.retry refers to nothing"), std::string::npos) << e.Reason();
    }
    std::filesystem::remove(dump);
}

TEST(ScenarioDriverTest, AStopEndsTheRunBeforeTheNextLine) {
    HeadlessWorld w;
    int frames = 0;
    // A wait of 1 s would take 60 frames, so the stop falls in the middle of it. Play then returns
    // false, and the Bump on the next line must not run.
    w.runner->SetStopCheck([&] { return frames >= 10; });
    w.runner->SetFrameObserver([&] { ++frames; });
    EXPECT_FALSE(w.Play("wait 1\ncall Gadget.Bump"));
    EXPECT_EQ(frames, 10);
    EXPECT_EQ(w.TheGadget().count, 0);
}

/// Remembers what the services commands asked of the server.
class RecordingSession : public ServicesControl {
  public:
    void SetNetworkOff(bool) override {}
    void SetFault(const std::string&, const std::string&, const std::string&) override {}
    void SetGeo(const std::string&, const std::string&) override {}
    // An empty optional stands for "real", so the order and kind of the calls can be compared in
    // one go.
    void SetTime(std::optional<std::int64_t> unixTime) override { times.push_back(unixTime); }
    void SetConfig(const std::string& text) override { configs.push_back(text); }
    // Converts to a JSON null.
    nlohmann::json Dump() override { return nullptr; }

    std::vector<std::optional<std::int64_t>> times;
    std::vector<std::string> configs;
};

// 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold. Passing through a
// double would turn it into 9007199254740992 and fail the comparison.
TEST(ScenarioDriverTest, TheServicesCommandsHandOnExactlyWhatTheLineSays) {
    HeadlessWorld w;
    RecordingSession session;
    w.driver->SetServicesControl(&session);
    TempFolder dir;
    // Compared as text below, spaces included, so a driver that parsed the file and wrote it out
    // again in another layout would fail.
    const std::string config = R"({"game_version_Android": 12, "game_promocode": {"promocode": [[1]]}})";
    dir.Write("config.json", config);
    // The path is put in quotes because a temporary folder's name may contain spaces, which would
    // split it into several words.
    EXPECT_TRUE(w.Play("services time 9007199254740993\nservices time real\nservices config \"" +
                       (dir.Path() / "config.json").string() + "\""));
    EXPECT_EQ(session.times,
              (std::vector<std::optional<std::int64_t>>{std::int64_t{9007199254740993}, std::nullopt}));
    EXPECT_EQ(session.configs, std::vector<std::string>{config});
}

TEST(ScenarioDriverTest, AConfigurationNestedTooDeepStopsAtItsLineBeforeTheServerSeesIt) {
    HeadlessWorld w;
    RecordingSession session;
    w.driver->SetServicesControl(&session);
    TempFolder dir;
    // Far beyond the limit of 64, and deep enough that code recursing once per level could run out
    // of stack instead of reporting an error.
    const int depth = 100000;
    dir.Write("deep.json",
              R"({"game_promocode": )" + std::string(depth, '[') + std::string(depth, ']') + "}");
    try {
        w.Play("call Gadget.Bump\nservices config \"" + (dir.Path() / "deep.json").string() +
               "\"\ncall Gadget.Bump");
        ADD_FAILURE() << "the configuration was handed on";
    } catch (const ScenarioError& e) {
        EXPECT_EQ(e.Line(), 2);
        EXPECT_NE(e.Reason().find("nests deeper than 64 levels"), std::string::npos) << e.Reason();
    }
    // The depth is checked before the hand-over: the session must not have received the text at
    // all.
    EXPECT_TRUE(session.configs.empty());
    EXPECT_EQ(w.TheGadget().count, 1);
}

}  // namespace
}  // namespace gorlanth::testing
