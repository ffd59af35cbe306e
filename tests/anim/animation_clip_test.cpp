// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "content/Art.h"
#include "platform/anim/Animation.h"
#include "platform/anim/Animator.h"
#include "support/EngineFixture.h"

namespace gorlanth::testing {
namespace {

using P = AnimationClip::Property;
using E = AnimationClip::Ease;

// Each property has its own track with its own key times: the offset climbs to 100 at 1 s and
// falls back by 2 s, while the opacity fades evenly over the whole clip. The last key of a track
// names no ease, as no segment follows it.
AnimationClip Rise(bool loop) {
    AnimationClip c{"Rise", 2, loop, {}};
    c.Add(P::OffsetY, {{0, 0, E::Linear}, {1, 100, E::Linear}, {2, 0}});
    c.Add(P::Opacity, {{0, 1, E::Linear}, {2, 0}});
    return c;
}

TEST(AnimationClipTest, KeysAreInterpolatedAndTheEndIsHeldOrWrapped) {
    struct Case {
        bool loop;
        double t;
        float offsetY;
        float opacity;
    };
    // At 0.5 s the offset is halfway to 100 and the opacity is 1 - 0.5 / 2 = 0.75. Without
    // looping, 7 s holds the last keys and -1 s the first. With looping, 2.5 s wraps to 0.5 s, and
    // 4 s is two full turns, so it reads as the start.
    for (const Case& c :
         {Case{false, 0, 0, 1}, Case{false, 0.5, 50, 0.75f}, Case{false, 1.5, 50, 0.25f},
          Case{false, 7, 0, 0}, Case{false, -1, 0, 1}, Case{true, 2.5, 50, 0.75f}, Case{true, 4, 0, 1}}) {
        const Pose p = Rise(c.loop).Sample(c.t);
        EXPECT_NEAR(p.offset.y, c.offsetY, 1e-4) << c.loop << " " << c.t;
        EXPECT_NEAR(p.opacity, c.opacity, 1e-4) << c.loop << " " << c.t;
        EXPECT_FLOAT_EQ(p.scale.x, 1);  // untouched properties stay as they are
    }
}

class AnimationTest : public ::testing::Test, public EngineFixture {
  protected:
    void SetUp() override {
        ClipLibrary::Get().Add(Rise(false));
        LoadScene([this](Engine& e) {
            GameObject& o = e.CreateObject("Thing");
            animation = &o.AddComponent<Animation>();
            // "Missing" is listed here but has no clip in the library; the tests also use
            // "Unknown", which is in neither. The two cases behave differently.
            animation->clips = {"Rise", "Missing"};
            animator = &o.AddComponent<Animator>();
        });
    }
    Animation* animation = nullptr;
    Animator* animator = nullptr;
};

TEST_F(AnimationTest, PlayStartsFromTheBeginningAndStopEndsThePose) {
    // Time passes before Play so that a pose measured from the start of the scene, not from Play,
    // would give a wrong offset.
    RunSeconds(1);
    animation->Play("Rise");
    EXPECT_FLOAT_EQ(animation->Length("Rise"), 2);
    RunSeconds(0.5);
    EXPECT_NEAR(animation->Sample(engine.GameTime()).offset.y, 50, 1);
    animation->Stop();
    animation->Play();  // again from the start
    EXPECT_NEAR(animation->Sample(engine.GameTime()).offset.y, 0, 1e-3);
    animation->Stop();
    EXPECT_TRUE(animation->Sample(engine.GameTime()).IsIdentity());
    // A clip the library does not have plays as no change, and has no length.
    animation->Play("Missing");
    EXPECT_TRUE(animation->Sample(engine.GameTime()).IsIdentity());
    EXPECT_FLOAT_EQ(animation->Length("Missing"), 0);
    // A name outside the component's own list throws, while a listed name without a clip plays
    // silently as no change.
    EXPECT_THROW(animation->Play("Unknown"), std::invalid_argument);
}

TEST_F(AnimationTest, PlayClipSkipsAMissingObjectOrAnimationAndPlaysOtherwise) {
    PlayClip(nullptr, "Rise");
    GameObject& bare = engine.CreateObject("Bare");
    PlayClip(&bare, "Rise");  // no Animation on it: nothing to play, nothing thrown
    PlayClip(&animation->Object(), "Rise");
    EXPECT_EQ(animation->playing, "Rise");
    // Only the third call reached an Animation, so exactly one play is counted.
    EXPECT_EQ(animation->plays, 1);
    EXPECT_THROW(PlayClip(&animation->Object(), "Unknown"), std::invalid_argument);
}

TEST_F(AnimationTest, AnAnimatorPlaysItsLayerOfAReplaceableController) {
    AnimatorControllerRef slime = ArtAnimations("monster_slime");
    AnimatorControllerRef golem = ArtAnimations("monster_stone_golem");
    EXPECT_TRUE(slime->layers.count("Body") && slime->layers.count("Shadow"));
    EXPECT_NE(slime->layers.at("Body").length, golem->layers.at("Body").length);  // each its own pace
    animator->SetController(slime);
    // This is half the length of the Body layer, a moment at which the body must be clearly
    // raised.
    const float quarter = slime->layers.at("Body").length / 2;
    RunSeconds(quarter);
    const float lifted = animator->Sample(engine.GameTime()).offset.y;
    EXPECT_GT(lifted, 3);
    // Changing the layer needs no restart: the next sample, at the same game time, already reads
    // the Shadow track.
    animator->layer = "Shadow";
    EXPECT_LT(animator->Sample(engine.GameTime()).scale.x, 1);  // the shadow shrinks as the body rises
    animator->layer = "Body";
    animator->SetController(golem);  // a new controller starts over
    EXPECT_NEAR(animator->Sample(engine.GameTime()).offset.y, 0, 1e-3);
    // A disabled animator gives the identity pose although its controller is still set and time
    // moves on.
    animator->enabled = false;
    RunSeconds(0.3);
    EXPECT_TRUE(animator->Sample(engine.GameTime()).IsIdentity());
}

TEST(GameClipsTest, EveryNamedClipExistsWithItsLength) {
    // Fills the shared library first; the lookups below, which use the result of Find without a
    // null check, depend on it.
    AddGameClips();
    for (const char* name : {"Hit", "CoinFly", "InfoPanel", "InfoPanelBack", "Income", "FreeCoinsPop",
                             "StarFall", "Spawn", "SlideIn", "SlideOut"}) {
        const AnimationClip* c = ClipLibrary::Get().Find(name);
        ASSERT_NE(c, nullptr) << name;
        EXPECT_GT(c->length, 0) << name;
    }
    // Timed to the game: the coin fades before it is destroyed at 1.1 s, the panel is gone when it is
    // hidden at 0.375 s, a star when it is destroyed at 6.3 s.
    EXPECT_LT(ClipLibrary::Get().Find("CoinFly")->Sample(1.09).opacity, 0.05f);
    EXPECT_LT(ClipLibrary::Get().Find("InfoPanelBack")->Sample(0.375).opacity, 0.05f);
    EXPECT_LT(ClipLibrary::Get().Find("StarFall")->Sample(6.29).opacity, 0.05f);
    // Sliding in must end exactly at the resting place. Sliding out must end more than 400 away,
    // and the absolute value accepts either side.
    EXPECT_NEAR(ClipLibrary::Get().Find("SlideIn")->Sample(1).offset.x, 0, 1e-3);
    EXPECT_GT(std::abs(ClipLibrary::Get().Find("SlideOut")->Sample(1).offset.x), 400);
}

}  // namespace
}  // namespace gorlanth::testing
