// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <ostream>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Sequence.h"
#include "platform/ui/Binding.h"
#include "platform/ui/Button.h"
#include "support/EngineFixture.h"
#include "support/Probe.h"

namespace gorlanth {
namespace {

using testing::EngineFixture;
using testing::Probe;
using Journal = Probe::Journal;

class LifetimeTest : public ::testing::Test, protected EngineFixture {
  protected:
    // Shared, because this member is destroyed before the engine in the base class: components
    // that still note their end at that point need a share of their own.
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    bool Noted(const std::string& entry) const {
        return std::find(journal->begin(), journal->end(), entry) != journal->end();
    }
};

// Something joins an object that is already on its way out; under the sanitizers a pointer left behind in
// the engine's lists shows up as a use after free in the frames that follow.
struct JoinCase {
    const char* name;
    std::function<void(Engine&, GameObject& doomed, std::shared_ptr<Journal>)> join;
};
/// A case prints as its name in test listings, not as its bytes.
void PrintTo(const JoinCase& c, std::ostream* os) {
    *os << c.name;
}

class JoinDoomedTest : public LifetimeTest, public ::testing::WithParamInterface<JoinCase> {};

// Each way of joining meets a panel already marked for destruction. The joiner must leave with the
// panel, without being created or run first and without staying in the object count.
TEST_P(JoinDoomedTest, WhatJoinsGoesWithItUnseenByTheLoop) {
    GameObject& panel = engine.CreateObject("Panel");
    auto& owner = panel.AddComponent<Probe>("owner", journal);
    // A template for the copies: hidden, so it never comes to life itself.
    GameObject& tpl = engine.CreateObject("Template");
    tpl.SetActive(false);
    tpl.AddComponent<Probe>("joined", journal);
    tpl.AddChild("Spark").AddComponent<Probe>("joined", journal);
    // Gets the panel's probe past its first run, so the destroy below meets a component in normal
    // use and not a newborn one.
    RunFrames(1);
    const std::size_t before = engine.LiveObjectCount();
    // The join happens after the destroy, either at once or from the panel's own destruction callback.
    std::function<void()> join = [&] { GetParam().join(engine, panel, journal); };
    owner.onDestroy = [join](Probe&) { join(); };
    engine.Destroy(panel);
    // The panel may still be used here: Destroy marks it, and it is freed no sooner than the next
    // frame.
    join();
    RunFrames(3);
    EXPECT_FALSE(Noted("joined.OnCreate"));
    EXPECT_FALSE(Noted("joined.OnFirstRun"));
    EXPECT_EQ(engine.FindObjectByName("Panel"), nullptr);
    // The panel alone may be missing from the count; a joiner that stayed behind would raise it.
    EXPECT_EQ(engine.LiveObjectCount(), before - 1) << "only the template is left";
    EXPECT_EQ(engine.SequenceCount(), 0u);
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

// The joiners share the tag joined, which is what the test searches the journal for. The copy and
// the moved object are switched on as the last step, once they are under the doomed panel, so that
// being hidden cannot be the reason why OnCreate stays away.
INSTANTIATE_TEST_SUITE_P(Joins, JoinDoomedTest,
                         ::testing::Values(JoinCase{"ChildWithComponent",
                                                    [](Engine&, GameObject& d, std::shared_ptr<Journal> j) {
                                                        d.AddChild("Star").AddComponent<Probe>("joined", j);
                                                    }},
                                           JoinCase{"Component",
                                                    [](Engine&, GameObject& d, std::shared_ptr<Journal> j) {
                                                        d.AddComponent<Probe>("joined", j);
                                                    }},
                                           JoinCase{"CopyUnderIt",
                                                    [](Engine& e, GameObject& d, std::shared_ptr<Journal>) {
                                                        GameObject& copy = e.Instantiate(
                                                            *e.FindObjectByName("Template"), &d);
                                                        copy.SetActive(true);
                                                    }},
                                           JoinCase{"MovedUnderIt",
                                                    [](Engine& e, GameObject& d, std::shared_ptr<Journal> j) {
                                                        // Hidden until moved, so its component waits to be
                                                        // created.
                                                        GameObject& o = e.CreateObject("Loose");
                                                        o.SetActive(false);
                                                        o.AddComponent<Probe>("joined", j);
                                                        o.SetParent(&d);
                                                        o.SetActive(true);
                                                    }}),
                         [](const auto& info) { return std::string(info.param.name); });

// Unlike the joiners above, the coin was already alive when it moved, so it is owed an OnDestroy.
// SetParent marks it at once, as IsDestroyed shows before a frame has run, and the callback comes
// once in the frames that follow.
TEST_F(LifetimeTest, AnObjectMovedUnderADoomedOneHearsOfItsEnd) {
    GameObject& panel = engine.CreateObject("Panel");
    GameObject& coin = engine.CreateObject("Coin");
    auto& probe = coin.AddComponent<Probe>("coin", journal);
    RunFrames(1);
    engine.Destroy(panel);
    coin.SetParent(&panel);
    EXPECT_TRUE(probe.IsDestroyed());
    RunFrames(2);
    EXPECT_EQ(*journal, (Journal{"coin.OnCreate", "coin.OnFirstRun", "coin.OnDestroy"}));
    EXPECT_EQ(engine.FindObjectByName("Coin"), nullptr);
}

// A component kept across loads that holds references into the scene it came from.
class Keeper : public Registered<Keeper> {
  public:
    static constexpr const char* kClassName = "TestKeeper";
    static void Describe(ClassBuilder<Keeper>& c) {
        c.Field("popup", &Keeper::popup).Field("retry", &Keeper::retry).Static("Instance", &Keeper::Instance);
    }
    // A static outlives the scene and the engine, so it is a Ref: it reads null once the keeper is
    // freed, which the end of the test checks.
    static inline Ref<Keeper> Instance;
    Ref<GameObject> popup;
    Ref<Button> retry;
};

// The keeper survives the load on Services, while Popup and its button go with the old scene. Its
// references are read both directly and through the registered field's accessors.
TEST_F(LifetimeTest, ReferencesIntoAFreedSceneReadAsNull) {
    Keeper* keeper = nullptr;
    engine.RegisterScene("Next", [](Engine& e) { e.CreateObject("Other"); });
    LoadScene([&](Engine& e) {
        GameObject& services = e.CreateObject("Services");
        keeper = &services.AddComponent<Keeper>();
        GameObject& popup = e.CreateObject("Popup");
        keeper->popup = &popup;
        keeper->retry = &popup.AddChild("Retry").AddComponent<Button>();
        Keeper::Instance = keeper;
        e.KeepAcrossLoads(services);
    });
    RunFrames(1);
    ASSERT_NE(keeper->popup.Get(), nullptr);
    ASSERT_NE(keeper->retry.Get(), nullptr);
    const FieldInfo* retry = Keeper::StaticClass().FindField("retry");
    EXPECT_EQ(retry->dump(*keeper), (nlohmann::json{{"active", true}, {"interactable", true}}));

    engine.LoadScene("Next");
    RunFrames(1);
    EXPECT_EQ(keeper->popup.Get(), nullptr);
    EXPECT_EQ(keeper->retry.Get(), nullptr);
    EXPECT_FALSE(keeper->retry);
    EXPECT_EQ(retry->dump(*keeper), nullptr);
    EXPECT_EQ(retry->object(*keeper), nullptr);
    EXPECT_EQ(retry->component(*keeper), nullptr);
    EXPECT_THROW(keeper->retry->Press(), DanglingReference);
    EXPECT_EQ(Keeper::Instance.Get(), keeper) << "the kept instance itself lives on";

    engine.Destroy(keeper->Object());
    RunFrames(1);
    EXPECT_EQ(Keeper::Instance.Get(), nullptr);
}

TEST_F(LifetimeTest, ReferencesKnowTheirTargetsAcrossAStreamOfObjects) {
    // Coins and sparks come and go all day: thousands of objects, nearly all short-lived, one kept now
    // and then among them. Each reference must read its own target while it lives and null once it is
    // freed, whatever else was made and freed around it.
    GameObject* root = nullptr;
    LoadScene([&](Engine& e) { root = &e.CreateObject("Root"); });
    // Both lists grow over the waves and are rechecked in full after each one, so references from
    // early waves are tested against storage that later objects may have reused.
    std::vector<Ref<GameObject>> kept, gone;
    for (int wave = 0; wave < 6; ++wave) {
        std::vector<GameObject*> stacks;
        for (int s = 0; s < 50; ++s) {
            GameObject& stack = root->AddChild("Stack");
            for (int c = 0; c < 100; ++c) stack.AddChild("Coin");
            stacks.push_back(&stack);
        }
        // One coin in five thousand outlives its stack.
        GameObject& survivor =
            stacks[static_cast<std::size_t>(wave * 7)]->Child(static_cast<std::size_t>(wave * 13));
        // Moved out before its stack is destroyed, or it would go with it. That stack then has 99
        // coins left, so a wave adds 50 stacks and 4999 coins to gone.
        survivor.SetParent(root);
        kept.emplace_back(&survivor);
        for (GameObject* stack : stacks) {
            gone.emplace_back(stack);
            for (std::size_t c = 0; c < stack->ChildCount(); ++c) gone.emplace_back(&stack->Child(c));
            engine.Destroy(*stack);
        }
        RunFrames(1);
        for (const auto& r : kept) ASSERT_NE(r.Get(), nullptr) << "wave " << wave;
        for (const auto& r : gone) ASSERT_EQ(r.Get(), nullptr) << "wave " << wave;
    }
    EXPECT_EQ(root->ChildCount(), kept.size());
    GameObject& last = root->AddChild("Last");
    const Ref<GameObject> fresh = &last;
    EXPECT_EQ(fresh.Get(), &last);
    for (const auto& r : kept) engine.Destroy(*r);
    RunFrames(1);
    for (const auto& r : kept) EXPECT_EQ(r.Get(), nullptr);
    EXPECT_EQ(fresh.Get(), &last);
}

// A target of a button binding; notes its calls where the test can still read them after it is gone.
class Target : public Registered<Target> {
  public:
    static constexpr const char* kClassName = "TestTarget";
    static void Describe(ClassBuilder<Target>& c) {
        c.Op("Poke", &Target::Poke).Op("Say", &Target::Say).Op("Fail", &Target::Fail);
    }
    void Poke() { calls->push_back("Poke"); }
    // Takes its argument by reference and changes it: the next call must still see the bound value.
    void Say(std::string& word) {
        calls->push_back(word);
        word += "!";
    }
    void Fail() { throw std::runtime_error("boom"); }
    // Has to be set before Poke or Say is called; it points at a vector in the test, which
    // outlives the target.
    std::vector<std::string>* calls = nullptr;
};

// The two ways a scene binds a control: by member (checked when built) and by registered name.
struct BindCase {
    const char* name;
    std::function<void(Button&, Target&)> poke;
    std::function<void(Button&, Target&, std::string)> say;
    std::function<void(Button&, Target&)> fail;
};
/// A case prints as its name in test listings, not as its bytes.
void PrintTo(const BindCase& c, std::ostream* os) {
    *os << c.name;
}

class BindingTest : public LifetimeTest, public ::testing::WithParamInterface<BindCase> {};

// Presses at three stages: target alive, target marked but not freed, target freed. Only the first
// may reach Poke, and the skipped calls are not reported as errors.
TEST_P(BindingTest, AButtonWhoseTargetIsGoneDoesNothing) {
    Button& button = engine.CreateObject("UI").AddComponent<Button>();
    GameObject& panel = engine.CreateObject("Panel");
    std::vector<std::string> calls;
    auto& target = panel.AddComponent<Target>();
    target.calls = &calls;
    GetParam().poke(button, target);
    RunFrames(1);
    EXPECT_TRUE(button.Press());
    EXPECT_EQ(calls.size(), 1u);
    engine.Destroy(panel);
    button.Press();
    EXPECT_EQ(calls.size(), 1u) << "a doomed target is not called";
    RunFrames(1);
    button.Press();
    EXPECT_EQ(calls.size(), 1u) << "a freed target is not touched";
    EXPECT_TRUE(Errors().empty());
}

// The listeners run in the order bound: Say, Fail, Poke. The first press passes x3 and Say turns
// its argument into x3!, yet the second press passes x3 again, so the bound value is not the one
// Say changes. Fail throws on each press; the exception is recorded as an error of the button,
// Press still returns true and Poke still runs.
TEST_P(BindingTest, EveryPressPassesTheBoundArgumentAndAFailureIsTheButtons) {
    Button& button = engine.CreateObject("UI").AddComponent<Button>();
    std::vector<std::string> calls;
    auto& target = engine.CreateObject("Panel").AddComponent<Target>();
    target.calls = &calls;
    {
        std::string word = "x3";  // gone before the presses
        GetParam().say(button, target, word);
    }
    GetParam().fail(button, target);
    GetParam().poke(button, target);
    RunFrames(1);
    EXPECT_TRUE(button.Press());
    EXPECT_TRUE(button.Press());
    EXPECT_EQ(calls, (std::vector<std::string>{"x3", "Poke", "x3", "Poke"}))
        << "the listener after a failing one still runs, in order";
    EXPECT_EQ(Errors(),
              (std::vector<std::string>{"Button.onClick failed: boom", "Button.onClick failed: boom"}));
}

INSTANTIATE_TEST_SUITE_P(
    Forms, BindingTest,
    ::testing::Values(BindCase{
                          "ByMember", [](Button& b, Target& t) { BindPress(b, t, &Target::Poke); },
                          [](Button& b, Target& t, std::string word) { BindPress(b, t, &Target::Say, word); },
                          [](Button& b, Target& t) { BindPress(b, t, &Target::Fail); }},
                      BindCase{"ByName", [](Button& b, Target& t) { BindPress(b, t, "Poke"); },
                               [](Button& b, Target& t, std::string word) { BindPress(b, t, "Say", {word}); },
                               [](Button& b, Target& t) { BindPress(b, t, "Fail"); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Both a misspelt name and a surplus argument are caught while binding, not at the first press,
// and the refused binding leaves no listener behind.
TEST_F(LifetimeTest, ABindingByAnUnknownNameIsRefusedWhenMade) {
    Button& button = engine.CreateObject("UI").AddComponent<Button>();
    auto& target = engine.CreateObject("Panel").AddComponent<Target>();
    EXPECT_THROW(BindPress(button, target, "Pokee"), std::invalid_argument);
    EXPECT_THROW(BindPress(button, target, "Poke", {"extra"}), std::invalid_argument);
    EXPECT_TRUE(button.onClick.empty());
}

// A service whose member sequence another component runs (a probe run on behalf of a payout request).
class Service : public Registered<Service> {
  public:
    static constexpr const char* kClassName = "TestService";
    static void Describe(ClassBuilder<Service>&) {}
    // The parameters are taken by value because a coroutine copies them into its frame, where they
    // stay valid across the wait. The service itself is reached through this and is not kept alive
    // by the coroutine.
    Sequence Probe(std::shared_ptr<Journal> j, SequenceCallback<void(bool)> done) {
        j->push_back("probe start");
        co_await WaitSeconds(1);
        ++probes;  // touches the service: must not run once the service is gone
        j->push_back("probe end");
        done(true);
    }
    int probes = 0;
};

// A sequence here depends on two components: the one that started it and the one whose member it
// is. The end of either must stop it, also when the member sequence is awaited from a lambda
// sequence; then the outer one ends too, so paid is never noted.
TEST_F(LifetimeTest, ASequenceEndsWithTheComponentItIsAMemberOf) {
    struct Case {
        const char* name;
        bool destroyService;  // else the runner goes
        bool nested;          // the member sequence is awaited as a child of the runner's own
    };
    const Case cases[] = {
        {"service goes", true, false},
        {"service goes, nested", true, true},
        {"runner goes, nested", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        journal->clear();
        GameObject& so = engine.CreateObject("Service");
        Service& service = so.AddComponent<Service>();
        GameObject& ro = engine.CreateObject("Runner");
        Probe& runner = ro.AddComponent<Probe>("runner");
        bool answered = false;
        auto done = [&answered](bool) { answered = true; };
        if (c.nested) {
            runner.StartSequence("Pay", [&service, j = journal, done]() -> Sequence {
                co_await service.Probe(j, done);
                j->push_back("paid");
            });
        } else {
            runner.StartSequence("Pay", service.Probe(journal, done));
        }
        // Ten frames are about 0.17 s, so the probe has started and is still inside its one-second
        // wait when an object goes. The two seconds afterwards would be enough for it to finish.
        RunFrames(10);
        engine.Destroy(c.destroyService ? so : ro);
        RunSeconds(2);
        EXPECT_EQ(*journal, Journal{"probe start"});
        EXPECT_FALSE(answered);
        EXPECT_EQ(engine.SequenceCount(), 0u);
        // The service is read only where it still lives; then the remaining object goes too,
        // before the next case.
        if (!c.destroyService) {
            EXPECT_EQ(service.probes, 0);
            engine.Destroy(so);
        } else {
            engine.Destroy(ro);
        }
        RunFrames(1);
    }
}

TEST_F(LifetimeTest, ALambdaSequenceKeepsItsCapturesAndCallbacksAreSafeInsideCoAwait) {
    Probe& p = engine.CreateObject("P").AddComponent<Probe>();
    Service& service = engine.CreateObject("Service").AddComponent<Service>();
    std::string result;
    // The captures live in the lambda; the engine keeps it as long as the sequence runs.
    p.StartSequence("Greet", [word = std::string(40, 'x'), &result, &service, j = journal]() -> Sequence {
        int polls = 0;
        // Only the third poll returns true, so the sequence is resumed after StartSequence has
        // returned; the captures of a lambda destroyed by then would be dangling.
        co_await WaitUntil([&polls] { return ++polls == 3; });
        bool ok = false;
        co_await service.Probe(j, [&ok](bool v) { ok = v; });
        result = ok ? word : "";
    });
    RunSeconds(2);
    EXPECT_EQ(result, std::string(40, 'x'));
    EXPECT_EQ(engine.SequenceCount(), 0u);

    // What g++ 12 would destroy twice cannot be written inside co_await at all.
    auto owning = [s = std::string("text")] { return s.empty(); };
    auto plain = [&result] { return result.empty(); };
    // These checks fail at compile time. The line is drawn at ownership: a temporary callable that
    // captures a string is refused, one that captures a pointer or a reference is accepted, and a
    // named callable passes either way because it outlives the expression.
    static_assert(
        !std::is_constructible_v<SequenceCallback<void(bool)>, decltype([s = std::string()](bool) {})>);
    static_assert(std::is_constructible_v<SequenceCallback<void(bool)>, decltype([p = &result](bool) {})>);
    static_assert(!SafeInCoAwait<decltype(owning)&&>);
    static_assert(SafeInCoAwait<decltype(owning)&>, "a named callable may own anything");
    static_assert(SafeInCoAwait<decltype(plain)&&>);
}

// Base, first, second and third start in that order. Ending first and then second leaves Current
// at the newest engine; ending third must skip both dead ones and fall back to base, so Current
// may not lead to an engine that ended in the middle.
TEST(EngineChainTest, CurrentIsTheNewestLiveEngineWhateverOrderTheyEnd) {
    EngineFixture base;
    auto first = std::make_unique<EngineFixture>();
    auto second = std::make_unique<EngineFixture>();
    EXPECT_EQ(Engine::Current(), &second->engine);
    // A restart: the older engine ends first.
    first.reset();
    EXPECT_EQ(Engine::Current(), &second->engine);
    auto third = std::make_unique<EngineFixture>();
    third.swap(second);  // `second` now holds the newest
    third.reset();       // the middle one ends
    EXPECT_EQ(Engine::Current(), &second->engine);
    second.reset();
    EXPECT_EQ(Engine::Current(), &base.engine);
}

}  // namespace
}  // namespace gorlanth
