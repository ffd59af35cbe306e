// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CashoutWorld.h"
#include "core/PrefKeys.h"
#include "localization/LocalizationSystem.h"

namespace gorlanth {
namespace {

using testing::CashoutWorld;

// Presses the buttons of the gem panel and of its code and details sub-panels, and checks what is
// visible, which clip plays and which presses are ignored. The tests call the button methods
// directly, move time on with w.Run and then read flags and objects from the one CashoutWorld.
// Time passes only in those Run calls, so their sums place each check just before or just after a
// lock or a hide falls due. Changing one delay shifts every later check in the same test.
class PanelNavigationTest : public ::testing::Test {
  protected:
    void SetUp() override { w.Open({{"Other", 0, 50, 1.f, 1}}); }
    GameObject& Blur() { return *w.gem->PanelGemBlur; }
    GameObject& Code() { return *w.promo->UICode; }
    GameObject& Details() { return *w.promo->UIDetails; }
    CashoutWorld w;
};

TEST_F(PanelNavigationTest, ThePanelOpensOnceWithinItsLockAndItsBackdropGoesAtTheEndOfTheClose) {
    EXPECT_FALSE(Blur().ActiveSelf());
    w.gem->Btn_OpenUIGem();
    EXPECT_TRUE(Blur().ActiveSelf());
    EXPECT_EQ(CashoutWorld::Playing(w.gem->PanelGem), "UIGem");
    w.Run(1.0);
    w.gem->Btn_OpenUIGem();  // within 1.05 s: ignored
    EXPECT_TRUE(w.gem->OpenUI);
    // The clip was started once, so the ignored press neither closed the panel nor restarted its
    // animation.
    EXPECT_EQ(w.gem->PanelGem->GetComponent<Animation>()->plays, 1);
    // 1.1 s have now passed since opening, beyond the 1.05 s lock, so the next press counts.
    w.Run(0.1);
    EXPECT_FALSE(w.gem->WaitOpenUI);

    w.gem->Btn_OpenUIGem();
    EXPECT_FALSE(w.gem->OpenUI);
    EXPECT_EQ(CashoutWorld::Playing(w.gem->PanelGem), "UIGemBack");
    // The backdrop must still be there 1.2 s into the close and be gone at 1.3 s, so closing holds
    // its lock longer than opening does.
    w.Run(1.2);
    EXPECT_TRUE(Blur().ActiveSelf()) << "still closing";
    w.gem->Btn_OpenUIGem();
    EXPECT_FALSE(w.gem->OpenUI) << "a press during the close lock is ignored";
    w.Run(0.1);
    EXPECT_FALSE(Blur().ActiveSelf());
    EXPECT_FALSE(w.gem->WaitOpenUI);
}

TEST_F(PanelNavigationTest, ClosingThePanelPlaysBothBackClipsAndHidesEachSubPanelOnItsOwnDelay) {
    w.gem->Btn_OpenUIGem();
    w.Run(1.1);
    w.promo->OnAnimationCode();
    w.Run(0.6);
    w.gem->Btn_OpenUIGem();
    EXPECT_FALSE(w.promo->bCode);
    EXPECT_FALSE(w.promo->bDetails);
    EXPECT_EQ(CashoutWorld::Playing(&Code()), "UICodeBack");
    EXPECT_EQ(CashoutWorld::Playing(&Details()), "UIDetailsBack") << "whether it was open or not";
    w.Run(0.43);
    EXPECT_TRUE(Code().ActiveSelf());
    w.Run(0.04);  // 0.47 s
    EXPECT_FALSE(Code().ActiveSelf());
    // The details panel was never opened here, so without this line the check that it gets hidden
    // would pass with nothing having happened.
    Details().SetActive(true);  // stands for a details panel still on screen
    w.Run(0.03);                // 0.50 s
    EXPECT_TRUE(Details().ActiveSelf());
    w.Run(0.04);  // 0.54 s
    EXPECT_FALSE(Details().ActiveSelf());
}

// The sub-panel is reopened 0.2 s into the close, while the hide started by that close is still
// pending. At 0.7 s it must be visible, so reopening has to cancel or outdo the pending hide.
TEST_F(PanelNavigationTest, ASubPanelReopenedWhileThePanelClosesStaysShown) {
    w.gem->Btn_OpenUIGem();
    w.Run(1.1);
    w.gem->Btn_OpenUIGem();
    w.Run(0.2);
    w.promo->OnAnimationCode();
    EXPECT_TRUE(w.promo->bCode);
    w.Run(0.5);  // past the close's hide at 0.45 s
    EXPECT_TRUE(Code().ActiveSelf());
    EXPECT_EQ(CashoutWorld::Playing(&Code()), "UICode");
}

// Both toggles share one lock: a press on either within 0.525 s of the last one changes no panel.
TEST_F(PanelNavigationTest, OpeningOneSubPanelClosesTheOtherAndEitherToggleWaitsOutTheLock) {
    w.promo->OnAnimationCode();
    EXPECT_TRUE(Code().ActiveSelf());
    EXPECT_TRUE(w.promo->bCodeWait);
    w.Run(0.5);
    // The address is stored after the panel was set up, so finding it in the field shows that even
    // a locked press refills the details.
    Write(w.prefs, keys::Payment_Email, "first@example.com");
    w.promo->OnAnimationDetails();  // within 0.525 s of the code toggle: nothing but the refill
    EXPECT_FALSE(w.promo->bDetails);
    EXPECT_EQ(w.promo->tEmail->text, "first@example.com");
    w.Run(0.05);
    EXPECT_FALSE(w.promo->bCodeWait);

    w.promo->OnAnimationDetails();
    EXPECT_TRUE(w.promo->bDetails);
    EXPECT_FALSE(w.promo->bCode);
    EXPECT_TRUE(Details().ActiveSelf());
    EXPECT_EQ(CashoutWorld::Playing(&Code()), "UICodeBack");
    EXPECT_EQ(CashoutWorld::Playing(&Details()), "UIDetails");
    // Here the code panel is hidden between 0.50 and 0.55 s, later than the 0.45 s used when the
    // whole panel closes.
    w.Run(0.5);
    EXPECT_TRUE(Code().ActiveSelf()) << "visible while its back clip plays";
    w.Run(0.05);
    EXPECT_FALSE(Code().ActiveSelf());

    w.promo->OnAnimationDetails();
    EXPECT_FALSE(w.promo->bDetails);
    EXPECT_EQ(CashoutWorld::Playing(&Details()), "UIDetailsBack");
    w.Run(0.55);
    EXPECT_FALSE(Details().ActiveSelf());
}

// The stored flag is looked at when the panel opens. The first opening, without it, leaves the
// withdrawal panel hidden; the flag is then written by hand and the next opening shows it.
TEST_F(PanelNavigationTest, TheWithdrawalPanelShowsOnOpeningOnceAPayoutWasAskedWithoutDetails) {
    w.gem->Btn_OpenUIGem();
    EXPECT_FALSE(w.promo->UIWithdrawal->ActiveSelf());
    w.Run(1.1);
    w.gem->Btn_OpenUIGem();
    // 1.3 s outlasts the close lock; a shorter wait would have the next press ignored.
    w.Run(1.3);
    Write(w.prefs, keys::OpenGemsPanel, 1);
    w.gem->Btn_OpenUIGem();
    EXPECT_TRUE(w.promo->UIWithdrawal->ActiveSelf());
}

TEST_F(PanelNavigationTest, TheGameScenesWithdrawButtonOpensThePanel) {
    GameObject* withdraw = w.engine->FindObjectByName("GemsButton");
    ASSERT_NE(withdraw, nullptr);
    EXPECT_TRUE(withdraw->GetComponent<Button>()->Press());
    EXPECT_TRUE(w.gem->OpenUI);
    EXPECT_TRUE(Blur().ActiveSelf());
}

TEST_F(PanelNavigationTest, TheMenuWritesTheCloseCaptionsOfTheTwoSubPanelsInEitherLanguage) {
    // The labels are read anew on each call, so the second call sees what the language change
    // wrote.
    auto captions = [this] {
        std::vector<std::string> texts;
        for (GameObject* panel : {w.promo->UICode.Get(), w.promo->UIDetails.Get()})
            texts.push_back(panel->Find("Close")->GetComponentInChildren<Label>()->text);
        return texts;
    };
    EXPECT_EQ(captions(), std::vector<std::string>(2, "Close"));
    w.Get<LocalizationSystem>().SetNewLang("Russian");
    EXPECT_EQ(captions(), std::vector<std::string>(2, "Закрыть"));
}

}  // namespace
}  // namespace gorlanth
