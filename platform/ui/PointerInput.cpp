/*
 * Turns pointer events into calls on controls by rebuilding the flat node list and searching it
 * from the end, where the topmost nodes are. A press on a button or slider stores a Held record
 * under the pointer's id; later moves and the release look it up, so a pointer without a record
 * does nothing there. Focus and the open list are single fields shared by all pointers. HitTest
 * and FindNode return pointers into nodes_, which last only until the next call of either.
 */
#include "platform/ui/PointerInput.h"

#include <algorithm>

#include "platform/engine/Engine.h"
#include "platform/ui/Image.h"

namespace gorlanth {

namespace {

bool TakesPointer(const UiNode& n) {
    return n.button || n.slider || n.input || n.dropdown || (n.image && n.image->raycastTarget);
}

}  // namespace

const UiNode* PointerInput::HitTest(Vec2 at) {
    CollectUiNodes(engine_, engine_.GameTime(), nodes_);
    for (auto it = nodes_.rbegin(); it != nodes_.rend(); ++it)
        if (TakesPointer(*it) && it->Contains(at)) return &*it;
    return nullptr;
}

// Matches drop-downs only. Returns nullptr when the drop-down is no longer shown, and PointerDown
// then treats the tap as an ordinary press.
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
    // With y up, a box from y 100 to 140 puts option 0 at 60 to 100 and option 1 at 20 to 60.
    return {bottomLeft.x, bottomLeft.y - h * static_cast<float>(index + 1), w, h};
}

void PointerInput::SlideTo(const Held& held, Vec2 at) {
    Slider* slider = held.slider;
    if (!slider) return;
    // The node was copied at the press, so the whole drag is measured against the track as it lay
    // then. With left -50 and width 200, a local x of 100 gives 0.75.
    const Vec2 local = held.node.world.Inverse().Apply(at);
    const float width = held.node.right - held.node.left;
    if (width <= 0) return;
    slider->SetNormalized((local.x - held.node.left) / width);
}

void PointerInput::PointerDown(int pointer, Vec2 at) {
    // An open list takes the tap first: a choice, or a tap beside it that closes it.
    if (Dropdown* open = open_) {
        // The list closes wherever the tap lands. A tap on neither an option nor the box goes on
        // below and acts on what it hits.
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
    if (!hit || !(hit->input && hit->input->interactable)) focus_ = nullptr;
    if (!hit) return;
    if (hit->button) {
        Button* b = hit->button;
        if (!b->interactable) return;
        if (b->pressOnDown) {
            // No Held record is made, so the release does not press the button again.
            b->PressAt(at);
            return;
        }
        Held h;
        h.button = b;
        // A copy, because the next collection clears nodes_ and leaves `hit` dangling.
        h.node = *hit;
        held_[pointer] = h;
    } else if (hit->slider) {
        if (!hit->slider->interactable) return;
        Held h;
        h.slider = hit->slider;
        h.node = *hit;
        held_[pointer] = h;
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
    // This flag only serves IsPressed; the release makes its own test.
    if (h.button) h.inside = h.node.Contains(at);
}

void PointerInput::PointerUp(int pointer, Vec2 at) {
    auto it = held_.find(pointer);
    if (it == held_.end()) return;
    Held h = it->second;
    // Erased first, so the pointer no longer counts as holding the control while the calls below
    // run.
    held_.erase(it);
    if (h.slider) SlideTo(h, at);
    // A release outside the button is a change of mind. The button may have moved meanwhile (an
    // animation): test against where it is now.
    if (Button* b = h.button) {
        if (const UiNode* now = HitTest(at); now && now->button == b) b->PressAt(at);
    }
}

bool PointerInput::IsPressed(const Button* button) const {
    for (const auto& [id, h] : held_)
        if (h.button.Get() == button && h.inside) return true;
    return false;
}

void PointerInput::Text(const std::string& typed) {
    if (InputField* f = focus_; f && f->interactable && f->Object().ActiveInHierarchy()) f->Insert(typed);
}

void PointerInput::Backspace() {
    if (InputField* f = focus_; f && f->interactable && f->Object().ActiveInHierarchy()) f->Backspace();
}

}  // namespace gorlanth
