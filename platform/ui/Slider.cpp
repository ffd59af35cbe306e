// SPDX-License-Identifier: MIT
#include "platform/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Engine.h"

namespace gorlanth {

// Limits the values set on a slider and tells listeners of changes; drags go through SetNormalized
// into SetValue, which clamps here first. The ends may be given in either order, and NaN becomes
// the lower end.
float Slider::Clamp(float v) const {
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    if (std::isnan(v)) v = lo;
    v = std::clamp(v, lo, hi);
    return wholeNumbers ? std::round(v) : v;
}

float Slider::Normalized() const {
    const float span = maxValue - minValue;
    if (span == 0) return 0;
    return std::clamp((value - minValue) / span, 0.f, 1.f);
}

void Slider::SetNormalized(float fraction) {
    if (std::isnan(fraction)) return;
    fraction = std::clamp(fraction, 0.f, 1.f);
    SetValue(minValue + fraction * (maxValue - minValue));
}

void Slider::SetValue(float v) {
    float nv = Clamp(v);
    if (nv == value) return;
    value = nv;
    // Copied, so a listener may add or remove listeners during the loop.
    auto listeners = onValueChanged;
    for (auto& fn : listeners) GetEngine().Guard(this, "onValueChanged", [&] { fn(value); });
}

}  // namespace gorlanth
