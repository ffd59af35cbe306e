// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <ostream>

#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/ui/Label.h"
#include "support/EngineFixture.h"
#include "support/Probe.h"

namespace gorlanth {
namespace {

using testing::EngineFixture;
using testing::Probe;
using Journal = Probe::Journal;

class GameObjectTest : public ::testing::Test, protected EngineFixture {
  protected:
    // Shared ownership matters at the end of a test: C++ destroys this member before the
    // EngineFixture base, and ending the engine runs OnDestroy on live components, which write to
    // the journal.
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
};

// Reads the children by index, so the result shows sibling order as well as which children there
// are.
std::vector<std::string> ChildNames(const GameObject& o) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < o.ChildCount(); ++i) out.push_back(o.Child(i).Name());
    return out;
}

// Indices follow the order in which children were added, until a sibling is moved.
TEST_F(GameObjectTest, ChildrenByIndex) {
    GameObject& parent = engine.CreateObject("Panel");
    parent.AddChild("Title");
    GameObject& button = parent.AddChild("Button");
    parent.AddChild("Footer");
    button.AddChild("Caption");
    EXPECT_EQ(ChildNames(parent), (std::vector<std::string>{"Title", "Button", "Footer"}));
    EXPECT_EQ(button.Parent(), &parent);
    // Caption is a grandchild of the panel, so Find has to search below the direct children. A
    // name that is not there gives null, while a bad index throws.
    EXPECT_EQ(parent.Find("Caption"), &button.Child(0));
    EXPECT_EQ(parent.Find("Nothing"), nullptr);
    // With three children the last valid index is 2, so the count itself is already out of range.
    EXPECT_THROW(parent.Child(3), std::out_of_range);
    EXPECT_THROW(button.Child(1), std::out_of_range);

    // Button moves from index 1 to index 2 and Footer closes the gap, so an index held across this
    // call may mean another child.
    button.SetAsLastSibling();
    EXPECT_EQ(ChildNames(parent), (std::vector<std::string>{"Title", "Footer", "Button"}));
}

struct DelayCase {
    // Measured in game seconds, so the time scale stretches or shortens it in frames.
    double delay;
    float timeScale;
    // Equals delay / timeScale * 60 - 1, or 0 without a delay. For 1 s at half speed that is 120 -
    // 1 = 119.
    int framesAlive;  // the object is gone at the end of the frame after these
};
/// A case prints as its name in test listings, not as its bytes.
void PrintTo(const DelayCase& c, std::ostream* os) {
    *os << "destroyed after " << c.delay << " s at time scale " << c.timeScale;
}

// The fixture already derives from ::testing::Test, so the parameter comes from
// WithParamInterface. TestWithParam would bring in a second Test base.
class DelayedDestroyTest : public GameObjectTest, public ::testing::WithParamInterface<DelayCase> {};

// Checks both sides of the limit: alive after framesAlive frames, gone one frame later. An object
// that went a frame early or late would fail one of the two.
TEST_P(DelayedDestroyTest, ObjectGoesExactlyWhenItsDelayRunsOut) {
    const DelayCase& c = GetParam();
    GameObject& coin = engine.CreateObject("Coin");
    coin.AddComponent<Probe>("coin", journal);
    // After the destruction the reference must not be used any more; the id can still be asked
    // about.
    const auto id = coin.Id();
    const auto liveBefore = engine.LiveObjectCount();
    engine.SetTimeScale(c.timeScale);
    engine.Destroy(coin, c.delay);
    // For a delay of 0 this runs no frame at all, which shows that Destroy by itself leaves the
    // object alive until a frame ends. The journal is not empty even then, because adding the
    // probe has already written its OnCreate, so back() is valid.
    RunFrames(c.framesAlive);
    EXPECT_TRUE(engine.IsAlive(id));
    EXPECT_NE(journal->back(), "coin.OnDestroy");
    RunFrames(1);
    EXPECT_FALSE(engine.IsAlive(id));
    EXPECT_EQ(engine.LiveObjectCount(), liveBefore - 1);
    EXPECT_EQ(journal->back(), "coin.OnDestroy");
}

// Two pairs separate game time from real time: 1 s at half speed takes 120 frames, and 2 s at
// double speed takes 60, the same as 1 s at normal speed.
INSTANTIATE_TEST_SUITE_P(Delays, DelayedDestroyTest,
                         ::testing::Values(DelayCase{0, 1.f, 0}, DelayCase{0.5, 1.f, 29},
                                           DelayCase{1, 1.f, 59}, DelayCase{1.5, 1.f, 89},
                                           DelayCase{1, 0.5f, 119}, DelayCase{2, 2.f, 59}));

TEST_F(GameObjectTest, DestroyingAParentTakesItsChildren) {
    GameObject& parent = engine.CreateObject("Parent");
    parent.AddComponent<Probe>("parent", journal);
    GameObject& child = parent.AddChild("Child");
    child.AddComponent<Probe>("child", journal);
    GameObject& grandchild = child.AddChild("Grandchild");
    grandchild.AddComponent<Probe>("grandchild", journal);
    GameObject& other = parent.AddChild("Other");
    other.AddComponent<Probe>("other", journal);
    GameObject& sibling = engine.CreateObject("Sibling");
    const std::vector<std::uint64_t> ids{parent.Id(), child.Id(), grandchild.Id(), other.Id()};
    const auto liveBefore = engine.LiveObjectCount();
    // This frame gets the first runs over with, so that after the clear the journal receives
    // nothing but the OnDestroy entries.
    RunFrames(1);
    journal->clear();

    engine.Destroy(other);
    RunFrames(1);
    // Destroying one child also takes it out of its parent's list, and the child that stays moves
    // up to index 0.
    EXPECT_EQ(ChildNames(parent), std::vector<std::string>{"Child"});
    engine.Destroy(parent);
    RunFrames(1);
    for (auto id : ids) EXPECT_FALSE(engine.IsAlive(id)) << id;
    // The four are Other, which went first, and then Parent with Child and Grandchild. Sibling is
    // a separate root and stays.
    EXPECT_EQ(engine.LiveObjectCount(), liveBefore - 4);
    EXPECT_TRUE(engine.IsAlive(sibling.Id()));
    // Within the destroyed tree a parent's OnDestroy comes before that of its children, going down
    // level by level.
    EXPECT_EQ(*journal,
              (Journal{"other.OnDestroy", "parent.OnDestroy", "child.OnDestroy", "grandchild.OnDestroy"}));
}

// Follows one kept and one plain component through a load that is requested in the middle of a
// frame. The plain probe's pointer must not be used after that load, so it is checked by id, while
// the kept pointer has to remain valid.
TEST_F(GameObjectTest, KeptObjectsSurviveASceneLoadAndTheRestGo) {
    Probe *kept = nullptr, *plain = nullptr;
    int keptCalls = 0;
    std::uint64_t keptId = 0, plainId = 0, keptRootId = 0;
    LoadScene(
        [&](Engine& e) {
            GameObject& services = e.CreateObject("Services");
            keptRootId = services.Id();
            GameObject& keeper = services.AddChild("Keeper");
            keptId = keeper.Id();
            kept = &keeper.AddComponent<Probe>("kept", journal);
            e.KeepAcrossLoads(keeper);  // takes its root along
            GameObject& level = e.CreateObject("Level");
            plainId = level.Id();
            plain = &level.AddComponent<Probe>("plain", journal);
        },
        "A");
    // The call is due at 0.5 and 1.0 s before the load, and at 1.5 and 2.0 s after it. A schedule
    // that was dropped or started afresh by the load would miss the total of 4.
    kept->Schedule(
        "Tick", [&] { ++keptCalls; }, 0.5f, 0.5f);
    RunSeconds(1);
    EXPECT_EQ(keptCalls, 2);

    // A load asked for during a frame happens at the end of that frame.
    engine.RegisterScene("B", [](Engine& e) { e.CreateObject("NewLevel"); });
    plain->onFrame = [&](Probe& self, float) {
        self.GetEngine().LoadScene("B");
        // The request leaves the current scene in place, so the rest of this frame still runs in
        // A.
        EXPECT_EQ(self.GetEngine().SceneName(), "A");
    };
    journal->clear();
    RunFrames(1);
    EXPECT_EQ(engine.SceneName(), "B");
    // The kept probe writes nothing here: it is neither ended nor created a second time by the
    // load.
    EXPECT_EQ(*journal, Journal{"plain.OnDestroy"});
    EXPECT_FALSE(engine.IsAlive(plainId));
    EXPECT_TRUE(engine.IsAlive(keptId));
    EXPECT_TRUE(engine.IsAlive(keptRootId));
    // The plain probe is gone, so the lookup by type has just the kept one left to find.
    EXPECT_EQ(engine.FindObjectOfType<Probe>(), kept);
    ASSERT_NE(engine.FindObjectByName("NewLevel"), nullptr);
    EXPECT_EQ(engine.FindObjectByName("Level"), nullptr);

    RunSeconds(1);
    EXPECT_EQ(keptCalls, 4) << "the kept component's schedule goes on";
    EXPECT_EQ(kept->creates, 1);
    // 60 frames in the first second, 1 frame with the load and 60 in the second after it: no frame
    // is lost to the load.
    EXPECT_EQ(kept->frames, 121);
    // An unknown scene name is refused at the call itself and not at the end of the frame.
    EXPECT_THROW(engine.LoadScene("NoSuchScene"), std::invalid_argument);
}

// Copies a tree of three objects and checks names, positions, components and the moment at which
// the copies' OnCreate runs.
TEST_F(GameObjectTest, InstantiateCopiesChildrenAndCopyableComponents) {
    GameObject& parent = engine.CreateObject("Canvas");
    GameObject& coin = engine.CreateObject("Coin");
    coin.Transform().localPosition = {5, 6, 0};
    auto& probe = coin.AddComponent<Probe>("coin", journal);
    bool sawLabel = false;
    // The hook is set after AddComponent, when the original's own OnCreate has already run. It can
    // therefore fire only in the copy, which also shows that the hook is copied along with the
    // component.
    probe.onCreate = [&sawLabel](Probe& self) {
        const GameObject& text = self.Object().Child(0);
        sawLabel = text.GetComponent<Label>() && text.GetComponent<Label>()->text == "+15";
    };
    coin.AddChild("Text").AddComponent<Label>().SetText("+15");
    coin.Child(0).AddChild("Shadow");
    // Removes the original's OnCreate entry, so the one found later can come from nothing but the
    // copy, which carries the same tag.
    journal->clear();
    const auto liveBefore = engine.LiveObjectCount();

    GameObject& copy = engine.Instantiate(coin, &parent);
    EXPECT_NE(copy.Id(), coin.Id());
    EXPECT_EQ(copy.Name(), "Coin");
    EXPECT_EQ(copy.Parent(), &parent);
    EXPECT_FLOAT_EQ(copy.Transform().localPosition.x, 5);
    // The three new objects are Coin, Text and Shadow.
    EXPECT_EQ(engine.LiveObjectCount(), liveBefore + 3);
    ASSERT_EQ(copy.ChildCount(), 1u);
    ASSERT_EQ(copy.Child(0).ChildCount(), 1u);
    EXPECT_EQ(copy.Child(0).Child(0).Name(), "Shadow");
    Label* label = copy.Child(0).GetComponent<Label>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text, "+15");
    EXPECT_EQ(*journal, Journal{"coin.OnCreate"});
    EXPECT_TRUE(sawLabel) << "a copy's components are created once the whole copy has them";

    label->SetText("+30");
    EXPECT_EQ(coin.Child(0).GetComponent<Label>()->text, "+15") << "the copy is independent";
    RunFrames(1);
    EXPECT_EQ(copy.GetComponent<Probe>()->firstRuns, 1);
}

// A copy takes over the inactive state, so neither the template nor the copy is created at first.
// Activating the copy starts it alone; the template stays hidden, and so the journal holds a
// single pair of entries.
TEST_F(GameObjectTest, CopyOfAnInactiveTemplateComesToLifeWhenActivated) {
    GameObject& coin = engine.CreateObject("Coin");
    coin.SetActive(false);
    coin.AddComponent<Probe>("coin", journal);
    GameObject& copy = engine.Instantiate(coin, nullptr);
    RunFrames(1);
    EXPECT_TRUE(journal->empty());
    copy.SetActive(true);
    RunFrames(1);
    EXPECT_EQ(*journal, (Journal{"coin.OnCreate", "coin.OnFirstRun"}));
    // The first run and the first OnFrame belong to the same frame, so one frame after activation
    // the count is already 1.
    EXPECT_EQ(copy.GetComponent<Probe>()->frames, 1);
}

TEST_F(GameObjectTest, FindObjectOfTypeFindsTheLiveComponent) {
    EXPECT_EQ(engine.FindObjectOfType<Label>(), nullptr);
    GameObject& first = engine.CreateObject("First");
    first.AddChild("Deep").AddChild("Deeper").AddComponent<Label>();
    Label& second = engine.CreateObject("Second").AddChild("Text").AddComponent<Label>();
    // With two labels alive, the one added first is returned, however deep in its tree it sits.
    EXPECT_EQ(engine.FindObjectOfType<Label>(), first.Find("Deeper")->GetComponent<Label>());
    engine.Destroy(first);
    // The first label's object still exists at this point, since no frame has ended since Destroy,
    // yet the search already passes over it.
    EXPECT_EQ(engine.FindObjectOfType<Label>(), &second)
        << "one going at the end of the frame no longer counts";
    RunFrames(1);
    EXPECT_EQ(engine.FindObjectOfType<Label>(), &second);
    EXPECT_EQ(engine.FindObjectOfType<Probe>(), nullptr);
}

// Turning by 90 degrees in float arithmetic leaves tiny remainders, so the values are compared
// with a tolerance and not exactly. The z value is not looked at.
void ExpectAt(Vec3 actual, float x, float y) {
    EXPECT_NEAR(actual.x, x, 1e-3f);
    EXPECT_NEAR(actual.y, y, 1e-3f);
}

// The parent is moved, turned and scaled at once, so a conversion that leaves out one of the
// three, or applies them in the wrong order, gives a different position.
TEST_F(GameObjectTest, SetParentWithOrWithoutKeepingTheWorldPosition) {
    const struct {
        bool keep;
        // Without keeping, the local (10, 20) is read in the parent's space: scaled to (20, 40),
        // turned to (-40, 20), then moved by (100, 50) to (60, 70). With keeping, the world
        // position stays (10, 20), for which the local one has to become (-15, 45).
        float worldX, worldY;
    } cases[] = {{true, 10, 20}, {false, 60, 70}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keep ? "keep" : "do not keep");
        GameObject& parent = engine.CreateObject("Parent");
        parent.Transform().localPosition = {100, 50, 0};
        parent.Transform().localRotation = 90;
        parent.Transform().localScale = {2, 2, 1};
        GameObject& star = engine.CreateObject("Star");
        star.Transform().localPosition = {10, 20, 0};

        star.SetParent(&parent, c.keep);
        EXPECT_EQ(star.Parent(), &parent);
        ExpectAt(star.WorldPosition(), c.worldX, c.worldY);
        // Keeping covers the position but not the rotation: in both cases the star's own 0 degrees
        // now add to the parent's 90.
        EXPECT_FLOAT_EQ(star.WorldRotation(), 90);

        // Back at the roots there is no parent transform left to apply, so the local position has
        // to take over the world values for the star to stay where it is.
        star.SetParent(nullptr, true);
        EXPECT_EQ(star.Parent(), nullptr);
        ExpectAt(star.WorldPosition(), c.worldX, c.worldY);
    }
}

// Making the root a child of its own grandchild would close a loop that no walk up the parents
// could leave. The refusal must come before any change, so both links are checked afterwards.
TEST_F(GameObjectTest, SetParentRefusesADescendant) {
    GameObject& root = engine.CreateObject("Root");
    GameObject& leaf = root.AddChild("Mid").AddChild("Leaf");
    EXPECT_THROW(root.SetParent(&leaf), std::invalid_argument);
    EXPECT_EQ(root.Parent(), nullptr);
    EXPECT_EQ(leaf.Parent()->Parent(), &root);
}

struct CornersCase {
    const char* name;
    Vec3 parentPosition;
    float parentScale;
    // The pivot is a fraction of the size: (0, 0) is the bottom left corner and (1, 1) the top
    // right. It is the point that lies at the object's position and around which the rectangle
    // turns.
    Vec2 pivot, size;
    Vec3 position;
    // In degrees, counterclockwise.
    float rotation;
    std::array<Vec2, 4> corners;  // bottom-left, top-left, top-right, bottom-right
};
/// A case prints as its name in test listings, not as its bytes.
void PrintTo(const CornersCase& c, std::ostream* os) {
    *os << c.name;
}

// Takes its parameter through WithParamInterface for the same reason as the delay tests: the
// fixture already is a Test.
class WorldCornersTest : public GameObjectTest, public ::testing::WithParamInterface<CornersCase> {};

// Each corner comes from (fraction - pivot) * size, turned by the box's rotation and moved by its
// position; the parent's scale and position are applied last.
TEST_P(WorldCornersTest, CornersOfARectangleAroundItsPivot) {
    const CornersCase& c = GetParam();
    GameObject& parent = engine.CreateObject("Parent");
    parent.Transform().localPosition = c.parentPosition;
    parent.Transform().localScale = {c.parentScale, c.parentScale, 1};
    GameObject& box = parent.AddChild("Box");
    box.Transform().pivot = c.pivot;
    box.Transform().size = c.size;
    box.Transform().localPosition = c.position;
    box.Transform().localRotation = c.rotation;
    const std::vector<Vec3> corners = box.WorldCorners();
    ASSERT_EQ(corners.size(), 4u);
    // The corners are compared one by one, so their order counts as much as their values.
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ExpectAt(corners[i], c.corners[i].x, c.corners[i].y);
    }
}

// In ScaledParent the bottom left corner starts at (-0.25 * 100, -0.5 * 50) = (-25, -25), becomes
// (-15, -5) with the box's position, (-30, -10) with the scale of 2, and (70, -10) with the
// parent's position. In QuarterTurn the order follows the rectangle and not the screen: its bottom
// right corner (100, 0) turns to (0, 100) and is still listed last.
INSTANTIATE_TEST_SUITE_P(Rectangles, WorldCornersTest,
                         ::testing::Values(CornersCase{"BottomLeftPivot",
                                                       {},
                                                       1,
                                                       {0, 0},
                                                       {100, 50},
                                                       {10, 20, 0},
                                                       0,
                                                       {{{10, 20}, {10, 70}, {110, 70}, {110, 20}}}},
                                           CornersCase{"CentrePivot",
                                                       {},
                                                       1,
                                                       {0.5f, 0.5f},
                                                       {100, 50},
                                                       {10, 20, 0},
                                                       0,
                                                       {{{-40, -5}, {-40, 45}, {60, 45}, {60, -5}}}},
                                           CornersCase{"TopRightPivot",
                                                       {},
                                                       1,
                                                       {1, 1},
                                                       {100, 50},
                                                       {10, 20, 0},
                                                       0,
                                                       {{{-90, -30}, {-90, 20}, {10, 20}, {10, -30}}}},
                                           CornersCase{"ScaledParent",
                                                       {100, 0, 0},
                                                       2,
                                                       {0.25f, 0.5f},
                                                       {100, 50},
                                                       {10, 20, 0},
                                                       0,
                                                       {{{70, -10}, {70, 90}, {270, 90}, {270, -10}}}},
                                           CornersCase{"QuarterTurn",
                                                       {},
                                                       1,
                                                       {0, 0},
                                                       {100, 50},
                                                       {0, 0, 0},
                                                       90,
                                                       {{{0, 0}, {-50, 0}, {-50, 100}, {0, 100}}}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gorlanth
