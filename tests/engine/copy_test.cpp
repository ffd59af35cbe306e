// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/log/DebugLog.h"
#include "platform/ui/Label.h"
#include "support/EngineFixture.h"
#include "support/Probe.h"

namespace gorlanth {
namespace {

using testing::EngineFixture;
using testing::Probe;

// A component without a copy: a template holding one cannot be copied.
class Fixed : public Registered<Fixed> {
  public:
    // The copy error is matched against this text in the test below, so the two have to change
    // together.
    static constexpr const char* kClassName = "TestFixed";
    static void Describe(ClassBuilder<Fixed>&) {}
};

// The protected base lets the test bodies use engine, RunFrames and Errors directly. GoogleTest
// builds a new fixture object for each test, so one test's objects do not reach the next.
class CopyTest : public ::testing::Test, protected EngineFixture {};

// The component that cannot be copied sits on the child and not on the template's root, so the
// failure comes from below the object that was passed in. The object, component and root counts
// taken before the call must be unchanged after it.
TEST_F(CopyTest, ACopyThatFailsLeavesNothingBehindAndNamesTheComponent) {
    GameObject& parent = engine.CreateObject("Coins");
    GameObject& coin = engine.CreateObject("Coin");
    coin.AddComponent<Label>().SetText("+1");
    coin.AddChild("Shine").AddComponent<Fixed>();
    RunFrames(1);
    const std::size_t objects = engine.LiveObjectCount();
    const std::size_t components = engine.AllComponents().size();
    const std::size_t roots = engine.Roots().size();
    try {
        engine.Instantiate(coin, &parent);
        // Without this line a copy that returned normally would skip the catch block, and with it
        // the checks of the message, unnoticed.
        ADD_FAILURE() << "copied";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("TestFixed cannot be copied"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("'Shine'"), std::string::npos) << e.what();
    }
    EXPECT_EQ(engine.LiveObjectCount(), objects);
    EXPECT_EQ(engine.AllComponents().size(), components);
    EXPECT_EQ(engine.Roots().size(), roots);
    EXPECT_EQ(parent.ChildCount(), 0u);
    // Two more frames would bring out leftovers that the counts do not show, such as a half-made
    // component still waiting for its first run.
    RunFrames(2);
    EXPECT_TRUE(Errors().empty());
}

// The copy becomes a child of the object being copied. Box starts with A and B, so it ends with
// three children and the copy with two: a copy that read the child list after joining it would
// contain itself.
TEST_F(CopyTest, ACopyUnderTheSourceItselfCopiesWhatTheSourceHadBefore) {
    GameObject& box = engine.CreateObject("Box");
    box.AddChild("A").AddComponent<Probe>("a");
    box.AddChild("B").AddChild("B1");
    GameObject& copy = engine.Instantiate(box, &box);
    ASSERT_EQ(box.ChildCount(), 3u);
    EXPECT_EQ(&box.Child(2), &copy);
    ASSERT_EQ(copy.ChildCount(), 2u);
    EXPECT_EQ(copy.Child(0).Name(), "A");
    ASSERT_NE(copy.Child(0).GetComponent<Probe>(), nullptr);
    EXPECT_EQ(copy.Child(1).Child(0).Name(), "B1");
    RunFrames(1);
    EXPECT_EQ(copy.Child(0).GetComponent<Probe>()->firstRuns, 1);
}

// Having been placed under a kept object once is enough: Inner is a root again by the time of the
// load and must still survive it. Each case returns Inner, by whichever way finds it for certain.
TEST_F(CopyTest, EverythingUnderAKeptObjectIsKept) {
    struct Case {
        const char* name;
        // Puts an object with a child under the kept root, then perhaps out to the roots again.
        std::function<GameObject&(Engine&, GameObject& kept)> place;
    };
    const Case cases[] = {
        {"moved under, then to the roots",
         [](Engine& e, GameObject& kept) -> GameObject& {
             GameObject& o = e.CreateObject("Moved");
             o.AddChild("Inner");
             o.SetParent(&kept);
             o.Child(0).SetParent(nullptr);
             return *e.FindObjectByName("Inner");
         }},
        {"copied under, child to the roots",
         [](Engine& e, GameObject& kept) -> GameObject& {
             GameObject& tpl = e.CreateObject("Template");
             tpl.AddChild("Inner");
             GameObject& copy = e.Instantiate(tpl, &kept);
             copy.SetName("Copy");
             copy.Child(0).SetParent(nullptr);
             // The template still has a child called Inner, so a lookup by name could return the
             // wrong one. The object just moved out is the last root.
             return *e.Roots().back();
         }},
    };
    engine.RegisterScene("Next", [](Engine& e) { e.CreateObject("Other"); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& kept = engine.CreateObject("Kept");
        engine.KeepAcrossLoads(kept);
        GameObject& inner = c.place(engine, kept);
        // The id is taken before the load because the reference would dangle if the object went,
        // while an id can still be asked about.
        const std::uint64_t innerId = inner.Id();
        engine.LoadScene("Next");
        RunFrames(1);
        EXPECT_TRUE(GameObject::IsLive(innerId));
        EXPECT_EQ(engine.FindObjectByName("Template"), nullptr) << "the scene's own objects went";
        engine.Destroy(kept);
        // Inner is a root by now, so destroying the kept object does not take it along. Both have
        // to go, since the next case runs on the same engine and looks objects up by name.
        if (GameObject::IsLive(innerId)) engine.Destroy(inner);
        RunFrames(1);
    }
}

// Asking to keep a child keeps the whole tree it belongs to: Login survives along with its root,
// while Sibling, a root of its own, goes with the old scene.
TEST_F(CopyTest, KeepingAnObjectThatIsNotARootWarnsAndKeepsItsRoot) {
    GameObject& services = engine.CreateObject("Services");
    GameObject& login = services.AddChild("Login");
    engine.CreateObject("Sibling");
    engine.KeepAcrossLoads(login);
    bool warned = false;
    for (const auto& l : DebugLog::Get().Lines())
        warned |= l.level == LogLevel::Warning && l.text.find("'Login' is not a root") != std::string::npos;
    EXPECT_TRUE(warned);
    engine.RegisterScene("Next", [](Engine&) {});
    engine.LoadScene("Next");
    RunFrames(1);
    EXPECT_NE(engine.FindObjectByName("Login"), nullptr);
    EXPECT_EQ(engine.FindObjectByName("Sibling"), nullptr);
}

}  // namespace
}  // namespace gorlanth
