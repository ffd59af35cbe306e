// SPDX-License-Identifier: MIT
#include "platform/ui/PointerInput.h"

#include <algorithm>

#include "platform/engine/Engine.h"
#include "platform/ui/Image.h"
#include "platform/ui/KeyRole.h"

namespace gorlanth {

namespace {

// Whether a control is interactable is not asked here: a disabled one still stops the tap, so
// nothing under it reacts.
bool TakesPointer(const UiNode& n) {
    return n.button || n.slider || n.input || n.dropdown || (n.image && n.image->raycastTarget);
}

/// The control of a node that the keyboard may focus, or nullptr.
Component* Focusable(const UiNode& n) {
    if (n.button && n.button->interactable) return n.button;
    if (n.input && n.input->interactable) return n.input;
    // A drop-down without options is passed over, as PointerDown also refuses to open one.
    if (n.dropdown && n.dropdown->interactable && !n.dropdown->options.empty()) return n.dropdown;
    if (n.slider && n.slider->interactable) return n.slider;
    return nullptr;
}

bool HasRole(const UiNode& n, int role) {
    const KeyRole* r = n.object ? n.object->GetComponent<KeyRole>() : nullptr;
    return r && r->role == role;
}

Vec2 Centre(const UiNode& n) {
    return n.world.Apply({(n.left + n.right) / 2, (n.bottom + n.top) / 2});
}

}  // namespace

// Refills `nodes_`, as FindNode and TopLayer do, so a returned pointer is good only until the next
// call of any of the three. Copy the node to keep it longer.
const UiNode* PointerInput::HitTest(Vec2 at) {
    CollectUiNodes(engine_, engine_.GameTime(), nodes_);
    // From the top down; a modal layer takes whatever nothing over it took, wherever on the screen.
    for (auto it = nodes_.rbegin(); it != nodes_.rend(); ++it) {
        if (it->inert) continue;
        if (TakesPointer(*it) && it->Contains(at)) return &*it;
        // No Contains test here: the layer ends the search even for a tap outside its rectangle.
        if (it->modal) return &*it;
    }
    return nullptr;
}

const UiNode* PointerInput::FindNode(const Component* control) {
    CollectUiNodes(engine_, engine_.GameTime(), nodes_);
    for (const UiNode& n : nodes_)
        if (n.dropdown == control) return &n;
    return nullptr;
}

PointerInput::Rect PointerInput::OptionRect(const UiNode& n, int index) {
    // The list hangs below the box, one row per option, as wide as the box; boxes are upright.
    const Vec2 bottomLeft = n.world.Apply({n.left, n.bottom});
    const Vec2 topRight = n.world.Apply({n.right, n.top});
    const float w = topRight.x - bottomLeft.x, h = topRight.y - bottomLeft.y;
    // y points up, so lower rows have smaller y. A box from (100, 200) to (300, 240) has h = 40:
    // option 0 starts at y = 160 and option 1 at y = 120.
    return {bottomLeft.x, bottomLeft.y - h * static_cast<float>(index + 1), w, h};
}

void PointerInput::SlideTo(const Held& held, Vec2 at) {
    Slider* slider = held.slider;
    if (!slider) return;
    // The pointer is taken into the node's own space, as the node stood when the press began. With
    // left = -50 and right = 50, a local x of 25 gives (25 + 50) / 100 = 0.75.
    const Vec2 local = held.node.world.Inverse().Apply(at);
    const float width = held.node.right - held.node.left;
    // An empty track would make the division below meaningless.
    if (width <= 0) return;
    slider->SetNormalized((local.x - held.node.left) / width);
}

void PointerInput::PointerDown(int pointer, Vec2 at) {
    // An open list takes the tap first: a choice, or a tap beside it that closes it.
    if (Dropdown* open = open_) {
        // Closed before Choose runs, so listeners already find the list shut. A tap that hits
        // neither an option nor the box goes on below and acts on whatever it meets.
        open_ = nullptr;
        open->expanded = false;
        if (const UiNode* n = FindNode(open)) {
            for (int i = 0; i < static_cast<int>(open->options.size()); ++i) {
                if (OptionRect(*n, i).Contains(at)) {
                    if (open->interactable) open->Choose(i);
                    return;
                }
            }
            if (n->Contains(at)) return;  // a tap on the box closes the list
        }
    }
    const UiNode* hit = HitTest(at);
    // Done before the return for an empty spot, so a tap anywhere but on a usable input field ends
    // typing.
    if (!hit || !(hit->input && hit->input->interactable)) focus_ = nullptr;
    if (!hit) return;
    if (hit->button) {
        Button* b = hit->button;
        if (!b->interactable) return;
        if (b->pressOnDown) {
            b->PressAt(at);
            return;
        }
        Held h;
        h.button = b;
        // A copy, since `nodes_` is refilled while the pointer is still down. The button itself
        // fires only in PointerUp.
        h.node = *hit;
        held_[pointer] = h;
    } else if (hit->slider) {
        if (!hit->slider->interactable) return;
        Held h;
        h.slider = hit->slider;
        h.node = *hit;
        held_[pointer] = h;
        // The slider jumps to the pointer at once, without waiting for a move.
        SlideTo(h, at);
    } else if (hit->input) {
        if (hit->input->interactable) focus_ = hit->input;
    } else if (hit->dropdown) {
        Dropdown* d = hit->dropdown;
        if (!d->interactable || d->options.empty()) return;
        d->expanded = true;
        open_ = d;
    }
}

void PointerInput::PointerMove(int pointer, Vec2 at) {
    auto it = held_.find(pointer);
    if (it == held_.end()) return;
    Held& h = it->second;
    if (h.slider) SlideTo(h, at);
    // Tested against the node as it was at the press; this only feeds IsPressed, while PointerUp
    // decides by a new hit test.
    if (h.button) h.inside = h.node.Contains(at);
}

void PointerInput::PointerUp(int pointer, Vec2 at) {
    auto it = held_.find(pointer);
    if (it == held_.end()) return;
    Held h = it->second;
    // Erased before the press is delivered, so while listeners run this pointer no longer counts
    // as holding the button.
    held_.erase(it);
    if (h.slider) SlideTo(h, at);
    // A release outside the button is a change of mind. The button may have moved meanwhile (an
    // animation): test against where it is now.
    if (Button* b = h.button) {
        if (const UiNode* now = HitTest(at); now && now->button == b) b->PressAt(at);
    }
}

std::vector<const UiNode*> PointerInput::TopLayer() {
    CollectUiNodes(engine_, engine_.GameTime(), nodes_);
    // Stays 0 when no live modal is found, which makes the whole screen the layer. For nodes A, M,
    // B with M modal, the layer is M, B.
    std::size_t first = 0;
    for (std::size_t i = nodes_.size(); i-- > 0;)
        if (nodes_[i].modal && !nodes_[i].inert) {
            first = i;
            break;
        }
    std::vector<const UiNode*> layer;
    for (std::size_t i = first; i < nodes_.size(); ++i)
        if (!nodes_[i].inert) layer.push_back(&nodes_[i]);
    return layer;
}

void PointerInput::Activate(const UiNode& n) {
    // A key has no position, so the control's centre stands in for it and ends up in the button's
    // `lastPressAt`.
    const Vec2 at = Centre(n);
    if (n.button) {
        n.button->PressAt(at);
    } else if (n.input) {
        focus_ = n.input;
    } else if (n.dropdown) {
        n.dropdown->expanded = true;
        open_ = n.dropdown;
    }
}

// Reports the focus only while its control is usable and in the top layer. `keyFocus_` itself is
// kept, so a focus hidden by a modal shows again once that closes.
const Component* PointerInput::KeyFocus() {
    const Component* c = keyFocus_;
    if (!c) return nullptr;
    for (const UiNode* n : TopLayer())
        if (Focusable(*n) == c) return c;
    return nullptr;
}

void PointerInput::KeyPress(Key key) {
    if (focus_) {
        if (key == Key::Backspace) {
            Backspace();
            return;
        }
        // Space is typed as text; the other keys let the field go, and Tab goes on to the next control.
        if (key == Key::Space) return;
        focus_ = nullptr;
        // Escape and Enter are used up by leaving the field, so neither also presses a Cancel or
        // Default button.
        if (key != Key::Tab && key != Key::BackTab) return;
    }
    if (Dropdown* open = open_) {
        // A key closes an open list, as a tap beside it does.
        open_ = nullptr;
        open->expanded = false;
        return;
    }
    const std::vector<const UiNode*> layer = TopLayer();
    // TopLayer starts at the topmost live modal if there is one, so looking at the first node is
    // enough.
    const bool modalShown = !layer.empty() && layer.front()->modal;
    const Component* focused = keyFocus_;
    // Stays null when the focused control is gone, disabled or under a modal; Enter and Space then
    // look for the Default button, and Tab starts over.
    const UiNode* focusNode = nullptr;
    for (const UiNode* n : layer)
        if (focused && Focusable(*n) == focused) focusNode = n;
    switch (key) {
        case Key::Escape:
            keyFocus_ = nullptr;
            // From the top down: the close control drawn last is the one over the others.
            for (auto it = layer.rbegin(); it != layer.rend(); ++it)
                if ((*it)->button && (*it)->button->interactable && HasRole(**it, KeyRole::Cancel)) {
                    // Leaves at once after acting: a press runs listeners, and `layer` points into
                    // `nodes_`, which must not be refilled while the loop goes on.
                    Activate(**it);
                    return;
                }
            return;
        case Key::Enter:
        case Key::Space:
            if (focusNode) {
                Activate(*focusNode);
                return;
            }
            if (modalShown) return;
            for (const UiNode* n : layer)
                if (n->button && n->button->interactable && HasRole(*n, KeyRole::Default)) {
                    Activate(*n);
                    return;
                }
            return;
        case Key::Tab:
        case Key::BackTab: {
            std::vector<const UiNode*> stops;
            for (const UiNode* n : layer)
                if (Focusable(*n)) stops.push_back(n);
            if (stops.empty()) {
                keyFocus_ = nullptr;
                return;
            }
            // The start when nothing in this layer has the focus: Tab takes the first stop,
            // Shift+Tab the last.
            std::size_t next = key == Key::Tab ? 0 : stops.size() - 1;
            for (std::size_t i = 0; i < stops.size(); ++i)
                if (stops[i] == focusNode)
                    next = key == Key::Tab ? (i + 1) % stops.size() : (i + stops.size() - 1) % stops.size();
            keyFocus_ = Focusable(*stops[next]);
            return;
        }
        case Key::Backspace:
            return;
    }
}

bool PointerInput::IsPressed(const Button* button) const {
    // Several pointers may be down at once; one that holds the button and is still inside is
    // enough.
    for (const auto& [id, h] : held_)
        if (h.button.Get() == button && h.inside) return true;
    return false;
}

void PointerInput::Text(const std::string& typed) {
    // Checked at each input, since the field may have been disabled or hidden after it got the
    // focus; Backspace does the same.
    if (InputField* f = focus_; f && f->interactable && f->Object().ActiveInHierarchy()) f->Insert(typed);
}

void PointerInput::Backspace() {
    if (InputField* f = focus_; f && f->interactable && f->Object().ActiveInHierarchy()) f->Backspace();
}

}  // namespace gorlanth
