// SPDX-License-Identifier: MIT
#pragma once

#include "platform/engine/Registered.h"

namespace gorlanth::Kelvarn::Core {

/// Sets the application's target frame rate when it first runs.
class SetFps : public Registered<SetFps> {
  public:
    static constexpr const char* kClassName = "SetFps";
    static void Describe(ClassBuilder<SetFps>& c) { c.Field("fps", &SetFps::fps); }

    void OnFirstRun() override;

    int fps = 60;
};

}  // namespace gorlanth::Kelvarn::Core
