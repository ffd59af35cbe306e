// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <ostream>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/engine/Sequence.h"
#include "platform/ui/Button.h"
#include "support/EngineFixture.h"
#include "support/Probe.h"

namespace gorlanth {
namespace {

using testing::EngineFixture;
using testing::Probe;
using Calls = std::shared_ptr<int>;

// The count goes up before the throw, so it holds the number of attempts. The noreturn mark also
// lets a lambda with a bool result end in this call without a return statement.
[[noreturn]] void Boom(const Calls& calls) {
    ++*calls;
    throw std::runtime_error("boom");
}

Sequence ThrowAfter(Calls calls, double seconds) {
    if (seconds > 0) co_await WaitSeconds(seconds);
    Boom(calls);
}

// Here the exception comes from the condition the engine evaluates, not from the sequence's own
// body. The increment after the wait would turn the expected count of 1 into 2 if the sequence
// were resumed after the failure.
Sequence ThrowingCondition(Calls calls) {
    // Named, not written inside the co_await: g++ 12 destroys a capturing lambda temporary there twice.
    auto failing = [calls]() -> bool { Boom(calls); };
    co_await WaitUntil(failing);
    ++*calls;  // not reached
}

// This sequence has no end of its own, which makes it the one left running when the bystander is
// checked. Waits of 0.1 s give 10 steps in one second.
Sequence Counting(Calls calls) {
    for (;;) {
        co_await WaitSeconds(0.1);
        ++*calls;
    }
}

struct ContainmentCase {
    const char* name;
    /// Makes the probe fail; the failing operation counts its runs in `calls`.
    std::function<void(Probe&, Calls)> arm;
    // Compared as a whole with the first logged error, so it fixes the class name, the operation
    // name and the wording.
    const char* firstError;
    int errors;  // over one second
    // Kept apart from the error count because the two can differ: a second button listener adds a
    // call without adding an error.
    int calls;
};
/// A case prints as its name in test listings, not as its bytes.
void PrintTo(const ContainmentCase& c, std::ostream* os) {
    *os << c.name;
}

class ContainmentTest : public ::testing::TestWithParam<ContainmentCase>, protected EngineFixture {};

// Whatever fails, the failure is logged with the class and operation, the failing operation's own rules
// decide whether it runs again, and everything else goes on.
TEST_P(ContainmentTest, FailureIsLoggedAndTheGameGoesOn) {
    const ContainmentCase& c = GetParam();
    auto calls = std::make_shared<int>(0);
    auto bystanderCalls = std::make_shared<int>(0), bystanderSteps = std::make_shared<int>(0);
    Probe* bystander = nullptr;
    LoadScene([&](Engine& e) {
        // The probe is armed while the scene is still being built. OnCreate waits until the scene
        // stands, so a hook set here is in time even for the earliest callback. The thrower is
        // also added before the bystander, so its failure comes ahead of the bystander's turn in
        // the same pass.
        c.arm(e.CreateObject("Thrower").AddComponent<Probe>(), calls);
        bystander = &e.CreateObject("Bystander").AddComponent<Probe>();
        bystander->onCreate = [bystanderCalls, bystanderSteps](Probe& self) {
            // The first call comes after 0.1 s and then one every 0.1 s, so one second holds 10 of
            // them, the last at its very end.
            self.Schedule(
                "Beat", [bystanderCalls] { ++*bystanderCalls; }, 0.1f, 0.1f);
            self.StartSequence("Count", Counting(bystanderSteps));
        };
    });
    // One second is 60 frames and 50 fixed steps of 0.02 s, which is where the bystander's numbers
    // below come from. An exception that got out of the frame loop would end the run here.
    ASSERT_NO_THROW(RunSeconds(1));

    const auto errors = Errors();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.front(), c.firstError);
    EXPECT_EQ(static_cast<int>(errors.size()), c.errors);
    EXPECT_EQ(*calls, c.calls);
    EXPECT_EQ(bystander->frames, 60);
    EXPECT_EQ(bystander->fixedSteps, 50);
    EXPECT_EQ(*bystanderCalls, 10);
    EXPECT_EQ(*bystanderSteps, 10);
    // The cases that fail inside a sequence start a second one on the thrower. A count of 1 shows
    // that the failed sequence was dropped and not left waiting.
    EXPECT_EQ(engine.SequenceCount(), 1u) << "only the bystander's sequence is left";
}

// The expected counts hold the rule for each operation. A one-time callback or a sequence fails
// once and is not tried again; a per-frame callback is called again each time, giving 60 failures
// in a second, and a fixed step 50.
INSTANTIATE_TEST_SUITE_P(
    Operations, ContainmentTest,
    ::testing::Values(
        ContainmentCase{"OnCreate", [](Probe& p, Calls n) { p.onCreate = [n](Probe&) { Boom(n); }; },
                        "Probe.OnCreate failed: boom", 1, 1},
        ContainmentCase{"OnFirstRun", [](Probe& p, Calls n) { p.onFirstRun = [n](Probe&) { Boom(n); }; },
                        "Probe.OnFirstRun failed: boom", 1, 1},
        ContainmentCase{"OnFrame", [](Probe& p, Calls n) { p.onFrame = [n](Probe&, float) { Boom(n); }; },
                        "Probe.OnFrame failed: boom", 60, 60},
        ContainmentCase{"OnFixedStep",
                        [](Probe& p, Calls n) { p.onFixedStep = [n](Probe&, float) { Boom(n); }; },
                        "Probe.OnFixedStep failed: boom", 50, 50},
        ContainmentCase{"OnFrameNotStd",
                        [](Probe& p, Calls n) {
                            p.onFrame = [n](Probe&, float) {
                                ++*n;
                                // An int has no what(), so the log can name the class and
                                // operation but not a cause, hence the different message.
                                throw 42;
                            };
                        },
                        "Probe.OnFrame failed with an unknown error", 60, 60},
        ContainmentCase{"OnFixedStepNotStd",
                        [](Probe& p, Calls n) {
                            p.onFixedStep = [n](Probe&, float) {
                                ++*n;
                                throw 42;
                            };
                        },
                        "Probe.OnFixedStep failed with an unknown error", 50, 50},
        ContainmentCase{"OnDestroy",
                        [](Probe& p, Calls n) {
                            p.onDestroy = [n](Probe&) { Boom(n); };
                            p.onCreate = [](Probe& self) {
                                // OnDestroy needs something to end the component within the second
                                // that is run, so the probe destroys its own object half way
                                // through. The failure is logged once and not repeated.
                                self.Schedule(
                                    "End", [&self] { self.GetEngine().Destroy(self.Object()); }, 0.5f);
                            };
                        },
                        "Probe.OnDestroy failed: boom", 1, 1},
        ContainmentCase{"RepeatingCall",
                        [](Probe& p, Calls n) {
                            p.onCreate = [n](Probe& self) {
                                // A failing call stays on its schedule: it is due at 0.25, 0.5,
                                // 0.75 and 1.0 s, which makes 4 runs and 4 errors.
                                self.Schedule(
                                    "Tick", [n] { Boom(n); }, 0.25f, 0.25f);
                            };
                        },
                        "Probe.Tick failed: boom", 4, 4},
        ContainmentCase{"SequenceStep",
                        [](Probe& p, Calls n) {
                            p.onCreate = [n](Probe& self) {
                                self.StartSequence("Walk", ThrowAfter(n, 0.25));
                            };
                        },
                        "Probe.Walk failed: boom", 1, 1},
        ContainmentCase{"SequenceFirstStep",
                        [](Probe& p, Calls n) {
                            // The sequence throws before it has waited for anything, so the
                            // failure must be contained at the first step as well as at later
                            // ones.
                            p.onCreate = [n](Probe& self) { self.StartSequence("Walk", ThrowAfter(n, 0)); };
                        },
                        "Probe.Walk failed: boom", 1, 1},
        ContainmentCase{"SequenceCondition",
                        [](Probe& p, Calls n) {
                            p.onCreate = [n](Probe& self) {
                                self.StartSequence("Until", ThrowingCondition(n));
                            };
                        },
                        "Probe.Until failed: boom", 1, 1},
        ContainmentCase{"ButtonListener",
                        [](Probe& p, Calls n) {
                            p.onCreate = [n](Probe& self) {
                                auto& button = self.Object().AddComponent<Button>();
                                button.AddListener([n] { Boom(n); });
                                // The first listener counts and throws, this one only counts: two
                                // calls but one error. Press must still return true although a
                                // listener failed.
                                button.AddListener([n] { ++*n; });  // the next listener still hears the press
                                self.Schedule(
                                    "Press", [&button] { EXPECT_TRUE(button.Press()); }, 0.5f);
                            };
                        },
                        "Button.onClick failed: boom", 1, 2}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gorlanth
