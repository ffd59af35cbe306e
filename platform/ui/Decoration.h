// SPDX-License-Identifier: MIT
#pragma once

#include "platform/engine/Registered.h"

namespace gorlanth {

/// Marks its object and everything under it as a moving decoration (a flying coin, a falling star, a
/// particle): it passes over the layout, so the layout's rules about overlaps leave it out.
class Decoration : public Copyable<Decoration> {
  public:
    static constexpr const char* kClassName = "Decoration";
    static void Describe(ClassBuilder<Decoration>& c) { c.EngineClass(); }
};

}  // namespace gorlanth
