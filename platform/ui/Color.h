// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <cmath>

namespace gorlanth {

/// A colour as red, green, blue and alpha from 0 to 1.
struct Color {
    float r = 0, g = 0, b = 0, a = 1;

    template <class B>
    static void Describe(B& b) {
        b.Field("r", &Color::r);
        b.Field("g", &Color::g);
        b.Field("b", &Color::b);
        b.Field("a", &Color::a);
    }
    /// As 0xRRGGBBAA, each part rounded and clamped.
    unsigned Packed() const {
        auto part = [](float v) { return static_cast<unsigned>(std::lround(std::clamp(v, 0.f, 1.f) * 255)); };
        return part(r) << 24 | part(g) << 16 | part(b) << 8 | part(a);
    }
};

}  // namespace gorlanth
