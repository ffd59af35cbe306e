// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Modal.h"
#include "platform/ui/PointerInput.h"
#include "support/EngineFixture.h"

namespace gorlanth::testing {
namespace {

GameObject& Rect(GameObject& parent, const std::string& name, float x, float y, float w, float h) {
    GameObject& o = parent.AddChild(name);
    o.Transform().localPosition = {x, y, 0};
    o.Transform().size = {w, h};
    return o;
}

/// Two overlapping buttons on the main canvas, an overlay canvas with a higher order that is made earlier in
/// the tree, and a slider, a field and a drop-down.
class PointerInputTest : public ::testing::Test, public EngineFixture {
  protected:
    void SetUp() override {
        LoadScene([this](Engine& e) {
            // Made first, drawn last: its canvas order decides, not its place in the tree.
            GameObject& overlayRoot = e.CreateObject("Overlay");
            overlayRoot.AddComponent<Canvas>().sortingOrder = 5;
            overlay = &Rect(overlayRoot, "Popup", 400, 400, 100, 100).AddComponent<Button>();
            overlay->AddListener([this] { presses.push_back("overlay"); });

            GameObject& root = e.CreateObject("Canvas");
            root.AddComponent<Canvas>();
            lower = &Rect(root, "Lower", 100, 100, 100, 100).AddComponent<Button>();
            lower->AddListener([this] { presses.push_back("lower"); });
            // Overlaps the right half of the lower one, drawn after it.
            upper = &Rect(root, "Upper", 150, 100, 100, 100).AddComponent<Button>();
            upper->AddListener([this] { presses.push_back("upper"); });

            GameObject& sliderObj = Rect(root, "Slider", 300, 700, 200, 40);
            slider = &sliderObj.AddComponent<Slider>();
            slider->minValue = 10;
            slider->maxValue = 20;
            slider->onValueChanged.push_back([this](float v) { slides.push_back(v); });

            field = &Rect(root, "Field", 300, 800, 200, 50).AddComponent<InputField>();
            field->characterLimit = 5;

            GameObject& ddObj = Rect(root, "Choice", 100, 900, 120, 40);
            dropdown = &ddObj.AddComponent<Dropdown>();
            dropdown->options = {"en", "ru", "uk"};
        });
        input = std::make_unique<PointerInput>(engine);
    }

    void Tap(Vec2 at, int pointer = 1) {
        input->PointerDown(pointer, at);
        input->PointerUp(pointer, at);
    }

    Button* lower = nullptr;
    Button* upper = nullptr;
    Button* overlay = nullptr;
    Slider* slider = nullptr;
    InputField* field = nullptr;
    Dropdown* dropdown = nullptr;
    std::vector<std::string> presses;
    std::vector<float> slides;
    std::unique_ptr<PointerInput> input;
};

TEST_F(PointerInputTest, TheTopmostControlUnderThePointerTakesTheTap) {
    Tap({80, 100});   // only the lower one is here
    Tap({120, 100});  // both: the upper one is drawn over it
    Tap({180, 100});  // only the upper one
    Tap({400, 400});  // the overlay canvas
    Tap({300, 300});  // nothing
    EXPECT_EQ(presses, (std::vector<std::string>{"lower", "upper", "upper", "overlay"}));
}

TEST_F(PointerInputTest, AButtonKnowsWhereThePointerPressedIt) {
    Tap({120, 104});
    ASSERT_TRUE(upper->lastPressAt);
    EXPECT_EQ(upper->lastPressAt->x, 120.f);
    EXPECT_EQ(upper->lastPressAt->y, 104.f);
    // A press from elsewhere (a scenario's) has no point: an old one must not stand in for it.
    ASSERT_TRUE(upper->Press());
    EXPECT_FALSE(upper->lastPressAt);
    // A release outside is no press, and leaves nothing behind either.
    input->PointerDown(1, {120, 100});
    input->PointerUp(1, {500, 500});
    EXPECT_FALSE(upper->lastPressAt);
}

TEST_F(PointerInputTest, InactiveAndGreyedControls) {
    upper->Object().SetActive(false);
    Tap({120, 100});  // the hidden upper one is not there: the lower one takes it
    upper->Object().SetActive(true);
    upper->interactable = false;
    Tap({120, 100});  // greyed out: it still covers the lower one, and does nothing
    overlay->Object().Parent()->SetActive(false);
    Tap({400, 400});  // a hidden canvas hides everything on it
    EXPECT_EQ(presses, (std::vector<std::string>{"lower"}));
}

TEST_F(PointerInputTest, AButtonActsOnReleaseInsideOnly) {
    input->PointerDown(1, {180, 100});
    EXPECT_TRUE(input->IsPressed(upper));
    EXPECT_TRUE(presses.empty());
    input->PointerMove(1, {400, 100});
    EXPECT_FALSE(input->IsPressed(upper));
    input->PointerUp(1, {400, 100});  // released outside: a change of mind
    EXPECT_TRUE(presses.empty());
    input->PointerDown(1, {180, 100});
    input->PointerUp(1, {190, 110});
    EXPECT_EQ(presses, (std::vector<std::string>{"upper"}));
}

TEST_F(PointerInputTest, ABoxThatActsOnTheWayDownTakesEveryFinger) {
    lower->pressOnDown = true;
    input->PointerDown(1, {60, 100});
    input->PointerDown(2, {70, 120});  // a second finger before the first is lifted
    EXPECT_EQ(presses, (std::vector<std::string>{"lower", "lower"}));
    input->PointerUp(1, {60, 100});
    input->PointerUp(2, {70, 120});
    EXPECT_EQ(presses.size(), 2u);
}

TEST_F(PointerInputTest, APictureThatStopsTapsHidesWhatIsUnderIt) {
    Image& pane = lower->Object().AddChild("Pane").AddComponent<Image>();
    pane.Object().Transform().size = {100, 100};
    pane.raycastTarget = true;
    Tap({80, 100});
    EXPECT_TRUE(presses.empty());
    pane.raycastTarget = false;
    Tap({80, 100});
    EXPECT_EQ(presses, (std::vector<std::string>{"lower"}));
}

TEST_F(PointerInputTest, AModalLayerTakesEveryTapThatNothingOverItTakes) {
    // A small panel on the main canvas, drawn after the buttons; its close button lies over it.
    GameObject& panel = Rect(*engine.FindObjectByName("Canvas"), "Panel", 500, 250, 60, 60);
    panel.AddComponent<Modal>();
    Button& close = Rect(panel, "Close", 0, 0, 20, 20).AddComponent<Button>();
    close.AddListener([this] { presses.push_back("close"); });
    // The field has the keyboard when the panel opens.
    panel.SetActive(false);
    Tap({300, 800});
    ASSERT_EQ(input->Focused(), field);
    panel.SetActive(true);
    // Under the panel's rectangle or far from it, on the same canvas or a higher one: nothing beneath it
    // reacts, and the field lets go of the keyboard.
    for (Vec2 at : {Vec2{80, 100}, Vec2{180, 100}, Vec2{300, 700}, Vec2{100, 900}}) Tap(at);
    EXPECT_EQ(input->Focused(), nullptr);
    EXPECT_TRUE(presses.empty());
    EXPECT_FALSE(dropdown->expanded);
    EXPECT_TRUE(slides.empty());
    Tap({500, 250});
    Tap({400, 400});  // the overlay's canvas lies over the panel's
    EXPECT_EQ(presses, (std::vector<std::string>{"close", "overlay"}));
    // Hidden, it lets the taps through again.
    presses.clear();
    panel.SetActive(false);
    Tap({80, 100});
    EXPECT_EQ(presses, (std::vector<std::string>{"lower"}));
}

TEST_F(PointerInputTest, TheSliderFollowsTheDragAndClampsAtItsEnds) {
    // The track runs from x 200 to 400.
    input->PointerDown(1, {250, 700});
    EXPECT_FLOAT_EQ(slider->value, 12.5f);
    input->PointerMove(1, {350, 800});  // off the track up and down still drags
    EXPECT_FLOAT_EQ(slider->value, 17.5f);
    input->PointerMove(1, {900, 700});
    EXPECT_FLOAT_EQ(slider->value, 20.f);
    input->PointerMove(1, {-50, 700});
    EXPECT_FLOAT_EQ(slider->value, 10.f);
    input->PointerUp(1, {-50, 700});
    input->PointerMove(1, {300, 700});  // let go: no more dragging
    EXPECT_FLOAT_EQ(slider->value, 10.f);
    slider->wholeNumbers = true;
    Tap({263, 700});  // 13.15
    EXPECT_FLOAT_EQ(slider->value, 13.f);
    EXPECT_EQ(slides, (std::vector<float>{12.5f, 17.5f, 20.f, 10.f, 13.f}));
    slider->interactable = false;
    Tap({390, 700});
    EXPECT_FLOAT_EQ(slider->value, 13.f);
}

TEST_F(PointerInputTest, AnInputFieldTakesFocusTypingBackspaceAndPaste) {
    input->Text("ignored");  // nothing has focus yet
    EXPECT_EQ(field->text, "");
    Tap({300, 800});
    EXPECT_EQ(input->Focused(), field);
    input->Text("Жи");
    input->Text("зн\nь");  // a pasted line break is dropped
    EXPECT_EQ(field->text, "Жизнь");
    input->Text("!");  // five characters (ten bytes) is the limit
    EXPECT_EQ(field->text, "Жизнь");
    EXPECT_EQ(field->Length(), 5u);
    input->Backspace();  // a whole Cyrillic letter, not half of it
    EXPECT_EQ(field->text, "Жизн");
    input->Backspace();
    input->Backspace();
    input->Backspace();
    input->Backspace();
    input->Backspace();  // on an empty field: nothing
    EXPECT_EQ(field->text, "");
    Tap({120, 100});  // a tap elsewhere ends the editing
    EXPECT_EQ(input->Focused(), nullptr);
    input->Text("x");
    EXPECT_EQ(field->text, "");
    field->SetText("abcdefgh");  // set by code: the limit holds too
    EXPECT_EQ(field->text, "abcde");
}

TEST_F(PointerInputTest, ADropDownOpensAndTakesAChoice) {
    Tap({100, 900});
    EXPECT_TRUE(dropdown->expanded);
    // The options hang below the box, one box height each: "uk" is the third row.
    Tap({100, 900 - 40 * 3});
    EXPECT_FALSE(dropdown->expanded);
    EXPECT_EQ(dropdown->value, 2);
    Tap({100, 900});
    Tap({500, 100});  // beside the list: it closes, and the tap goes nowhere
    EXPECT_FALSE(dropdown->expanded);
    EXPECT_EQ(dropdown->value, 2);
    EXPECT_TRUE(presses.empty());
}

}  // namespace
}  // namespace gorlanth::testing
