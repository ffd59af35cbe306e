// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/FirstRunHint.h"
#include "core/PrefKeys.h"
#include "localization/LocalizationManager.h"
#include "localization/LocalizationSystem.h"
#include "platform/ui/PointerInput.h"
#include "support/GameFixture.h"

namespace gorlanth {
namespace {

using testing::GameFixture;

struct HintWorld : GameFixture {
    Engine& Open() {
        LocalizationManager::ResetForTests();
        return Start();
    }
    FirstRunHint& Hint() { return Get<FirstRunHint>(); }
    bool CardShown() { return Hint().Card->ActiveSelf(); }
};

// One game at a time: the single-instance panels of a second live game would give way to the first's.
TEST(FirstRunHintTest, TheTourShowsOnTheFirstStartOnlyAndEndsByItself) {
    HintWorld w;
    w.Open();
    w.Run(0.1);
    ASSERT_TRUE(w.CardShown());
    EXPECT_EQ(w.Hint().Text->text, "Tap the monster to hit it and earn Stars.");
    // Each pointer for its seconds, then the next; after the last, the tour is over for good.
    w.Run(FirstRunHint::kStepSeconds);
    EXPECT_EQ(w.Hint().Current, 1);
    w.Run(3 * FirstRunHint::kStepSeconds);
    EXPECT_FALSE(w.CardShown());
    EXPECT_EQ(Read(w.prefs, keys::FirstRunHint), 1);
    w.Start();
    w.Run(0.5);
    EXPECT_FALSE(w.CardShown()) << "a later start shows no tour";
}

TEST(FirstRunHintTest, NextGoesThroughThePointersInTheLanguageInUseAndSkipEndsTheTour) {
    HintWorld skipped;
    skipped.Open();
    skipped.Run(0.1);
    skipped.Hint().Btn_Next();
    EXPECT_EQ(skipped.Hint().NextCaption->text, "Next");
    skipped.Hint().Btn_Next();
    skipped.Hint().Btn_Next();
    EXPECT_EQ(skipped.Hint().NextCaption->text, "Got it") << "the last pointer";
    skipped.Get<LocalizationSystem>().SetNewLang("Russian");
    EXPECT_EQ(skipped.Hint().Text->text, "Копите звёзды и обменивайте их на деньги здесь.");
    skipped.Hint().Btn_Skip();
    EXPECT_FALSE(skipped.CardShown());
    EXPECT_EQ(Read(skipped.prefs, keys::FirstRunHint), 1);
}

/// What a tap at each point of a grid over the screen reaches: the object's name, or "" for nothing; a
/// point on one of the tour card's own buttons reads "card".
std::vector<std::string> WhatTapsReach(bool tourSeen) {
    HintWorld w;
    if (tourSeen) Write(w.prefs, keys::FirstRunHint, 1);
    w.Open();
    w.Run(0.5);
    EXPECT_NE(w.CardShown(), tourSeen);
    PointerInput input(*w.engine);
    const GameObject* card = w.Hint().Card;
    std::vector<std::string> out;
    for (float x = 10; x < 540; x += 40)
        for (float y = 10; y < 960; y += 40) {
            const UiNode* n = input.HitTest({x, y});
            out.push_back(!n ? "" : n->button && n->object->Parent() == card ? "card" : n->object->Name());
        }
    return out;
}

TEST(FirstRunHintTest, TheTourTakesNoTapButItsOwnButtons) {
    const std::vector<std::string> with = WhatTapsReach(false), without = WhatTapsReach(true);
    ASSERT_EQ(with.size(), without.size());
    int onCard = 0;
    for (std::size_t i = 0; i < with.size(); ++i) {
        if (with[i] == "card") {
            ++onCard;
            continue;
        }
        EXPECT_EQ(with[i], without[i]) << i;
    }
    EXPECT_GT(onCard, 0) << "the grid did reach the card's buttons";
}

}  // namespace
}  // namespace gorlanth
