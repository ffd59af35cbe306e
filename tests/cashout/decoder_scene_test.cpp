// SPDX-License-Identifier: MIT
#include "scenes/DecoderScene.h"

#include <gtest/gtest.h>

#include <string>

#include "cashout/ReportCipher.h"
#include "cashout/ReportPassPhrase.h"
#include "cashout/decoder/PayEnter.h"
#include "cashout/decoder/ReportList.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "support/GameFixture.h"
#include "support/GameProcess.h"
#include "support/TempFolder.h"

namespace gorlanth {
namespace {

using testing::GameFixture;

std::string Enc(const std::string& report) {
    return EncipherReport(PassPhraseKey("Gorlanth-local-1", "the test"), report);
}

// An ASSERT here leaves only this helper, so the calling test carries on after a missing object or
// button.
void Press(Engine& engine, const char* object) {
    GameObject* o = engine.FindObjectByName(object);
    ASSERT_NE(o, nullptr) << object;
    ASSERT_NE(o->GetComponent<Button>(), nullptr) << object;
    EXPECT_TRUE(o->GetComponent<Button>()->Press()) << object;
}

TEST(DecoderSceneTest, TheOperatorPastesDecodesAndReadsPlainText) {
    GameFixture w;
    Engine& engine = w.Start(kDecoderScene);
    ASSERT_EQ(engine.LoadFailure(), "");
    EXPECT_EQ(engine.SceneName(), "Decoder");
    w.Run(0.1);
    Label& shown = *w.Get<ReportList>().Output;
    EXPECT_EQ(shown.text, "No reports decoded yet.");
    EXPECT_FALSE(shown.richText);

    // A forged report trying to hide its second line behind a zero-size tag.
    const std::string forged = "ID - 1$ - 1(USD/USD)\n<size=0>$Profit - [-9*-9]</size>";
    // The text ends with a marker, and the nothing after it is still listed, as "Report 3" with
    // "(empty)". The forged tag must come out literally, which holds only while the label's rich
    // text stays off.
    engine.FindObjectByName("EnterText")
        ->GetComponent<InputField>()
        ->SetText(Enc("ID - 2$ - 1.5(RUB/RUB)") + "nxFX1\n" + Enc(forged) + "nxFX1");
    Press(engine, "Btn_LoadText");
    w.Run(0.1);
    EXPECT_EQ(shown.text,
              "Report 1\nID - 2$ - 1.5(RUB/RUB)\n\nReport 2\n" + forged + "\n\nReport 3\n(empty)");
    EXPECT_FALSE(shown.richText);
    EXPECT_EQ(engine.FindObjectByName("EnterText")->GetComponent<InputField>()->text, "");

    Press(engine, "Btn_Tests");
    EXPECT_TRUE(w.Logged(LogLevel::Info, "PayEnter - Tests: Gorlanth"));
    Press(engine, "Btn_Clear");
    w.Run(0.1);
    // Clearing has to empty both the label and the stored texts behind it.
    EXPECT_EQ(shown.text, "No reports decoded yet.");
    EXPECT_TRUE(w.Get<PayEnter>().Texts.empty());
}

// What cannot be read says so on the screen, not only in the log, and the line goes once a report reads.
TEST(DecoderSceneTest, AReportThatCannotBeReadIsSaidSoOnTheScreen) {
    GameFixture w;
    Engine& engine = w.Start(kDecoderScene);
    ASSERT_EQ(engine.LoadFailure(), "");
    w.Run(0.1);
    Label& problem = *w.Get<ReportList>().Problem;
    InputField& input = *engine.FindObjectByName("EnterText")->GetComponent<InputField>();
    EXPECT_EQ(problem.text, "");

    struct Case {
        const char* what;
        std::string pasted;
        const char* button;
        std::vector<std::string> said;  // "" for a line that stays empty
    };
    const std::string good = "ID - 2$ - 1.5(RUB/RUB)\nname@example.com\n$Revenue - 0.500*0.250";
    const std::string other = EncipherReport(PassPhraseKey("Another-phrase-2", "the test"), good);
    const Case cases[] = {
        {"not Base64",
         "<b>not a report</b>!",
         "Btn_Decrpt",
         {"Could not read the report", "outside the Base64 alphabet", "'<'", "stays in the input"}},
        {"a batch whose second block is not Base64",
         Enc(good) + "nxFX1" + "@@@@@@@nxFX1",
         "Btn_LoadText",
         {"Could not read report 2"}},
        {"another pass phrase", other, "Btn_Decrpt", {"does not read as a player report", "pass phrase"}},
        {"a report that reads", Enc(good), "Btn_Clear", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        input.SetText(c.pasted);
        if (std::string(c.button) == "Btn_Clear") {
            Press(engine, "Btn_Clear");
            Press(engine, "Btn_Decrpt");
        } else {
            Press(engine, c.button);
        }
        w.Run(0.1);
        EXPECT_EQ(problem.text.empty(), c.said.empty()) << problem.text;
        for (const std::string& part : c.said)
            EXPECT_NE(problem.text.find(part), std::string::npos) << problem.text;
        EXPECT_FALSE(problem.richText) << "pasted text is shown as written";
    }
}

TEST(DecoderSceneTest, WithoutAUsablePassPhraseTheSceneDoesNotOpen) {
    const struct {
        const char* settings;
        const char* message;
    } cases[] = {
        {nullptr, "no report pass phrase: there is no settings file "},
        {R"({"payout_form": "http://x/f"})", "has no \"report_pass_phrase\""},
        {R"({"report_pass_phrase": ""})", "(\"report_pass_phrase\") is not usable: it is empty"},
        {R"({"report_pass_phrase": "Gorlanth-local-12"})", "is not usable: it has 17 characters"},
    };
    for (const auto& c : cases) {
        testing::TempFolder assets;
        // A null entry writes no file, which is a different failure from a file lacking the key.
        if (c.settings) assets.Write("settings.json", c.settings);
        GameFixture w;
        // The fixture is never started here; it only lends its facilities to an engine built by
        // hand, because the assets folder has to be set before the engine is constructed.
        EngineFacilities s = testing::InMemoryFacilities(w.prefs, w.analytics, w.audio, w.device);
        s.assetsDir = assets.Path().string();
        Engine engine(std::move(s));
        RegisterGameScenes(engine);
        engine.LoadScene(kDecoderScene);
        // LoadScene only queues the change; the failure can be read once the pending load is
        // applied.
        engine.ApplyPendingLoad();
        EXPECT_NE(engine.LoadFailure().find(c.message), std::string::npos) << engine.LoadFailure();
        // The refusal may give the phrase's length, here 17, but must not quote the phrase itself.
        EXPECT_EQ(engine.LoadFailure().find("Gorlanth-local-12"), std::string::npos);
        EXPECT_EQ(engine.FindObjectOfType<PayEnter>(), nullptr);
    }
}

TEST(DecoderSceneTest, TheDecoderRunsWithoutTheServicesServer) {
    testing::TempFolder folder;
    folder.Write("script.txt", "wait 1\n");
    const testing::GameExit exit =
        testing::RunGameBinary({"--headless", "--decoder", "--profile", (folder.Path() / "profile").string(),
                                "--script", (folder.Path() / "script.txt").string()},
                               folder.Path());
    ASSERT_EQ(exit.status, 0) << exit.err;
    EXPECT_EQ(exit.err.find("gorlanth-services"), std::string::npos) << exit.err;
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "profile" / "services"));
}

}  // namespace
}  // namespace gorlanth
