// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <vector>

#include "platform/engine/Registered.h"

namespace gorlanth {

/// A slider between `minValue` and `maxValue`; whole numbers only when `wholeNumbers`.
class Slider : public Copyable<Slider> {
  public:
    static constexpr const char* kClassName = "Slider";
    static void Describe(ClassBuilder<Slider>& c) { c.EngineClass().Field("value", &Slider::value); }

    float Value() const { return value; }
    /// Sets the value (clamped, rounded when whole numbers) and tells the listeners when it changed.
    void SetValue(float v);
    /// Where the value sits between the ends, 0 to 1 (the handle's place on the track).
    float Normalized() const;
    /// A drag of the handle to `fraction` of the track (0 left end, 1 right end; outside is clamped).
    void SetNormalized(float fraction);
    /// Sets the value without telling anyone.
    void SetValueWithoutNotify(float v) { value = Clamp(v); }

    nlohmann::json DumpState() const {
        return {{"active", Object().ActiveInHierarchy()}, {"interactable", interactable}, {"value", value}};
    }

    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    float value = 0;
    bool interactable = true;
    std::vector<std::function<void(float)>> onValueChanged;

  private:
    float Clamp(float v) const;
};

}  // namespace gorlanth
