// SPDX-License-Identifier: MIT
#include "platform/ui/UiTree.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "platform/anim/Animation.h"
#include "platform/anim/Animator.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Decoration.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Label.h"
#include "platform/ui/Modal.h"
#include "platform/ui/Slider.h"

namespace gorlanth {

// Flattens the object tree into a list of shown nodes in drawing order. CollectUiNodes starts a
// Walker at each root; Visit joins the object's transform with its animation pose, hands place,
// opacity and layer down to the children, and the list is sorted by layer at the end. UiAffine
// does the geometry: Then applies its argument first and itself second, so parent.Then(local) goes
// from the child's units to the canvas. UiNode uses the resulting map to test points and find its
// bounds.
UiAffine UiAffine::Then(const UiAffine& l) const {
    UiAffine r;
    r.a = a * l.a + c * l.b;
    r.b = b * l.a + d * l.b;
    r.c = a * l.c + c * l.d;
    r.d = b * l.c + d * l.d;
    r.tx = a * l.tx + c * l.ty + tx;
    r.ty = b * l.tx + d * l.ty + ty;
    return r;
}

UiAffine UiAffine::Inverse() const {
    const float det = a * d - b * c;
    UiAffine r;
    if (det == 0) {
        // Squashed to nothing: nothing maps back into it.
        r.a = r.b = r.c = r.d = 0;
        // A point far outside any ordinary rectangle, so Contains comes out false.
        r.tx = r.ty = 1e30f;
        return r;
    }
    r.a = d / det;
    r.b = -b / det;
    r.c = -c / det;
    r.d = a / det;
    // Chosen so that (tx, ty) maps back to the origin: at scale 2 with tx 10, r.a is 0.5 and r.tx
    // is -5, so 10 gives 0.
    r.tx = -(r.a * tx + r.c * ty);
    r.ty = -(r.b * tx + r.d * ty);
    return r;
}

bool UiNode::Contains(Vec2 p) const {
    // Taking the point into the object's units keeps the test exact for turned rectangles, where
    // Bounds would be too wide. Points on the edge count.
    const Vec2 local = world.Inverse().Apply(p);
    return local.x >= left && local.x <= right && local.y >= bottom && local.y <= top;
}

UiNode::Box UiNode::Bounds() const {
    const Vec2 corners[4] = {world.Apply({left, bottom}), world.Apply({right, bottom}),
                             world.Apply({left, top}), world.Apply({right, top})};
    float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const Vec2& c : corners) {
        x0 = std::min(x0, c.x);
        x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y);
        y1 = std::max(y1, c.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.f;
// Below this an object has faded out of sight: not drawn, not tapped.
constexpr float kInvisible = 0.004f;

struct Walker {
    double now;
    std::vector<UiNode>& out;

    void Visit(GameObject& o, const UiAffine& parent, float parentOpacity, int layer, bool decoration,
               bool inert) {
        if (!o.ActiveSelf() || o.IsDestroyed()) return;
        UiNode node;
        node.object = &o;
        node.decoration = decoration;
        node.inert = inert;
        Pose pose;
        for (const auto& c : o.Components()) {
            Component* comp = c.get();
            if (comp->IsDestroyed()) continue;
            // typeid matches the exact class only; a class derived from Button would not be seen
            // as one.
            const std::type_info& t = typeid(*comp);
            if (t == typeid(Image)) {
                node.image = static_cast<Image*>(comp);
            } else if (t == typeid(Label)) {
                node.label = static_cast<Label*>(comp);
            } else if (t == typeid(Button)) {
                node.button = static_cast<Button*>(comp);
            } else if (t == typeid(Animation)) {
                pose = pose.Combined(static_cast<Animation*>(comp)->Sample(now));
            } else if (t == typeid(Animator)) {
                pose = pose.Combined(static_cast<Animator*>(comp)->Sample(now));
            } else if (t == typeid(Canvas)) {
                // Holds for this object too, and for those below it until one has a Canvas of its
                // own.
                layer = static_cast<Canvas*>(comp)->sortingOrder;
            } else if (t == typeid(Slider)) {
                node.slider = static_cast<Slider*>(comp);
            } else if (t == typeid(InputField)) {
                node.input = static_cast<InputField*>(comp);
            } else if (t == typeid(Dropdown)) {
                node.dropdown = static_cast<Dropdown*>(comp);
            } else if (t == typeid(Modal)) {
                node.modal = static_cast<Modal*>(comp);
                if (node.modal->closing) node.inert = true;
            } else if (t == typeid(Decoration)) {
                node.decoration = true;
            }
        }
        const RectTransform& tr = o.Transform();
        const float angle = (tr.localRotation + pose.rotation) * kDegToRad;
        const float sx = tr.localScale.x * pose.scale.x, sy = tr.localScale.y * pose.scale.y;
        const float cs = std::cos(angle), sn = std::sin(angle);
        UiAffine local;
        // Scale first, then turn, then move: at 90 degrees and scale 2, (1, 0) goes to (0, 2)
        // before the move.
        local.a = cs * sx;
        local.b = sn * sx;
        local.c = -sn * sy;
        local.d = cs * sy;
        local.tx = tr.localPosition.x + pose.offset.x;
        local.ty = tr.localPosition.y + pose.offset.y;
        node.world = parent.Then(local);
        node.opacity = parentOpacity * pose.opacity;
        // Returning before the push drops the children as well: 0.05 inside 0.05 gives 0.0025,
        // below the limit.
        if (node.opacity < kInvisible) return;
        node.layer = layer;
        // A pivot of 0.5 and a width of 100 give -50 to 50.
        node.left = -tr.pivot.x * tr.size.x;
        node.bottom = -tr.pivot.y * tr.size.y;
        node.right = node.left + tr.size.x;
        node.top = node.bottom + tr.size.y;
        const UiAffine world = node.world;
        const float opacity = node.opacity;
        // Pushed before the children, so that within a layer a parent is drawn beneath them.
        out.push_back(node);
        for (const auto& child : o.Children())
            Visit(*child, world, opacity, layer, node.decoration, node.inert);
    }
};

}  // namespace

void CollectUiNodes(const Engine& engine, double now, std::vector<UiNode>& out) {
    out.clear();
    Walker walker{now, out};
    for (GameObject* root : engine.Roots()) walker.Visit(*root, UiAffine{}, 1, 0, false, false);
    // Must be stable, to keep tree order within a layer: layers 0, 5, 0 become 0, 0, 5 with the
    // two zeros in their old order.
    std::stable_sort(out.begin(), out.end(),
                     [](const UiNode& x, const UiNode& y) { return x.layer < y.layer; });
}

}  // namespace gorlanth
