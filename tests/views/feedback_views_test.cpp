// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ads/ADInitialize.h"
#include "cashout/PromoCode.h"
#include "cashout/UIGem.h"
#include "core/Enemy.h"
#include "core/EngineClicker.h"
#include "core/PrefKeys.h"
#include "core/SysNotification.h"
#include "core/UserData.h"
#include "events/CristmasEvent.h"
#include "localization/LocalizationManager.h"
#include "localization/LocalizationSystem.h"
#include "platform/anim/Animation.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "platform/ui/PointerInput.h"
#include "support/EngineFixture.h"
#include "support/GameFixture.h"
#include "views/CashoutInfoView.h"
#include "views/ChristmasView.h"
#include "views/FloatingNumbers.h"
#include "views/KillFeedback.h"
#include "views/PaymentDetailsView.h"
#include "views/RewardButtonsView.h"
#include "views/Sparks.h"
#include "views/TapFeedback.h"

namespace gorlanth {
namespace {

using testing::GameFixture;

/// The Main scene with its views, the language tables loaded, and a pointer to tap with.
struct ViewWorld : GameFixture {
    // Null until Open builds it. As a member of the derived struct it is destroyed before the
    // GameFixture base it works on.
    std::unique_ptr<PointerInput> input;
    // Whatever the start must see, such as withAds or saved preferences, has to be set before this
    // call, because Start runs in here.
    Engine& Open(const char* language = "English") {
        // The language and its tables are static and outlive a world, so a language chosen by an
        // earlier test would otherwise carry over.
        LocalizationManager::ResetForTests();
        systemLanguage = language;
        Engine& e = Start();
        input = std::make_unique<PointerInput>(e);
        return e;
    }
    // Press and release at one point with no game time between them. Tests call Run afterwards to
    // let the views catch up.
    void Tap(Vec2 at) {
        input->PointerDown(1, at);
        input->PointerUp(1, at);
    }
    /// The sparks flying on the main canvas, by where they are.
    std::vector<Vec2> SparksOnCanvas() {
        std::vector<Vec2> out;
        GameObject* layer = engine->FindObjectByName("Canvas")->Find("Sparks");
        // Pooled sparks that are not flying remain as inactive children, hence the test of the
        // active flag. The positions are local to the layer, yet tests compare them with tap
        // points, so the layer's origin has to match the canvas's.
        for (const auto& s : layer->Children())
            if (s->ActiveSelf() && s->Name() == "Spark")
                out.push_back({s->Transform().localPosition.x, s->Transform().localPosition.y});
        return out;
    }
};

float Distance(Vec2 a, Vec2 b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Colours are packed with alpha in the lowest byte: 0xFFE27AFF gives 0xFF, fully opaque.
unsigned Alpha(unsigned color) {
    return color & 0xFF;
}

// --- taps ---

TEST(TapFeedbackTest, AnAcceptedTapFlashesTheMonsterAndSparksWhereTheFingerLanded) {
    ViewWorld w;
    w.Open();
    w.Run(0.5);
    TapFeedback& tap = w.Get<TapFeedback>();
    const Vec2 at{300, 520};
    w.Tap(at);
    // A single frame is enough for the view to react, and short enough that the sparks are still
    // within 30 units of the finger.
    w.Run(1.0 / 60);
    ASSERT_TRUE(tap.Flash->Object().ActiveSelf());
    // Built from the sprite shown now, so the check does not depend on which monster the start
    // picked.
    EXPECT_EQ(tap.Flash->sprite->name, "flash_" + tap.Picture->sprite->name);
    EXPECT_GT(Alpha(tap.Flash->color), 0u);
    const std::vector<Vec2> sparks = w.SparksOnCanvas();
    ASSERT_FALSE(sparks.empty());
    for (Vec2 s : sparks) EXPECT_LT(Distance(s, at), 30.f);

    // A tap inside the cooldown is dropped by the game, and the screen shows nothing for it either.
    const std::size_t flying = sparks.size();
    // One frame after the first tap and about 141 units away from it, so sparks of the first burst
    // cannot be mistaken for sparks of this one.
    w.Tap({200, 420});
    w.Run(1.0 / 60);
    for (Vec2 s : w.SparksOnCanvas()) EXPECT_GT(Distance(s, {200, 420}), 30.f);
    // The count may fall as sparks die but must not grow; a rise would mean that the dropped tap
    // had burst somewhere else.
    EXPECT_LE(w.SparksOnCanvas().size(), flying);

    w.Run(0.6);
    EXPECT_FALSE(tap.Flash->Object().ActiveSelf());
    EXPECT_TRUE(w.SparksOnCanvas().empty());
}

TEST(TapFeedbackTest, APressWithoutAPointerSparksOnTheMonster) {
    ViewWorld w;
    w.Open();
    w.Run(0.5);
    TapFeedback& tap = w.Get<TapFeedback>();
    // Press called from code carries no pointer position, so the view has to choose the place
    // itself: the middle of the monster's picture.
    ASSERT_TRUE(tap.TapArea->Press());
    EXPECT_FALSE(tap.TapArea->lastPressAt);
    w.Run(1.0 / 60);
    const Vec3 c = tap.Picture->Object().WorldPosition();
    const std::vector<Vec2> sparks = w.SparksOnCanvas();
    ASSERT_FALSE(sparks.empty());
    for (Vec2 s : sparks) EXPECT_LT(Distance(s, {c.x, c.y}), 80.f);
}

TEST(SparksTest, AFranticRunOfBurstsReusesTheSamePool) {
    testing::EngineFixture f;
    Sparks* sparks = nullptr;
    f.LoadScene([&](Engine& e) { sparks = &e.CreateObject("Layer").AddComponent<Sparks>(); });
    f.RunFrames(1);
    // All the bursts fall between two frames, so no spark can end in the meantime and the demand
    // outgrows the pool. Both the flying count and the child count must stop at kPool, which shows
    // that no extra objects are made for the overflow.
    for (int i = 0; i < 50; ++i) sparks->Burst({100, 100}, SparkBurst{});
    EXPECT_EQ(sparks->Flying(), Sparks::kPool);
    EXPECT_EQ(static_cast<int>(sparks->Object().ChildCount()), Sparks::kPool);
    f.RunSeconds(1);
    EXPECT_EQ(sparks->Flying(), 0);
}

// --- kills ---

struct KillCase {
    // The value stored under CurrentEnemyID before the game starts; `bonus` is the exact text the
    // flying label must show.
    int monster;
    const char* bonus;
};

TEST(KillFeedbackTest, TheKillBonusFliesToTheBalanceWhichSwellsAsItLands) {
    // Monster 3 (the bat) is a double one: its kill pays 15 more.
    for (const KillCase& c : {KillCase{0, "+30"}, KillCase{3, "+45"}}) {
        // Each case needs its own world, since the profile is read at the start and the kill
        // changes it.
        ViewWorld w;
        // A profile past its first start, at the last hit point of the chosen monster.
        Write(w.prefs, keys::FirstStart, 1);
        Write(w.prefs, keys::CurrentEnemyID, c.monster);
        // With one hit point left, the single AttackEnemy call below is a kill.
        Write(w.prefs, keys::CurrentEnemyHealth, 1);
        w.Open();
        w.Run(0.2);
        KillFeedback& kill = w.Get<KillFeedback>();
        const Vec3 monster = kill.Enemy->Object().WorldPosition();
        w.Get<EngineClicker>().AttackEnemy();
        w.Run(1.0 / 60);
        ASSERT_TRUE(kill.Flying()) << c.monster;
        EXPECT_EQ(kill.BonusAmount->Text(), c.bonus);
        const Vec3 start = kill.Bonus->Transform().localPosition;
        EXPECT_LT(Distance({start.x, start.y}, {monster.x, monster.y}), 40.f);
        // Sparks burst where the monster stood.
        EXPECT_GE(w.SparksOnCanvas().size(), 15u);

        // One frame of the flight has already run, so a full kFlightTime more ends just past the
        // landing.
        w.Run(KillFeedback::kFlightTime);
        EXPECT_FALSE(kill.Flying());
        EXPECT_FALSE(kill.Bonus->ActiveSelf());
        w.Run(0.05);
        // Sampled shortly after the landing, while the balance is still swollen.
        EXPECT_GT(kill.Balance->Object().Transform().localScale.x, 1.1f);
        w.Run(KillFeedback::kPulseTime);
        // Exact equality: the pulse has to put the scale back to 1 at its end, not merely come
        // close, or repeated kills could leave the label slightly off size.
        EXPECT_EQ(kill.Balance->Object().Transform().localScale.x, 1.f);
    }
}

// --- flying numbers ---

/// Coins made as the tap engine makes them: under one parent, each with a body holding the clip, an icon
/// and the number.
struct CoinFixture : testing::EngineFixture {
    GameObject* spawn = nullptr;
    FloatingNumbers* numbers = nullptr;
    CoinFixture() {
        LoadScene([this](Engine& e) {
            spawn = &e.CreateObject("SpawnCoin");
            numbers = &e.CreateObject("Views").AddComponent<FloatingNumbers>();
            // Handed over while the scene is being built, so the view has its parent object before
            // the first frame runs.
            numbers->SpawnCoin = spawn;
        });
        RunFrames(1);
    }
    GameObject& Coin(float x) {
        GameObject& coin = spawn->AddChild("Coin");
        coin.Transform().localPosition = {x, 1, 1};
        GameObject& body = coin.AddChild("Body");
        // The clip starts at the current game time, so each coin's age counts from its own
        // creation.
        body.AddComponent<Animation>().startedAt = engine.GameTime();
        body.AddChild("Icon");
        GameObject& amount = body.AddChild("Amount");
        // The resting height of the number. The view adds its spread to it, which is why the test
        // below expects 30 + spread.y.
        amount.Transform().localPosition = {0, 30, 0};
        Label& l = amount.AddComponent<Label>();
        l.text = "+1";
        l.color = 0xFFE27AFFu;
        return coin;
    }
    // Relies on the order in which Coin adds children: the body is the coin's first child, and in
    // it the icon is 0 and the number is 1.
    static Label& Number(GameObject& coin) { return *coin.Child(0).Child(1).GetComponent<Label>(); }
};

TEST(FloatingNumbersTest, OnlyTheNewestNumbersShowEachOutlinedAndSpreadTheCoinsUntouched) {
    CoinFixture f;
    std::vector<GameObject*> coins;
    for (int i = 0; i < 9; ++i) {
        coins.push_back(&f.Coin(static_cast<float>(i * 7 - 30)));
        // A frame after each coin gives them different ages and lets the view meet them one at a
        // time, in order.
        f.RunFrames(1);
    }
    for (int i = 0; i < 9; ++i) {
        Label& n = CoinFixture::Number(*coins[i]);
        // The last kMaxShown indexes. Nine coins have to be more than that limit for the hidden
        // branch to be tested at all.
        const bool newest = i >= 9 - FloatingNumbers::kMaxShown;
        EXPECT_EQ(Alpha(n.color) > 0, newest) << i;
        EXPECT_EQ(Alpha(n.outline) > 0, newest) << i;
        if (newest) {
            // Setting the low byte on both sides takes alpha out of the comparison, as the outline
            // fades with its number; only red, green and blue must match.
            EXPECT_EQ(n.outline | 0xFF, FloatingNumbers::kOutline | 0xFF);
        }
        // The spread goes by a coin's place in the sequence, so coin i of a fresh fixture gets
        // Spread(i).
        const Vec2 spread = FloatingNumbers::Spread(i);
        EXPECT_EQ(n.Object().Transform().localPosition.x, spread.x) << i;
        EXPECT_EQ(n.Object().Transform().localPosition.y, 30 + spread.y) << i;
        // The coin keeps the place the tap engine gave it.
        EXPECT_EQ(coins[i]->Transform().localPosition.x, static_cast<float>(i * 7 - 30));
        EXPECT_EQ(coins[i]->Transform().localPosition.y, 1.f);
    }
    // The newest is the brightest: each newer number dims the older ones.
    for (int i = 9 - FloatingNumbers::kMaxShown; i + 1 < 9; ++i)
        EXPECT_LT(Alpha(CoinFixture::Number(*coins[i]).color),
                  Alpha(CoinFixture::Number(*coins[i + 1]).color))
            << i;
    // The last coin is one frame old and has no newer one after it, so neither age nor rank dims
    // it.
    EXPECT_EQ(Alpha(CoinFixture::Number(*coins[8]).color), 0xFFu);
    // Numbers next to each other in time never share a spot.
    for (int i = 0; i + 1 < 30; ++i) {
        const Vec2 a = FloatingNumbers::Spread(i), b = FloatingNumbers::Spread(i + 1);
        // Sharing one coordinate is allowed; only the same x and y together would put one number
        // on top of the other.
        EXPECT_FALSE(a.x == b.x && a.y == b.y) << i;
    }
}

TEST(FloatingNumbersTest, ANumberFadesAsItRises) {
    struct Case {
        float age;
        // Bounds of the accepted opacity. Equal bounds ask for an exact value, as at the two ends
        // of the fade.
        float low, high;
    };
    // Full up to and including kFadeFrom, zero from kFadeTo on, and somewhere between at 0.6, so
    // the exact curve is left open.
    for (const Case& c : {Case{0, 1, 1}, Case{FloatingNumbers::kFadeFrom, 1, 1}, Case{0.6f, 0.2f, 0.9f},
                          Case{FloatingNumbers::kFadeTo, 0, 0}, Case{1.1f, 0, 0}}) {
        EXPECT_GE(FloatingNumbers::Fade(c.age), c.low) << c.age;
        EXPECT_LE(FloatingNumbers::Fade(c.age), c.high) << c.age;
    }
    CoinFixture f;
    GameObject& coin = f.Coin(0);
    f.RunSeconds(0.6);
    const unsigned mid = Alpha(CoinFixture::Number(coin).color);
    EXPECT_GT(mid, 0u);
    EXPECT_LT(mid, 0xFFu);
    // Brings the age to about 0.9 seconds, by which the number must have vanished.
    f.RunSeconds(0.3);
    EXPECT_EQ(Alpha(CoinFixture::Number(coin).color), 0u);
    // The shadow has its own colour and must fade too, or a dark copy of the number would stay
    // behind.
    EXPECT_EQ(Alpha(CoinFixture::Number(coin).shadow), 0u);
}

// --- the reward buttons' wait ---

struct WaitCase {
    bool enabled;
    // Seconds waited so far, out of a wait of ten; `ready` tells whether a video is available.
    float waited;
    bool ready;
    const char* english;
    const char* russian;
};

TEST(RewardButtonsViewTest, TheStatusSaysHowLongTheWaitLastsOrThatAVideoIsLoading) {
    ViewWorld w;
    w.Open();
    // The seconds left are rounded up: 3.01 waited leaves 6.99, shown as 7, and 9.99 leaves 0.01,
    // shown as 1, so a zero never appears. A video that is ready early does not shorten the wait.
    // After ten seconds the text depends on the video alone, and enabled buttons have none.
    const WaitCase cases[] = {
        {false, 0, false, "Ready in 10\u00A0s", "Через 10\u00A0с"},
        {false, 0.5f, true, "Ready in 10\u00A0s", "Через 10\u00A0с"},
        {false, 3.01f, false, "Ready in 7\u00A0s", "Через 7\u00A0с"},
        {false, 9.99f, false, "Ready in 1\u00A0s", "Через 1\u00A0с"},
        {false, 10, false, "Video loading…", "Загрузка видео…"},
        {false, 25, false, "Video loading…", "Загрузка видео…"},
        {false, 10, true, "", ""},  // the next step enables the buttons
        {true, 0, true, "", ""},
    };
    for (const char* language : {"English", "Russian"}) {
        // StatusText takes its language from this static, so setting it is enough; the world above
        // is there to load the tables.
        LocalizationManager::NowLanguage = language;
        for (const WaitCase& c : cases)
            EXPECT_EQ(RewardButtonsView::StatusText(c.enabled, c.waited, c.ready),
                      std::string(language) == "English" ? c.english : c.russian)
                << language << " " << c.waited;
    }
}

TEST(RewardButtonsViewTest, TheButtonsShowTheirWaitUntilTheyWork) {
    ViewWorld w;
    // Has to come before Open, which starts the game.
    w.withAds = true;
    w.Open();
    RewardButtonsView& view = w.Get<RewardButtonsView>();
    ASSERT_EQ(view.Status.size(), 3u);
    // 3.1 seconds waited leaves 6.9, shown as 7.
    w.Run(3.1);
    for (Label* l : view.Status) {
        EXPECT_TRUE(l->Object().ActiveInHierarchy());
        EXPECT_EQ(l->Text(), "Ready in 7\u00A0s");
    }
    w.ads->ForceAvailability(false);
    // 11.1 seconds in total: the countdown is over, and only the missing video holds the buttons
    // back.
    w.Run(8);
    for (Label* l : view.Status) EXPECT_EQ(l->Text(), "Video loading…");
    w.ads->ForceAvailability(true);
    w.Run(0.2);
    // Checked first, so that the hidden status lines are known to come from buttons that work.
    ASSERT_TRUE(w.Get<ADInitialize>().CheckLoadAds);
    for (Label* l : view.Status) EXPECT_FALSE(l->Object().ActiveInHierarchy());
}

// --- the cash-out panel ---

struct CashoutCase {
    CashoutInfoView::Facts facts;
    const char* balance;
    const char* reason;
};

TEST(CashoutInfoViewTest, TheLinesTellTheBalanceTheFirstPackAndWhyThePayoutWillNotGo) {
    ViewWorld w;
    w.Open();
    using F = CashoutInfoView::Facts;
    // One unit is 2,000,000 Stars, so a balance of 240 lacks 1,999,760 for the first pack. With
    // minUnits 2 the pack costs 4,000,000, which 6,000,000 covers. The largest 32-bit balance
    // checks the grouping of digits. Fields left out keep the defaults of Facts.
    const CashoutCase cases[] = {
        {F{.balance = 240}, "Your Stars: 240", "Prices are loading…"},
        {F{.balance = 240, .prices = true, .minUnits = 1, .units = 1},
         "Your Stars: 240  ·  1.999.760 more to the first pack", "Not enough Stars: 1.999.760 more needed"},
        // A slider that starts at 0: the first pack is one unit, and no amount is chosen yet.
        {F{.balance = 0, .prices = true, .minUnits = 0, .units = 0},
         "Your Stars: 0  ·  2.000.000 more to the first pack", "Move the slider to choose an amount"},
        {F{.balance = 2147483647, .prices = true, .minUnits = 1, .units = 3, .buttonEnabled = true},
         "Your Stars: 2.147.483.647  ·  Enough for the first pack", "Fill in your payment details first"},
        {F{.balance = 2000000,
           .prices = true,
           .minUnits = 1,
           .units = 1,
           .buttonEnabled = true,
           .detailsComplete = true},
         "Your Stars: 2.000.000  ·  Enough for the first pack", ""},
        {F{.balance = 6000000, .prices = true, .minUnits = 2, .units = 2, .busy = true},
         "Your Stars: 6.000.000  ·  Enough for the first pack", "Sending your request…"},
    };
    for (const CashoutCase& c : cases) {
        EXPECT_EQ(CashoutInfoView::BalanceText(c.facts), c.balance);
        EXPECT_EQ(CashoutInfoView::ReasonText(c.facts), c.reason) << c.balance;
    }
}

TEST(CashoutInfoViewTest, TheSlidersEndsSayWhatTheyStandForInStars) {
    ViewWorld w;
    w.Open();
    // The end is given in units of two million Stars, so 10 reads as 20M; the Russian form also
    // groups the millions, 1000 units being 2.000.
    EXPECT_EQ(CashoutInfoView::EndText(1), "2M Stars");
    EXPECT_EQ(CashoutInfoView::EndText(10), "20M Stars");
    LocalizationManager::NowLanguage = "Russian";
    EXPECT_EQ(CashoutInfoView::EndText(1), "2\u00A0млн звёзд");
    EXPECT_EQ(CashoutInfoView::EndText(1000), "2.000\u00A0млн звёзд");
}

// A save the player makes with the panel's own button says so under the payout button for a while; one
// that was refused (its message tells why) does not.
TEST(CashoutInfoViewTest, ASaveOfThePaymentDetailsIsConfirmedOnlyWhenItTookThem) {
    ViewWorld w;
    w.Open();
    w.Run(0.2);
    PromoCode& promo = w.Get<PromoCode>();
    CashoutInfoView& view = w.Get<CashoutInfoView>();
    w.Get<UIGem>().Btn_OpenUIGem();
    w.Run(1.5);
    // Opening the details fills the fields with what is stored: the typing comes after.
    promo.OnAnimationDetails();
    w.Run(1);
    // Taps the real Save button and returns the line under the payout button 0.1 seconds later,
    // well within the time a confirmation stays.
    auto save = [&] {
        // A refusal's message covers the panel until it is closed.
        SysNotification::Instance->DisableUI();
        w.Run(1);
        // Looked up at each save, after the panel has had time to settle, so the tap lands where
        // the button is now.
        const Vec3 at = promo.UIDetails->Find("Save")->WorldPosition();
        w.Tap({at.x, at.y});
        w.Run(0.1);
        return view.Reason->Text();
    };
    // Only the address is wrong here: the same system and card number are accepted in the second
    // save.
    promo.tEmail->SetText("player@example");
    promo.tPaySystem->Choose(2);
    promo.tPayment->SetText("4111 1111 1111 1111");
    EXPECT_NE(save(), "Saved") << "an address without a dot is not saved";
    // Without this check a tap that missed the button would pass too, as it also leaves no
    // confirmation.
    EXPECT_TRUE(SysNotification::Instance->PaneNotification->ActiveSelf()) << "the tap reached the button";
    EXPECT_EQ(Read(w.prefs, keys::Payment_Email), "");

    promo.tEmail->SetText("player@example.com");
    EXPECT_EQ(save(), "Saved");
    EXPECT_EQ(Read(w.prefs, keys::Payment_Email), "player@example.com");
    // With the 0.1 seconds run inside save, this stops 0.4 before the confirmation ends; the next
    // second goes 0.6 past it.
    w.Run(CashoutInfoView::kSavedSeconds - 0.5);
    EXPECT_EQ(view.Reason->Text(), "Saved");
    w.Run(1);
    EXPECT_NE(view.Reason->Text(), "Saved") << "the line goes back to the payout's reason";

    // Changed after the save and refused: the stored details are the old ones, so no confirmation.
    promo.OnAnimationDetails();
    w.Run(1);
    // Reopening has refilled the fields from the stored details, so the number is the only thing
    // that changed and the only cause of the refusal.
    promo.tPayment->SetText("12");
    EXPECT_NE(save(), "Saved");
    EXPECT_EQ(Read(w.prefs, keys::Payment_Card_Data), "4111 1111 1111 1111");
}

TEST(PaymentDetailsViewTest, TheNumberFieldNamesAndShowsWhatTheChosenSystemPaysTo) {
    struct Case {
        // Index of the payment system in the drop-down, as passed to Choose.
        int option;
        const char* english;
        const char* russian;
        const char* englishHint;
        const char* russianHint;
    };
    const Case cases[] = {
        {0, "Card or account number", "Номер карты или счёта", "0000 0000 0000 0000", "0000 0000 0000 0000"},
        {1, "E-mail of the account", "Почта, привязанная к аккаунту", "name@example.com", "name@example.com"},
        {2, "Card number", "Номер карты", "0000 0000 0000 0000", "0000 0000 0000 0000"},
        {3, "E-mail of the account", "Почта, привязанная к аккаунту", "name@example.com", "name@example.com"},
        {4, "Account number (IBAN)", "Номер счёта", "XX00 0000 0000 0000 0000 00",
         "0000 0000 0000 0000 0000"},
    };
    ViewWorld w;
    w.Open();
    w.Run(0.2);
    PromoCode& promo = w.Get<PromoCode>();
    PaymentDetailsView& view = w.Get<PaymentDetailsView>();
    w.Get<UIGem>().Btn_OpenUIGem();
    promo.OnAnimationDetails();
    w.Run(1);
    // Typed after the details are open, because opening them overwrites the field with the stored
    // value.
    promo.tPayment->SetText("typed");
    // All the cases share one world, so each also tests the change from the previous system, with
    // the panel open and text in the field.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        promo.tPaySystem->Choose(c.option);
        w.Get<LocalizationSystem>().SetNewLang("English");
        w.Run(0.1);
        EXPECT_EQ(view.NumberLabel->Text(), c.english);
        EXPECT_EQ(promo.tPayment->placeholder, c.englishHint);
        w.Get<LocalizationSystem>().SetNewLang("Russian");
        // The label and the hint are refreshed as the game runs, so a moment must pass after the
        // language changes.
        w.Run(0.1);
        EXPECT_EQ(view.NumberLabel->Text(), c.russian);
        EXPECT_EQ(promo.tPayment->placeholder, c.russianHint);
        EXPECT_EQ(promo.tPayment->text, "typed") << "what the player typed stays";
    }
}

// --- Christmas ---

TEST(ChristmasViewTest, TheTreeShakesAtEveryTapAndSettlesBack) {
    ViewWorld w;
    w.Open();
    w.Run(0.2);
    CristmasEvent& event = w.Get<CristmasEvent>();
    ChristmasView& view = w.Get<ChristmasView>();
    event.UIActive();
    w.Run(0.2);
    GameObject& tree = view.Tree->Object();
    const Vec3 at = tree.WorldPosition();
    w.Tap({at.x, at.y});
    // Inside the same step: the event takes one tap, the tree answers both.
    w.Tap({at.x, at.y});
    // No frame has run since the taps, so the shake must begin with the tap itself and not at the
    // next update.
    EXPECT_TRUE(view.Shaking());
    w.Run(0.1);
    EXPECT_NE(tree.Transform().localRotation, 0.f);
    // Together with the 0.1 seconds above this passes the end of the shake. The exact values below
    // mean that the pose is reset, so repeated taps cannot leave the tree tilted or stretched.
    w.Run(ChristmasView::kShakeTime);
    EXPECT_FALSE(view.Shaking());
    EXPECT_EQ(tree.Transform().localRotation, 0.f);
    EXPECT_EQ(tree.Transform().localScale.x, 1.f);
    EXPECT_EQ(tree.Transform().localScale.y, 1.f);
}

TEST(ChristmasViewTest, TheCurrencyIsNamedInThePlayersLanguage) {
    ViewWorld w;
    w.Open();
    w.Run(0.1);
    ChristmasView& view = w.Get<ChristmasView>();
    EXPECT_EQ(view.CurrencyCaption->Text(), "Christmas coins");
    // The caption must follow a change made while the game runs, not just the language it started
    // in.
    w.Get<LocalizationSystem>().SetNewLang("Russian");
    w.Run(0.1);
    EXPECT_EQ(view.CurrencyCaption->Text(), "Рождественские монеты");
}

// --- the texts ---

TEST(FeedbackTextsTest, EveryTextTheViewsShowHasAnEnglishAndARussianForm) {
    ViewWorld w;
    w.Open();
    for (const char* key :
         {"Main.RewardWait", "Main.RewardLoading", "Main.CashoutBalance", "Main.CashoutToFirst",
          "Main.CashoutFirstReady", "Main.PayoutNeedStars", "Main.PayoutChooseAmount", "Main.PayoutBusy",
          "Main.PayoutNoPrices", "Main.PayoutNeedDetails", "Main.ChristmasMoney", "Main.PaymentSaved",
          "Main.SliderEnd", "Main.PaymentNumber", "Main.PaymentNumberCard", "Main.PaymentNumberMail",
          "Main.PaymentNumberBank", "Main.PaymentHintBank"}) {
        for (const char* language : {"English", "Russian"}) {
            // `at` throws when a language has no table at all, which fails the test as well.
            const auto& table = LocalizationManager::Dictionary.at(language);
            const auto text = table.find(key);
            // Has to be an ASSERT: the next line dereferences the iterator, which is not allowed
            // at the end of the table.
            ASSERT_NE(text, table.end()) << key << " " << language;
            EXPECT_FALSE(text->second.empty()) << key << " " << language;
        }
        // Catches an English text copied into the Russian table. A key whose text is rightly the
        // same in both languages therefore cannot be in this list.
        EXPECT_NE(LocalizationManager::Dictionary.at("English").at(key),
                  LocalizationManager::Dictionary.at("Russian").at(key))
            << key;
    }
}

}  // namespace
}  // namespace gorlanth
