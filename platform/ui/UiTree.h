// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include "platform/engine/Vec.h"

namespace gorlanth {

class Engine;
class GameObject;
class Image;
class Label;
class Button;
class Slider;
class InputField;
class Dropdown;
class Modal;

/// A 2D affine map from an object's own units to the canvas: x' = a x + c y + tx, y' = b x + d y + ty.
struct UiAffine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    UiAffine Then(const UiAffine& local) const;
    UiAffine Inverse() const;
    /// Turned or mirrored, so not an upright rectangle on screen.
    bool Rotated() const { return b != 0 || c != 0; }
};

/// One shown object as the screen sees it this moment: where its rectangle lies (transform and animation
/// pose together), how opaque it is, which canvas layer it is drawn on, and the controls on it.
struct UiNode {
    GameObject* object = nullptr;
    UiAffine world;
    float opacity = 1;
    int layer = 0;
    /// The rectangle in the object's own units (pivot at 0,0).
    float left = 0, bottom = 0, right = 0, top = 0;
    Image* image = nullptr;
    Label* label = nullptr;
    Button* button = nullptr;
    Slider* slider = nullptr;
    InputField* input = nullptr;
    Dropdown* dropdown = nullptr;
    /// Set on a modal layer's object: the hit test stops here, and the screen under it is dimmed.
    Modal* modal = nullptr;
    /// The object or one above it is a moving decoration.
    bool decoration = false;
    /// The object or one above it is a modal layer on its way out (Modal::closing): it takes no pointer
    /// and no key, and does not stop them.
    bool inert = false;

    /// Whether the canvas point lies in the rectangle.
    bool Contains(Vec2 canvasPoint) const;
    /// The rectangle on the canvas as an upright box around its four corners: x, y of the bottom-left
    /// corner, then width and height.
    struct Box {
        float x, y, w, h;
    };
    Box Bounds() const;
};

/// Every shown object of the current scene and the kept objects, back to front: canvases by their sorting
/// order (an object without a canvas above it on layer 0), and within a layer in tree order, parents before
/// children. Objects whose active flag is off, and everything under them, are left out, as are parts faded
/// to nothing. `now` is the game time the animations are sampled at. `out` is reused to spare allocations.
void CollectUiNodes(const Engine& engine, double now, std::vector<UiNode>& out);

}  // namespace gorlanth
