// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include "core/EnemyData.h"
#include "platform/engine/Registered.h"

namespace gorlanth {

/// Holds the monster roster; indices into it are the monster ids of the profile.
class EnemyAI : public Registered<EnemyAI> {
  public:
    static constexpr const char* kClassName = "EnemyAI";
    static void Describe(ClassBuilder<EnemyAI>& c) { c.Field("Enemy", &EnemyAI::Enemy); }

    std::vector<EnemyData> Enemy;
};

}  // namespace gorlanth
