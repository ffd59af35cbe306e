// SPDX-License-Identifier: MIT
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/engine/Ref.h"
#include "platform/engine/Vec.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Key.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UiTree.h"

namespace gorlanth {

/// Turns pointer and keyboard input, in canvas units (y up), into what the controls do: the topmost
/// control under the pointer takes it; a button acts on release inside it (or at once, for a button that
/// acts on the way down); a slider follows a drag; an input field takes focus, typing, backspace and
/// paste; a drop-down opens its list and takes a choice. Each pointer (mouse, each finger) is separate.
/// Knows no window system: the back end calls it with its events.
class PointerInput {
  public:
    explicit PointerInput(Engine& engine) : engine_(engine) {}

    void PointerDown(int pointer, Vec2 at);
    void PointerMove(int pointer, Vec2 at);
    void PointerUp(int pointer, Vec2 at);
    /// Text typed into the focused field (a keyboard's text or a paste).
    void Text(const std::string& typed);
    void Backspace();
    /// Enter or Escape: the focused field lets go.
    void EndEditing() { focus_ = nullptr; }
    /// A key pressed. A field being edited takes Backspace, and lets go at Enter, Escape or Tab. Else:
    /// Escape presses the top layer's cancel button (see KeyRole); Tab and Shift+Tab move the keyboard's
    /// focus among the shown, usable controls of the top layer (the topmost shown modal layer and what is
    /// drawn over it, or the whole screen when none is shown); Enter, or Space, uses the focused control;
    /// with no focus and no modal layer shown, they press the default button (the monster).
    void KeyPress(Key key);
    /// The control the keyboard's focus is on (a Button, Slider, InputField or Dropdown), while it is
    /// shown; nullptr when none.
    const Component* KeyFocus();
    /// The control the keyboard's focus was last put on, shown or not (for drawing, which walks the
    /// screen itself); nullptr when none.
    const Component* KeyFocusTarget() const { return keyFocus_.Get(); }

    /// The node that would take a pointer at this canvas point (topmost shown object with a control or a
    /// tap-stopping picture), or nullptr. The walk stops at the first shown modal layer: then the modal's
    /// node (which does nothing) when no control over it is under the point. The node list is made afresh
    /// for each call.
    const UiNode* HitTest(Vec2 at);
    /// For drawing: a button held down with the pointer still on it.
    bool IsPressed(const Button* button) const;
    InputField* Focused() const { return focus_; }
    /// The open drop-down, if any (its list is drawn over everything and takes the next tap).
    Dropdown* Open() const { return open_; }
    /// Where the open drop-down's option `index` lies: the rectangle below the box, in canvas units.
    struct Rect {
        float x, y, w, h;
        bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
    };
    static Rect OptionRect(const UiNode& dropdownNode, int index);

  private:
    struct Held {
        Ref<Button> button;
        Ref<Slider> slider;
        UiNode node;
        bool inside = true;
    };
    void SlideTo(const Held& held, Vec2 at);
    /// The nodes of the top layer, topmost last, from a fresh walk.
    std::vector<const UiNode*> TopLayer();
    /// Uses the control of `n` as a tap at its centre would.
    void Activate(const UiNode& n);
    const UiNode* FindNode(const Component* control);

    Engine& engine_;
    std::vector<UiNode> nodes_;
    std::map<int, Held> held_;
    Ref<InputField> focus_;
    Ref<Dropdown> open_;
    Ref<Component> keyFocus_;
};

}  // namespace gorlanth
