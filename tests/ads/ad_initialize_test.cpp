// SPDX-License-Identifier: MIT
#include "ads/ADInitialize.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>

#include "ads/ADShow.h"
#include "core/Buff.h"
#include "core/PrefKeys.h"
#include "events/CristmasEvent.h"
#include "platform/headless/HeadlessRunner.h"
#include "platform/headless/ScenarioDriver.h"
#include "platform/headless/ScenarioScript.h"
#include "platform/store/Preferences.h"
#include "support/GameFixture.h"

namespace gorlanth {
namespace {

using testing::GameFixture;

/// The Main scene on the simulated ad network with videos always ready unless a test says otherwise.
struct AdWorld : GameFixture {
    // The flag is set at construction, ahead of Start. Tests change adSettings or culture in the
    // same gap, before they call Begin.
    AdWorld() { withAds = true; }
    // The run after Start leaves the clock at about 0.1 s, well short of the ten seconds after
    // which the reward buttons come on, so a test that calls Begin starts with them off.
    void Begin() {
        Start();
        ads->ForceAvailability(true);
        Run(0.1);
    }
    ADInitialize& Init() { return Get<ADInitialize>(); }
    // True only when all four buttons can be pressed, so a false answer means that at least one is
    // off, not that every one is.
    bool ButtonsEnabled() {
        ADInitialize& a = Init();
        return a.Buff_x3->interactable && a.Buff_Point->interactable && a.Buff_MoreClick->interactable &&
               a.Buff_Money->interactable;
    }
    /// The player watches a video for `reward` to the end.
    void Watch(const std::string& reward) {
        Get<ADShow>().Show_Reward_Btns(reward);
        // A failed ASSERT in a helper returns from the helper only; the calling test goes on.
        // Dispatch comes before the return so that callers can check the reward's effects at once,
        // without running a frame.
        ASSERT_TRUE(ads->FinishVideo());
        ads->Dispatch();
    }
    const AnalyticsEvent* LastEvent(const std::string& name) const {
        // Each match overwrites the one before, so the newest event of that name wins, and null
        // means there was none. The pointer refers to an entry of the analytics list: read it
        // before more events are logged.
        const AnalyticsEvent* found = nullptr;
        for (const auto& e : analytics.Events())
            if (e.name == name) found = &e;
        return found;
    }
};

TEST(ADInitializeTest, SetUpTellsTheServiceWhatTheGameNeeds) {
    AdWorld w;
    w.Begin();
    EXPECT_TRUE(w.ads->QualityInitialised());
    EXPECT_TRUE(w.ads->Initialised());
    EXPECT_TRUE(w.ads->Consent());
    // The whole list is compared, so the order of the pairs matters, and the values are the text
    // "false", not booleans.
    EXPECT_EQ(w.ads->MetaData(), (std::vector<std::pair<std::string, std::string>>{
                                     {"do_not_sell", "false"}, {"is_child_directed", "false"}}));
    EXPECT_TRUE(w.Logged(LogLevel::Info, "CreateAndLoad_Banner - Done"));
    EXPECT_FALSE(w.ButtonsEnabled()) << "the main scene starts with the reward buttons disabled";
    // The key is the app's secret: it never reaches the log.
    for (const auto& l : DebugLog::Get().Lines()) EXPECT_EQ(l.text.find("0a1b2c3d4"), std::string::npos);
}

TEST(ADInitializeTest, EveryRewardGrantsCountsAndLogsItsOwnThing) {
    struct Case {
        const char* name;
        std::optional<IntKey> counter;  // none for an unknown reward
        std::function<bool(AdWorld&)> granted;
    };
    // Each row pairs a reward with its counter and a check of what it grants. The last row is a
    // name the game does not know: its check is trivially true, and what remains for it are the
    // two log lines and the button state.
    const Case cases[] = {
        {"x3", keys::DataUser_AdsWatched_Reward_Btn_0, [](AdWorld& w) { return w.Get<Buff>().fBuff_x3 > 0; }},
        {"AddPoint", keys::DataUser_AdsWatched_Reward_Btn_1,
         [](AdWorld& w) { return Read(w.prefs, keys::Buff_Point) == 1; }},
        {"AddMoreClick", keys::DataUser_AdsWatched_Reward_Btn_2,
         [](AdWorld& w) { return w.Get<Buff>().fBuff_MoreClick > 0; }},
        {"FreeCoins", keys::DataUser_AdsWatched_Reward_FreeCoin,
         [](AdWorld& w) { return Read(w.prefs, keys::DataUser_CurrencyStar) > 0; }},
        {"Christmas", keys::DataUser_AdsWatched_Reward_Christmas,
         [](AdWorld& w) { return Read(w.prefs, keys::DataUser_CurrencyChristmasMoney) > 0.02f; }},
        {"Jackpot", std::nullopt, [](AdWorld&) { return true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each row starts the counters at zero, which is why the expected counts
        // below are exactly 1.
        AdWorld w;
        w.Begin();
        // The FreeCoins row expects stars above zero, so the amount on offer is set by hand first.
        w.Get<Buff>().iBuff_FreeCoins = 500;
        w.Watch(c.name);
        EXPECT_TRUE(c.granted(w));
        EXPECT_TRUE(w.Logged(LogLevel::Info, std::string("Ads#2 - ") + c.name));
        EXPECT_TRUE(w.Logged(LogLevel::Info, std::string("NameRewardAD - ") + c.name));
        if (c.counter) {
            EXPECT_EQ(Read(w.prefs, *c.counter), 1);
            // The text of a counter's key is also the name of its analytics event, so one table
            // entry serves both checks.
            EXPECT_EQ(w.CountEvents(std::string(c.counter->text)), 1);
        }
        EXPECT_FALSE(w.ButtonsEnabled());
    }
}

TEST(ADInitializeTest, ARewardWithoutItsComponentCountsNothingAndTheGameGoesOn) {
    AdWorld w;
    w.Begin();
    w.engine->Destroy(w.Get<Buff>().Object());
    w.Run(0.1);
    w.Watch("x3");
    EXPECT_TRUE(w.Logged(LogLevel::Error,
                         "ADInitialize.RewardedVideoAdRewardedEvent failed: no active Buff in the scene"));
    // A reward that fails to be granted must leave both the stored counter and the event
    // untouched; counting before granting would break this.
    EXPECT_EQ(Read(w.prefs, keys::DataUser_AdsWatched_Reward_Btn_0), 0);
    EXPECT_EQ(w.CountEvents("DataUser_AdsWatched_Reward_Btn_0"), 0);
    w.Run(1);
}

TEST(ADInitializeTest, TheButtonsComeOnTenSecondsInOnceAVideoIsReady) {
    AdWorld w;
    // Start is called directly because Begin would make videos available and add 0.1 s to the
    // wait.
    w.Start();
    w.ads->ForceAvailability(false);
    w.Run(9.9);
    EXPECT_FALSE(w.ButtonsEnabled());
    w.Run(5);
    EXPECT_FALSE(w.ButtonsEnabled()) << "no video ready";
    // After 9.9 + 5 = 14.9 s the count has gone past ten and was not reset, so a video that turns
    // up late enables the buttons on the next step instead of after another ten seconds.
    EXPECT_GT(w.Init().ValueWait, 10.f);
    w.ads->ForceAvailability(true);
    w.engine->Frame(Engine::kFixedStep);
    EXPECT_TRUE(w.ButtonsEnabled()) << "the first step with a video";
    EXPECT_TRUE(w.Init().CheckLoadAds);
    EXPECT_EQ(w.Init().ValueWait, 0.f);

    // A reward disables them; the count starts again from where it stood.
    w.Watch("x3");
    EXPECT_FALSE(w.ButtonsEnabled());
    // 9.8 s is just short of the wait and 9.8 + 0.3 = 10.1 s just past it.
    w.Run(9.8);
    EXPECT_FALSE(w.ButtonsEnabled());
    w.Run(0.3);
    EXPECT_TRUE(w.ButtonsEnabled());

    // A reward while they are already off (the Christmas video) leaves the count as it is.
    w.Watch("x3");
    // Six seconds are counted, the Christmas reward does not reset them, and 6 + 4.1 = 10.1 s
    // passes ten. A reset would leave only 4.1 s and the buttons off.
    w.Run(6);
    const float counted = w.Init().ValueWait;
    w.Watch("Christmas");
    EXPECT_NEAR(w.Init().ValueWait, counted, 1e-4);
    w.Run(4.1);
    EXPECT_TRUE(w.ButtonsEnabled()) << "back in under ten seconds from the second reward";
}

TEST(ADInitializeTest, ImpressionsAddUpInSinglePrecisionInEitherCulture) {
    for (const Culture* culture : {&Culture::EnUS(), &Culture::RuRU()}) {
        SCOPED_TRACE(culture->name);
        AdWorld w;
        w.culture = *culture;
        w.Begin();
        ImpressionData first{0.002, 0.102, "Network A", "rewarded_video", "Rewarded Video"};
        w.Init().ImpressionSuccessEvent(first);
        ImpressionData second{0.003, 0.105, "Network B", "rewarded_video", "Rewarded Video"};
        w.Init().ImpressionSuccessEvent(second);
        // Revenue is summed, 0.002 + 0.003 = 0.005, while the lifetime figure is replaced by the
        // latest report: 0.105, not 0.207.
        EXPECT_NEAR(Read(w.prefs, keys::UserTRS_Ads), 0.005f, 1e-7);
        EXPECT_FLOAT_EQ(Read(w.prefs, keys::UserTR_Ads), 0.105f);
        // The culture changes only the decimal sign in the log line; the stored totals and the
        // event's value are the same in both passes.
        const std::string logged = culture->name == "ru-RU" ? "Data#0 - 0,003" : "Data#0 - 0.003";
        EXPECT_TRUE(w.Logged(LogLevel::Info, logged));

        const AnalyticsEvent* e = w.LastEvent("ad_impression");
        ASSERT_NE(e, nullptr);
        // The size is asserted before the indexing below, and the parameters are checked by
        // position, so their order is part of the contract.
        ASSERT_EQ(e->params.size(), 6u);
        const char* names[] = {"ad_platform", "ad_source", "ad_unit_name", "ad_format", "currency", "value"};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(e->params[i].name, names[i]);
        EXPECT_EQ(std::get<std::string>(e->params[0].value), "Gorlanth Ads");
        EXPECT_EQ(std::get<std::string>(e->params[1].value), "Network B");
        EXPECT_EQ(std::get<std::string>(e->params[4].value), "USD");
        EXPECT_DOUBLE_EQ(std::get<double>(e->params[5].value), 0.003);
        EXPECT_EQ(w.CountEvents("ad_iron_source"), 2);

        // A report without its revenue or lifetime revenue is dropped.
        ImpressionData noRevenue{std::nullopt, 0.2, "Network A", "u", "i"};
        // Either missing number drops the whole report. Were the 0.01 of this one still added, the
        // sum below would read 0.015 instead of 0.005.
        ImpressionData noLifetime{0.01, std::nullopt, "Network A", "u", "i"};
        w.Init().ImpressionSuccessEvent(noRevenue);
        w.Init().ImpressionSuccessEvent(noLifetime);
        EXPECT_NEAR(Read(w.prefs, keys::UserTRS_Ads), 0.005f, 1e-7);
        EXPECT_EQ(w.CountEvents("ad_impression"), 2);
    }
    EXPECT_EQ(ImpressionRevenue(0.123456789, Culture::RuRU()), 0.1234568f) << "seven significant digits";
}

TEST(ADInitializeTest, AScenarioImpressionArrivesAsWrittenAndOneWithoutANumberIsDropped) {
    struct Case {
        const char* line;
        bool counted;
    };
    // The first number is the revenue and the second the lifetime revenue; "none" leaves that one
    // out.
    const Case cases[] = {
        {"ads impression 0.004 0.5", true},
        {"ads impression 0.004 none", false},
        {"ads impression none 0.5", false},
        {"ads impression none none", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        AdWorld w;
        w.Begin();
        HeadlessRunner runner(*w.engine);
        ScenarioDriver driver(*w.engine, runner);
        ASSERT_TRUE(driver.Run(ScenarioScript::Parse(c.line)));
        EXPECT_EQ(w.CountEvents("ad_impression"), c.counted ? 1 : 0);
        // The preferences are read by their literal names here, not through the key constants, so
        // renaming a stored key fails this test.
        EXPECT_FLOAT_EQ(w.prefs.GetFloat("UserTR_Ads"), c.counted ? 0.5f : 0.f);
        EXPECT_FLOAT_EQ(w.prefs.GetFloat("UserTRS_Ads"), c.counted ? 0.004f : 0.f);
    }
}

TEST(ADInitializeTest, AFailedBannerIsTriedAgainAfterTwoAndAHalfSeconds) {
    AdWorld w;
    // With random failures off, the failure delivered by hand below is the only one.
    w.adSettings.bannerFailureRate = 0;
    w.Begin();
    w.Run(2);
    EXPECT_EQ(Read(w.prefs, keys::DataUser_AdsShow_Banner), 1);
    EXPECT_EQ(w.CountEvents("DataUser_AdsShow_Banner"), 1);
    EXPECT_TRUE(w.Logged(LogLevel::Info, "HandleAdLoaded event received"));
    EXPECT_NE(w.engine->FindObjectByName("AdBanner"), nullptr) << "the strip shows at the bottom";

    // Counts the log lines that match exactly, adding each comparison as 0 or 1. Start has already
    // logged such a line, so the test compares against a count taken before the failure.
    auto loads = [&w] {
        int n = 0;
        for (const auto& l : DebugLog::Get().Lines()) n += l.text == "CreateAndLoad_Banner - Done";
        return n;
    };
    const int before = loads();
    w.ads->DeliverBannerFailure("No fill");
    w.ads->Dispatch();
    EXPECT_TRUE(w.Logged(LogLevel::Info, "HandleFailedToReceiveAd event received with message: No fill"));
    // 2.4 s is just before the retry and 2.4 + 0.2 = 2.6 s just after it. The two further seconds
    // give the new banner time to load, which raises the shown counter to 2.
    w.Run(2.4);
    EXPECT_EQ(loads(), before);
    w.Run(0.2);
    EXPECT_EQ(loads(), before + 1);
    w.Run(2);
    EXPECT_EQ(Read(w.prefs, keys::DataUser_AdsShow_Banner), 2);
}

TEST(ADShowTest, APressCountsAClickOnlyWhenAVideoStarts) {
    AdWorld w;
    w.Begin();
    w.ads->ForceAvailability(false);
    w.Get<ADShow>().Show_Reward_Btns("x3");
    // A press with no video ready leaves no click behind; if it did, the x3 counter would read 2
    // instead of 1 in the loop below.
    EXPECT_EQ(Read(w.prefs, keys::DataUser_AdsClick_Reward_Btn_0), 0);
    EXPECT_FALSE(w.ads->VideoShowing());

    w.ads->ForceAvailability(true);
    const IntKey counters[] = {keys::DataUser_AdsClick_Reward_Btn_0, keys::DataUser_AdsClick_Reward_Btn_1,
                               keys::DataUser_AdsClick_Reward_Btn_2, keys::DataUser_AdsClick_Reward_FreeCoin,
                               keys::DataUser_AdsClick_Reward_Christmas};
    // Matched by index with the counters above, so both arrays must keep the same order.
    const char* names[] = {"x3", "AddPoint", "AddMoreClick", "FreeCoins", "Christmas"};
    for (int i = 0; i < 5; ++i) {
        w.Get<ADShow>().Show_Reward_Btns(names[i]);
        EXPECT_TRUE(w.ads->VideoShowing());
        // Closed early: the click counts, the watch does not.
        EXPECT_TRUE(w.ads->CloseVideo());
        w.ads->Dispatch();
        EXPECT_EQ(Read(w.prefs, counters[i]), 1) << names[i];
        EXPECT_EQ(w.CountEvents(std::string(counters[i].text)), 1) << names[i];
    }
    EXPECT_EQ(Read(w.prefs, keys::DataUser_AdsWatched_Reward_Btn_0), 0);
    EXPECT_EQ(w.CountEvents("ad_impression"), 0);
    // The name is static and keeps the last reward pressed, even after its video was closed early.
    EXPECT_EQ(ADInitialize::NameRewardAD, "Christmas");
}

TEST(ADShowTest, AVideoWatchedToTheEndPaysItsRewardAndOneImpression) {
    AdWorld w;
    w.adSettings.videoSeconds = 5;
    w.Begin();
    // With the 0.1 s from Begin this makes 11.1 s, past the ten-second wait, so the real button
    // can be pressed.
    w.Run(11);
    ASSERT_TRUE(w.ButtonsEnabled());
    ASSERT_TRUE(w.Init().Buff_x3->Press());
    EXPECT_NE(w.engine->FindObjectByName("AdVideo"), nullptr);
    w.Run(4.5);
    EXPECT_EQ(w.Get<Buff>().fBuff_x3, 0.f) << "still watching";
    // 4.5 + 1 = 5.5 s passes the five-second video. Nothing is dispatched by hand here: running
    // the game has to deliver the reward.
    w.Run(1);
    EXPECT_EQ(w.engine->FindObjectByName("AdVideo"), nullptr);
    EXPECT_GT(w.Get<Buff>().fBuff_x3, 0.f);
    EXPECT_EQ(Read(w.prefs, keys::DataUser_AdsWatched_Reward_Btn_0), 1);
    EXPECT_EQ(w.CountEvents("ad_impression"), 1);
    EXPECT_GT(Read(w.prefs, keys::UserTRS_Ads), 0.f);
    EXPECT_FLOAT_EQ(Read(w.prefs, keys::UserTR_Ads), static_cast<float>(w.ads->LifetimeRevenue()));
}

}  // namespace
}  // namespace gorlanth
