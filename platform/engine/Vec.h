// SPDX-License-Identifier: MIT
#pragma once

namespace gorlanth {

struct Vec2 {
    float x = 0, y = 0;
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

}  // namespace gorlanth
