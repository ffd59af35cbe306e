// SPDX-License-Identifier: MIT
#pragma once

#include "platform/engine/Registered.h"

namespace gorlanth {

/// A screen-space overlay: its children are drawn over everything with a lower sorting order.
class Canvas : public Copyable<Canvas> {
  public:
    static constexpr const char* kClassName = "Canvas";
    static void Describe(ClassBuilder<Canvas>& c) {
        c.EngineClass().Field("sortingOrder", &Canvas::sortingOrder);
    }

    int sortingOrder = 0;
};

}  // namespace gorlanth
