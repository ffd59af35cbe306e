// SPDX-License-Identifier: MIT
// The auto-clicker and point-income signs are switches: they show whether they are on and what a press
// will do, in the player's language, while the press itself does what it always did.
#include <gtest/gtest.h>

#include <ostream>

#include <string>

#include "core/Buff.h"
#include "core/EngineClicker.h"
#include "localization/LocalizationManager.h"
#include "localization/LocalizationSystem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "scenes/SwitchSign.h"
#include "support/GameFixture.h"

namespace gorlanth::testing {
namespace {

struct Case {
    const char* sign;  // the sign's object on the canvas
    int presses;
    const char* language;
    // The state expected after the presses, not before them.
    bool on;
    const char* mark;
    const char* hint;
};
/// A case prints as its name in test listings, not as its bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.sign << " pressed " << c.presses << " times in " << c.language;
}

class SwitchSignTest : public ::testing::TestWithParam<Case> {
  protected:
    // The language state is static and outlives a world, so it is cleared on both sides: a row
    // must not inherit the Russian of the row before it, nor leave its own to other tests.
    void SetUp() override { LocalizationManager::ResetForTests(); }
    void TearDown() override { LocalizationManager::ResetForTests(); }
};

TEST_P(SwitchSignTest, ShowsItsStateAndWhatAPressWillDo) {
    const Case& c = GetParam();
    GameFixture world;
    world.Start();
    world.Get<Buff>().Btn_Click_Point();  // the point sign shows from level 1
    // The language changes after the scene has started, so the sign has to follow a switch made
    // while it is on screen. The short run that comes next gives it frames to do so before
    // anything is read.
    world.Get<LocalizationSystem>().SetNewLang(c.language);
    world.Run(0.1);
    GameObject& sign = *world.engine->FindObjectByName("Canvas")->Find(c.sign);
    for (int i = 0; i < c.presses; ++i) {
        // The assertion stops the row if the button refuses a press; otherwise the later checks
        // would blame the sign for a switch that never moved. The run after each press lets the
        // sign catch up.
        ASSERT_TRUE(sign.GetComponent<Button>()->Press());
        world.Run(0.05);
    }

    // The game's own switch moved, and only by the presses.
    const bool running =
        std::string(c.sign) == "Clicker" ? EngineClicker::AutoClicker : world.Get<Buff>().PointIncomeRuns();
    // Checked before the looks, against the game's own state, so that a sign which merely agrees
    // with itself cannot pass.
    EXPECT_EQ(running, c.on);
    const SwitchSign& look = *sign.GetComponent<SwitchSign>();
    EXPECT_EQ(look.Mark->text, c.mark);
    EXPECT_EQ(look.Hint->text, c.hint);
    EXPECT_EQ(look.Panel->color, c.on ? SwitchSign::kPanelOn : SwitchSign::kPanelOff);
    EXPECT_EQ(look.MarkBack->color, c.on ? SwitchSign::kMarkOn : SwitchSign::kMarkOff);
    // Compares two truths, so it fails both ways: grey while on, and not grey while off.
    EXPECT_EQ(look.Value->color == SwitchSign::kValueOff, !c.on) << "the value is greyed only while off";
    EXPECT_TRUE(look.Hint->Object().ActiveInHierarchy());
}

INSTANTIATE_TEST_SUITE_P(States, SwitchSignTest,
                         ::testing::Values(Case{"Clicker", 0, "English", true, "ON", "Tap to pause"},
                                           Case{"Clicker", 1, "English", false, "OFF", "Tap to resume"},
                                           Case{"Clicker", 2, "English", true, "ON", "Tap to pause"},
                                           Case{"Clicker", 1, "Russian", false, "ВЫКЛ", "Запустить"},
                                           Case{"Buff_Point", 0, "English", true, "ON", "Tap to pause"},
                                           Case{"Buff_Point", 1, "English", false, "OFF", "Tap to resume"},
                                           Case{"Buff_Point", 2, "Russian", true, "ВКЛ", "Остановить"},
                                           Case{"Buff_Point", 1, "Russian", false, "ВЫКЛ", "Запустить"}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.sign) + "_" + std::to_string(info.param.presses) +
                                    "_" + info.param.language;
                         });

}  // namespace
}  // namespace gorlanth::testing
