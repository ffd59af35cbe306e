// SPDX-License-Identifier: MIT
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Registered.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Label.h"
#include "platform/ui/Slider.h"

namespace gorlanth::testing {

/// A small component with one field of every kind the driver reaches and operations of 0, 1 and 2
/// arguments, an overload by arity and one that throws. What the player's actions reach is recorded.
class Gadget : public Registered<Gadget> {
  public:
    // Scenario lines and dumps spell the class this way, as in "call Gadget.Bump", so a new name
    // here means new scripts.
    static constexpr const char* kClassName = "Gadget";
    // The strings are the names by which scripts and dumps reach the members. The two "Say"
    // entries share one name and differ in argument count: one word sets `said` to that word,
    // while Title and "the text" give "Title|the text".
    static void Describe(ClassBuilder<Gadget>& c) {
        c.Field("count", &Gadget::count)
            .Field("said", &Gadget::said)
            .Field("label", &Gadget::label)
            .Field("button", &Gadget::button)
            .Field("locked", &Gadget::locked)
            .Field("hidden", &Gadget::hidden)
            .Field("nothing", &Gadget::nothing)
            .Field("slider", &Gadget::slider)
            .Field("input", &Gadget::input)
            .Field("lockedInput", &Gadget::lockedInput)
            .Field("dropdown", &Gadget::dropdown)
            .Field("panel", &Gadget::panel)
            .Field("draw", &Gadget::draw)
            .Field("language", &Gadget::language)
            .Field("culture", &Gadget::culture)
            .Static("Instance", &Gadget::Instance)
            .Op("Bump", &Gadget::Bump)
            .Op("Add", &Gadget::Add)
            .Op("Put", &Gadget::Put)
            .Op("Say", [](Gadget& g, const std::string& text) { g.said = text; })
            .Op("Say", [](Gadget& g, const std::string& title,
                          const std::string& text) { g.said = title + "|" + text; })
            .Op("Fail", &Gadget::Fail);
    }

    // With several Gadgets alive, the first to get here claims Instance and later ones leave it
    // alone. `draw` comes from the engine's own generator, so it follows the seed given in the
    // facilities.
    void OnCreate() override {
        if (!Instance) Instance = this;
        draw = GetEngine().GetRandom().RangeInclusive(0, 1000000);
        language = GetEngine().Facilities().systemLanguage;
        culture = GetEngine().GetCulture().name;
    }
    // Gives up the claim only if this Gadget holds it, so that destroying a second Gadget does not
    // clear the first one's Instance.
    void OnDestroy() override {
        if (Instance == this) Instance = nullptr;
    }
    // Ignores the frame's length and counts calls, so a test can compare it with the engine's
    // frame count: 30 after "wait 0.5".
    void OnFrame(float) override { ++frames; }

    void Bump() { ++count; }
    void Add(int n) { count += n; }
    // Takes a text and a number in that order, which tests arguments of mixed types, and
    // overwrites both fields instead of adding to `count`.
    void Put(std::string text, int n) {
        said = std::move(text);
        count = n;
    }
    // The driver logs the exception's text as "Gadget.Fail failed: boom" and goes on with the next
    // line.
    void Fail() { throw std::runtime_error("boom"); }

    int count = 0;
    std::string said;
    Ref<Label> label;
    Ref<Button> button;
    Ref<Button> locked;
    Ref<Button> hidden;
    // Left null by the scenes below: a dump shows it as null, and pressing it stops a script with
    // "refers to nothing".
    Ref<Button> nothing;
    Ref<Slider> slider;
    Ref<InputField> input;
    Ref<InputField> lockedInput;
    Ref<Dropdown> dropdown;
    Ref<GameObject> panel;
    int draw = 0;
    std::string language;
    std::string culture;
    static inline Ref<Gadget> Instance;

    // What the controls told their listeners (not registered: the test reads them directly).
    int frames = 0;
    // Shared by the listeners of `button`, `locked` and `hidden`, so a press that wrongly got
    // through to either of the last two would show here.
    int presses = 0;
    int panelPresses = 0;
    std::vector<float> slides;
    std::vector<std::string> typed;
    std::vector<int> chosen;
};

/// A registered class that no scene places.
class Absent : public Registered<Absent> {
  public:
    static constexpr const char* kClassName = "Absent";
    // Describes no members. "call Absent.Bump" is still reported as having no live Absent, since
    // that comes up before the missing operation does.
    static void Describe(ClassBuilder<Absent>&) {}
};

/// A component on an object kept across scene loads.
class Keeper : public Registered<Keeper> {
  public:
    static constexpr const char* kClassName = "Keeper";
    static void Describe(ClassBuilder<Keeper>& c) {
        c.Field("count", &Keeper::count)
            .Field("popup", &Keeper::popup)
            .Field("retry", &Keeper::retry)
            .Op("Bump", &Keeper::Bump);
    }
    void Bump() { ++count; }
    int count = 0;
    // Into the scene it came from, which a later load takes away.
    Ref<GameObject> popup;
    Ref<Button> retry;
};

/// "Gadgets": a Gadget wired to its controls, and a Keeper kept across loads. "Twins": two Gadgets, the
/// first one on a hidden object. "Empty": nothing.
inline void RegisterGadgetScenes(Engine& engine) {
    // The listeners hold `g` by reference, so they rely on the Gadget and its controls going away
    // together. That is why the controls all hang under GadgetRoot, the object that carries the
    // Gadget.
    engine.RegisterScene("Gadgets", [](Engine& e) {
        GameObject& root = e.CreateObject("GadgetRoot");
        Gadget& g = root.AddComponent<Gadget>();
        g.label = &root.AddChild("Label").AddComponent<Label>();
        g.label->text = "hello";
        g.button = &root.AddChild("Button").AddComponent<Button>();
        g.button->AddListener([&g] { ++g.presses; });
        g.locked = &root.AddChild("Locked").AddComponent<Button>();
        // Greyed out but still given a listener: without one, `presses` would stay 0 whether or
        // not the press was held back.
        g.locked->interactable = false;
        g.locked->AddListener([&g] { ++g.presses; });
        GameObject& hiddenObject = root.AddChild("Hidden");
        g.hidden = &hiddenObject.AddComponent<Button>();
        g.hidden->AddListener([&g] { ++g.presses; });
        // The button itself stays interactable and its object is switched off, the other way for a
        // control to be out of the player's reach.
        hiddenObject.SetActive(false);
        g.slider = &root.AddChild("Slider").AddComponent<Slider>();
        // Sliding to 99 therefore arrives at the listener as 10, while 2.5 passes unchanged.
        g.slider->maxValue = 10;
        g.slider->onValueChanged.push_back([&g](float v) { g.slides.push_back(v); });
        g.input = &root.AddChild("Input").AddComponent<InputField>();
        g.input->onValueChanged.push_back([&g](const std::string& t) { g.typed.push_back(t); });
        g.lockedInput = &root.AddChild("LockedInput").AddComponent<InputField>();
        g.lockedInput->interactable = false;
        g.lockedInput->onValueChanged.push_back([&g](const std::string& t) { g.typed.push_back(t); });
        g.dropdown = &root.AddChild("Dropdown").AddComponent<Dropdown>();
        // Three options make 0 to 2 the valid indices; choosing 3 is an error.
        g.dropdown->options = {"low", "mid", "high"};
        g.dropdown->onValueChanged.push_back([&g](int i) { g.chosen.push_back(i); });
        GameObject& panel = root.AddChild("Panel");
        // Counted apart from `presses`, because `panel` names an object and the driver has to find
        // the button on it.
        panel.AddComponent<Button>().AddListener([&g] { ++g.panelPresses; });
        g.panel = &panel;

        GameObject& kept = e.CreateObject("Kept");
        Keeper& keeper = kept.AddComponent<Keeper>();
        // Both references lead from a kept object into the scene. After loading "Empty" the Keeper
        // lives on while its two targets are gone, which is the case the null checks need.
        keeper.popup = &panel;
        keeper.retry = g.button;
        // "Kept" is an object of its own and not a child of GadgetRoot, which goes away with its
        // scene.
        e.KeepAcrossLoads(kept);
    });
    // The starting counts tell the two apart. Adding 10 must give 1 and 12; a lookup that took the
    // first in tree order without regard to visibility would give 11 and 2.
    engine.RegisterScene("Twins", [](Engine& e) {
        GameObject& first = e.CreateObject("First");
        first.AddComponent<Gadget>().count = 1;
        first.SetActive(false);
        e.CreateObject("Second").AddComponent<Gadget>().count = 2;
    });
    engine.RegisterScene("Empty", [](Engine&) {});
}

}  // namespace gorlanth::testing
