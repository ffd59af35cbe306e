// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "core/PrefKeys.h"
#include "core/SetFps.h"
#include "core/Setting.h"
#include "core/SysNotification.h"
#include "core/UIStar.h"
#include "platform/anim/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "support/GameFixture.h"

namespace gorlanth {
namespace {

using testing::GameFixture;

// --- the notification panel ---

struct NotificationWorld : GameFixture {
    SysNotification* note = nullptr;
    // Must be called before the other members, which follow note. The short run lets the panel
    // finish its own startup, after which it is hidden.
    void Begin() {
        Start();
        Run(0.1);
        note = &Get<SysNotification>();
    }
    bool PaneShown() const { return note->PaneNotification->ActiveSelf(); }
    // Holds the name of the clip started last, so it tells the way in from the way out.
    const std::string& Playing() const { return note->AnimationPanel->playing; }
};

TEST(SysNotificationTest, MessagesComeInWithTheirTitle) {
    NotificationWorld w;
    w.Begin();
    ASSERT_EQ(SysNotification::Instance, w.note);
    EXPECT_FALSE(w.PaneShown());

    w.note->SetText("Cabinet", "Request sent");
    EXPECT_EQ(w.note->tTitle->Text(), "Cabinet");
    EXPECT_EQ(w.note->tMain->Text(), "Request sent");
    EXPECT_TRUE(w.PaneShown());
    EXPECT_EQ(w.Playing(), "InfoPanel");
    EXPECT_EQ(w.note->AnimationPanel->plays, 1);

    // The one-argument form always goes back to the standard title, even over an open panel.
    w.note->SetText("Not enough Stars");
    EXPECT_EQ(w.note->tTitle->Text(), "Notification");
    EXPECT_EQ(w.note->tMain->Text(), "Not enough Stars");
    EXPECT_TRUE(w.PaneShown());
    EXPECT_EQ(w.Playing(), "InfoPanel");
    // The count rises although the same clip is named, which shows that a message over an open
    // panel starts the animation again.
    EXPECT_EQ(w.note->AnimationPanel->plays, 2);

    // An empty message is not ignored: it replaces the previous text.
    w.note->SetText("");
    EXPECT_EQ(w.note->tTitle->Text(), "Notification");
    EXPECT_EQ(w.note->tMain->Text(), "");
}

TEST(SysNotificationTest, CloseControlHidesThePanelAfterItsWayOut) {
    NotificationWorld w;
    w.Begin();
    w.note->SetText("Hello");
    GameObject* close = w.note->PaneNotification->Find("Close");
    ASSERT_NE(close, nullptr);
    ASSERT_TRUE(close->GetComponent<Button>()->Press());
    EXPECT_EQ(w.Playing(), "InfoPanelBack");
    // The panel must stay visible while the way out plays. These two runs place the hiding between
    // 0.35 s and 0.40 s after the press.
    w.Run(0.35);
    EXPECT_TRUE(w.PaneShown());
    w.Run(0.05);
    EXPECT_FALSE(w.PaneShown());
    EXPECT_EQ(w.note->tMain->Text(), "Hello");
}

TEST(SysNotificationTest, AMessageDuringTheWayOutComesInAndIsStillHidden) {
    NotificationWorld w;
    w.Begin();
    w.note->SetText("First");
    w.note->DisableUI();
    w.Run(0.2);
    // The hiding set off by DisableUI is not called off by a new message. At 0.2 + 0.2 = 0.4 s the
    // panel goes, though the second message has been up for just 0.2 s.
    w.note->SetText("Second");
    EXPECT_TRUE(w.PaneShown());
    EXPECT_EQ(w.Playing(), "InfoPanel");
    EXPECT_EQ(w.note->tMain->Text(), "Second");
    // Three starts: the first way in, the way out, and the second way in.
    EXPECT_EQ(w.note->AnimationPanel->plays, 3);
    w.Run(0.2);
    EXPECT_FALSE(w.PaneShown());
    EXPECT_EQ(w.note->tMain->Text(), "Second");
}

TEST(SysNotificationTest, ASecondPanelDestroysItsOwnObjectAndTheFirstStays) {
    NotificationWorld w;
    w.Begin();
    GameObject& extra = w.engine->CreateObject("ExtraNotification");
    // The returned reference is not kept, because the component destroys its own object within the
    // next run.
    extra.AddComponent<SysNotification>();
    w.Run(0.1);
    EXPECT_EQ(w.engine->FindObjectByName("ExtraNotification"), nullptr);
    EXPECT_EQ(SysNotification::Instance, w.note);
    EXPECT_NE(w.engine->FindObjectByName("Notification"), nullptr);

    // Once the live panel is gone, the next one to come takes its place.
    w.engine->Destroy(*w.engine->FindObjectByName("Notification"));
    w.Run(0.1);
    // The static pointer is cleared along with the panel, which is what leaves room for the next
    // one.
    EXPECT_EQ(SysNotification::Instance, nullptr);
    SysNotification& next = w.engine->CreateObject("NextNotification").AddComponent<SysNotification>();
    w.Run(0.1);
    EXPECT_EQ(SysNotification::Instance, &next);
    EXPECT_NE(w.engine->FindObjectByName("NextNotification"), nullptr);

    // A new load of the scene brings a new instance, not the old one.
    w.engine->LoadScene(kGameScene);
    w.Run(0.1);
    // The earlier pointers belong to destroyed panels by now, so the component has to be looked up
    // again.
    SysNotification* fresh = &w.Get<SysNotification>();
    EXPECT_EQ(SysNotification::Instance, fresh);
    fresh->SetText("After load");
    EXPECT_TRUE(fresh->PaneNotification->ActiveSelf());

    // Tearing down the engine must clear the pointer too, or the next world in this process would
    // find a panel that no longer exists.
    w.engine.reset();
    EXPECT_EQ(SysNotification::Instance, nullptr);
}

// --- the stars behind the monster ---

struct StarLife {
    // Game time is not negative, so -1 marks a moment that has not come; a star still present at
    // the end keeps it in gone.
    double appeared = -1;
    double gone = -1;
    float x = 0, y = 0;
    float rotation = 0;
    std::string sprite;
};

/// Runs the scene frame by frame and notes every star placed under the panel: when it came, when it went,
/// and where it stood.
std::vector<StarLife> WatchStars(GameFixture& w, double seconds, float spawnTotal = 10) {
    w.Start();
    UIStar& stars = w.Get<UIStar>();
    // Set before the first frame, because the first star is placed in that frame.
    stars.cubeSpawnTotal = spawnTotal;
    GameObject& panel = *stars.panel;
    std::map<std::uint64_t, StarLife> seen;
    // The map sorts by id, so this list keeps the order of arrival, which the gaps between stars
    // depend on.
    std::vector<std::uint64_t> order;
    while (w.engine->GameTime() < seconds) {
        // Stepping single frames limits every recorded time to a precision of 1/60 s, the reason
        // for the tolerances in the tests.
        w.engine->Frame(1.0 / 60.0);
        const double now = w.engine->GameTime();
        std::map<std::uint64_t, bool> present;
        for (const auto& child : panel.Children()) {
            // A destroyed child can still be listed, and counting it as present would make its end
            // look late.
            if (child->IsDestroyed()) continue;
            present[child->Id()] = true;
            // Place and tilt are taken at first sight, so later movement does not change them.
            if (seen.count(child->Id())) continue;
            StarLife s;
            s.appeared = now;
            Vec3 p = child->WorldPosition();
            s.x = p.x;
            s.y = p.y;
            s.rotation = child->Transform().localRotation;
            if (auto* img = child->GetComponent<Image>(); img && img->sprite) s.sprite = img->sprite->name;
            seen[child->Id()] = s;
            order.push_back(child->Id());
        }
        for (auto& [id, s] : seen)
            if (s.gone < 0 && !present.count(id)) s.gone = now;
    }
    std::vector<StarLife> out;
    for (std::uint64_t id : order) out.push_back(seen[id]);
    return out;
}

TEST(UIStarTest, TenStarsOneAfterAnotherEachGoneAfterItsTime) {
    constexpr double kFrame = 1.0 / 60.0;
    for (std::uint32_t seed : {1u, 2u, 7u, 1234u}) {
        SCOPED_TRACE(seed);
        GameFixture w;
        w.seed = seed;
        // 30 s covers the slowest run: nine waits of 1.5 s and a life of 6.3 s come to 19.8 s.
        std::vector<StarLife> stars = WatchStars(w, 30);
        ASSERT_EQ(stars.size(), 10u);
        // The first comes with the first frame.
        EXPECT_NEAR(stars[0].appeared, kFrame, 1e-9);
        const double tenth = stars[9].appeared - stars[0].appeared;
        // Nine waits; each may end up to a frame late.
        EXPECT_GE(tenth, 2.25 - kFrame);
        EXPECT_LE(tenth, 13.5 + 9 * kFrame + 1e-6);
        for (std::size_t i = 0; i < stars.size(); ++i) {
            SCOPED_TRACE(i);
            if (i > 0) {
                const double gap = stars[i].appeared - stars[i - 1].appeared;
                EXPECT_GE(gap, 0.25 - kFrame - 1e-6);
                EXPECT_LE(gap, 1.5 + kFrame + 1e-6);
            }
            // Guards the subtraction below, since -1 would mean the star was still there when
            // watching ended.
            ASSERT_GE(stars[i].gone, 0);
            EXPECT_NEAR(stars[i].gone - stars[i].appeared, 6.3, kFrame + 1e-6);
        }
    }
}

TEST(UIStarTest, StarsLandInsideThePanelTiltedALittle) {
    GameFixture w;
    std::vector<StarLife> stars;
    std::vector<Vec3> corners;
    std::vector<std::string> sprites;
    for (std::uint32_t seed = 1; seed <= 5; ++seed) {
        w.seed = seed;
        // 14 s is enough for the tenth star, due after at most 13.5 s plus some frames. Lifetimes
        // are not looked at here, so the run can stop earlier.
        std::vector<StarLife> more = WatchStars(w, 14);
        stars.insert(stars.end(), more.begin(), more.end());
        UIStar& ui = w.Get<UIStar>();
        corners = ui.panel->WorldCorners();
        sprites.clear();
        for (const auto& s : ui.ImgStars) sprites.push_back(s->name);
    }
    ASSERT_EQ(stars.size(), 50u);
    // The corners begin at the bottom left, and index 2 is the one diagonally opposite.
    const Vec3 bottomLeft = corners[0];
    const Vec3 topRight = corners[2];
    for (const StarLife& s : stars) {
        EXPECT_GE(s.x, bottomLeft.x - 1e-3);
        EXPECT_LE(s.x, topRight.x + 1e-3);
        EXPECT_GE(s.y, bottomLeft.y - 1e-3);
        EXPECT_LE(s.y, topRight.y + 1e-3);
        EXPECT_GE(s.rotation, -15);
        EXPECT_LE(s.rotation, 14);
        // Tilts are whole degrees, from -15 up to and including 14.
        EXPECT_EQ(s.rotation, std::floor(s.rotation));
        EXPECT_NE(std::find(sprites.begin(), sprites.end(), s.sprite), sprites.end()) << s.sprite;
    }
    EXPECT_EQ(UIStar::GetBottomLeftCorner(*w.Get<UIStar>().panel).x, bottomLeft.x);
    EXPECT_EQ(UIStar::GetBottomLeftCorner(*w.Get<UIStar>().panel).y, bottomLeft.y);
}

TEST(UIStarTest, PlacesAsManyStarsAsItsTotalRoundedUp) {
    struct Case {
        float total;
        std::size_t placed;
    };
    // Placing goes on while the number placed is below the total: with 2.5 a third star still
    // comes because 2 is less, and with 0 not even the first does.
    for (const Case& c : {Case{3, 3}, Case{0, 0}, Case{2.5f, 3}, Case{1, 1}}) {
        SCOPED_TRACE(c.total);
        GameFixture w;
        EXPECT_EQ(WatchStars(w, 25, c.total).size(), c.placed);
    }
}

// --- the music switch ---

struct MusicCase {
    const char* name;
    std::optional<std::string> stored;  // nullopt: the key is missing
    int presses;
    const char* storedAfter;  // nullptr: still missing
    bool playing;
};
/// A case prints as its name in test listings, not as its bytes.
void PrintTo(const MusicCase& c, std::ostream* os) {
    *os << c.name;
}

class SettingTest : public ::testing::TestWithParam<MusicCase> {};

TEST_P(SettingTest, SwitchFollowsAndFlipsTheStoredChoice) {
    const MusicCase& c = GetParam();
    GameFixture w;
    // A profile past its first start, so the key is what the case says.
    Write(w.prefs, keys::FirstStart, 1);
    // Written before Start so the switch finds it; a case without a value leaves the key out of
    // the store.
    if (c.stored) Write(w.prefs, keys::StMusic, *c.stored);
    w.Start();
    w.Run(0.1);
    Setting& setting = w.Get<Setting>();
    Button* button = w.engine->FindObjectByName("MusicButton")->GetComponent<Button>();
    ASSERT_NE(button, nullptr);
    for (int i = 0; i < c.presses; ++i) ASSERT_TRUE(button->Press());

    if (c.storedAfter) {
        EXPECT_EQ(Read(w.prefs, keys::StMusic), c.storedAfter);
    } else {
        // Showing the music as off must not write a default into the profile.
        EXPECT_FALSE(Has(w.prefs, keys::StMusic));
    }
    EXPECT_EQ(setting.Audio->Mute(), !c.playing);
    // Checked first, because the next line follows the pointer.
    ASSERT_NE(setting.Music->sprite, nullptr);
    EXPECT_EQ(setting.Music->sprite->name, (c.playing ? setting.MusicOn : setting.MusicOff)->name);
}

INSTANTIATE_TEST_SUITE_P(
    Presses, SettingTest,
    ::testing::Values(MusicCase{"OnStaysOn", std::string("True"), 0, "True", true},
                      MusicCase{"OnPressedOnceGoesOff", std::string("True"), 1, "False", false},
                      MusicCase{"OnPressedTwiceIsOnAgain", std::string("True"), 2, "True", true},
                      MusicCase{"MissingKeyIsOff", std::nullopt, 0, nullptr, false},
                      MusicCase{"MissingKeyPressedOnceIsOn", std::nullopt, 1, "True", true},
                      MusicCase{"OffPressedOnceIsOn", std::string("False"), 1, "True", true},
                      MusicCase{"OtherTextIsOff", std::string("true"), 0, "true", false},
                      MusicCase{"OtherTextPressedOnceIsOn", std::string("1"), 1, "True", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingTest, NewProfileStartsWithTheMusicPlaying) {
    GameFixture w;
    w.Start();
    w.Run(0.1);
    // Here the first-start key is absent, and startup itself stores True. With that key set to 1,
    // as in the cases above, a missing choice stays missing and the music is off.
    EXPECT_EQ(Read(w.prefs, keys::StMusic), "True");
    EXPECT_FALSE(w.Get<Setting>().Audio->Mute());
}

// --- the frame rate ---

TEST(SetFpsTest, FirstRunSetsTheTargetFrameRate) {
    struct Case {
        std::optional<int> fps;  // nullopt: the scene's own value
        int expected;
    };
    for (const Case& c : {Case{std::nullopt, 60}, Case{30, 30}, Case{120, 120}}) {
        GameFixture w;
        w.Start();
        // 25 matches none of the expected rates, so the check passes only if the component really
        // sets the target.
        w.engine->SetTargetFrameRate(25);
        // Changed between Start and the first run, the moment when the component takes the value
        // over.
        if (c.fps) w.Get<Kelvarn::Core::SetFps>().fps = *c.fps;
        w.Run(0.1);
        EXPECT_EQ(w.engine->TargetFrameRate(), c.expected);
    }
}

}  // namespace
}  // namespace gorlanth
