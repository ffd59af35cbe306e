// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "headless/HeadlessWorld.h"
#include "platform/audio/AudioOutput.h"
#include "platform/headless/StateDump.h"

namespace gorlanth::testing {
namespace {

using nlohmann::json;

// Goes through text and back, so the tests see what a reader of the file would see. The plain json
// type also ignores the order of keys when comparing. `firstLogLine` leaves out log lines before
// that index.
json Dump(HeadlessWorld& w, std::size_t firstLogLine = 0) {
    return json::parse(StateDump(*w.engine, firstLogLine).Collect().dump());
}

TEST(StateDumpTest, ShowsSceneTimeAndPrefsWithTheirTypes) {
    HeadlessWorld w;
    w.prefs.SetInt("Coins", -3);
    // Widened to a double, this float is about 0.10000000149. The comparison expects a plain 0.1,
    // so the dump must write the short form.
    w.prefs.SetFloat("Rate", 0.1f);
    w.prefs.SetString("Name", "Ann");
    w.runner->RunFor(0.5);
    const json d = Dump(w);
    EXPECT_EQ(d["scene"], "Gadgets");
    EXPECT_NEAR(d["time"]["game"].get<double>(), 0.5, 1e-9);
    EXPECT_EQ(d["prefs"], json::parse(R"({
        "Coins": {"type": "int", "value": -3},
        "Rate": {"type": "float", "value": 0.1},
        "Name": {"type": "string", "value": "Ann"}})"));
    // The top level keeps a fixed order, so dumps compare line by line.
    std::vector<std::string> keys;
    // Uses Collect directly, because Dump's round trip through plain json would sort the keys and
    // hide their real order.
    const auto ordered = StateDump(*w.engine).Collect();
    for (const auto& [k, v] : ordered.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"scene", "time", "prefs", "components", "analytics", "log",
                                              "sounds", "screen"}));
}

TEST(StateDumpTest, ShowsEachRegisteredFieldOfTheGamesComponents) {
    HeadlessWorld w;
    w.Play("call Gadget.Put \"said it\" 4\nchoose Gadget.dropdown 1\nslide Gadget.slider 3");
    // Switches off the object of a button that was already not interactable, so the dump has to
    // report the two flags separately.
    w.TheGadget().locked->Object().SetActive(false);
    const json d = Dump(w);
    const json& g = d["components"]["Gadget"];
    // A single live component shows as an object, not as an array of one. The assertion stops the
    // test before the lookups below would index something else.
    ASSERT_TRUE(g.is_object()) << d["components"].dump();
    EXPECT_EQ(g["count"], 4);
    EXPECT_EQ(g["said"], "said it");
    EXPECT_EQ(g["label"], json::parse(R"({"active": true, "text": "hello"})"));
    EXPECT_EQ(g["button"], json::parse(R"({"active": true, "interactable": true})"));
    EXPECT_EQ(g["locked"], json::parse(R"({"active": false, "interactable": false})"));
    EXPECT_EQ(g["nothing"], nullptr);
    EXPECT_EQ(g["slider"]["value"], 3.0);
    EXPECT_EQ(g["input"]["text"], "");
    EXPECT_EQ(g["dropdown"]["value"], 1);
    // The text comes from the chosen option: index 1 of low, mid and high.
    EXPECT_EQ(g["dropdown"]["text"], "mid");
    EXPECT_EQ(g["panel"], json::parse(R"({"active": true})"));
    // A class-wide Instance shows as its object's name.
    EXPECT_EQ(g["Instance"], "GadgetRoot");
    // The Keeper sits on a kept object outside GadgetRoot and must appear as well.
    EXPECT_EQ(d["components"]["Keeper"]["count"], 0);
    // Controls are the engine's, not the game's state.
    for (const char* engineClass : {"Label", "Button", "Slider", "InputField", "Dropdown"})
        EXPECT_FALSE(d["components"].contains(engineClass)) << engineClass;
}

// The hidden Gadget is listed too, and first, although a script's call would pass it over for the
// visible one.
TEST(StateDumpTest, SeveralLiveComponentsOfOneClassShowAsAnArrayInTreeOrder) {
    HeadlessWorld w("Twins");
    const json d = Dump(w);
    const json& g = d["components"]["Gadget"];
    ASSERT_TRUE(g.is_array());
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[0]["count"], 1);
    EXPECT_EQ(g[1]["count"], 2);
}

TEST(StateDumpTest, ShowsEventsLogLinesAndSoundsInOrder) {
    HeadlessWorld w;
    DebugLog::Get().Info("from before this run");
    // Taken after the first line is logged, so the index points just past it and the dump must
    // leave that line out.
    const std::size_t first = DebugLog::Get().Lines().size();
    // An event given a bare number is stored under the parameter name "Value".
    w.analytics.LogEvent("Tap", 3);
    w.analytics.LogEvent("Shop",
                         {{"item", std::string("sword")}, {"price", 2.5}, {"count", std::int64_t{1}}});
    DebugLog::Get().Warning("low on stars");
    w.Play("call Gadget.Fail");
    const AudioClip click{"click_3"};
    // Pitch comes before volume. Both 1.25 and 0.5 are exact in binary, so the floats equal the
    // doubles they are compared with.
    w.audio.PlayOneShot(click, 1.25f, 0.5f, false);
    const json d = Dump(w, first);
    EXPECT_EQ(d["analytics"], json::parse(R"([
        {"name": "Tap", "params": {"Value": 3}},
        {"name": "Shop", "params": {"item": "sword", "price": 2.5, "count": 1}}])"));
    EXPECT_EQ(d["log"], json::parse(R"([
        {"level": "warning", "text": "low on stars"},
        {"level": "error", "text": "Gadget.Fail failed: boom"}])"));
    ASSERT_EQ(d["sounds"].size(), 1u);
    EXPECT_EQ(d["sounds"][0]["clip"], "click_3");
    EXPECT_EQ(d["sounds"][0]["pitch"], 1.25);
    EXPECT_EQ(d["sounds"][0]["volume"], 0.5);
}

// The dump stands between two changes: Add brings the count to 9 and the later Bump to 10, so the
// 9 in the file shows when it was written.
TEST(StateDumpTest, TheDumpCommandWritesTheStateAsPrettyJson) {
    HeadlessWorld w;
    const auto file = std::filesystem::path(::testing::TempDir()) / "state_dump_test.json";
    // A file left by an earlier run could otherwise pass for this one's output.
    std::filesystem::remove(file);
    w.Play("wait 0.25\ncall Gadget.Add 9\ndump \"" + file.string() + "\"\ncall Gadget.Bump");
    std::ifstream in(file);
    ASSERT_TRUE(in) << file;
    // The extra parentheses around the first iterator keep the line from being read as a function
    // declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A line break and two spaces before the key show that the file is indented, which the parse
    // below could not tell.
    EXPECT_NE(text.find("\n  \"scene\": \"Gadgets\""), std::string::npos) << text.substr(0, 200);
    const json d = json::parse(text);
    // The state at the dump, not at the end.
    EXPECT_EQ(d["components"]["Gadget"]["count"], 9);
    EXPECT_NEAR(d["time"]["game"].get<double>(), 0.25, 1e-9);
    std::filesystem::remove(file);
}

}  // namespace
}  // namespace gorlanth::testing
