// SPDX-License-Identifier: MIT
#pragma once

#include "platform/engine/Vec.h"

namespace gorlanth {

/// The 2D placement of a scene object relative to its parent: position of its pivot, rotation about the
/// screen axis (degrees), scale, and the rectangle's size around the pivot (pivot (0,0) is bottom-left).
struct RectTransform {
    Vec3 localPosition;
    float localRotation = 0;  // degrees, counter-clockwise
    Vec3 localScale{1, 1, 1};
    Vec2 size{0, 0};
    Vec2 pivot{0.5f, 0.5f};

    /// Left and bottom edges measured from the pivot in the object's own units (negative when the pivot
    /// lies inside the rectangle).
    Vec2 RectMin() const { return {-pivot.x * size.x, -pivot.y * size.y}; }
};

}  // namespace gorlanth
