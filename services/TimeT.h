// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace gorlanth {

/// The time service's answer.
struct TimeT {
    std::int32_t UnixTimeStamp = 0;

    template <class B>
    static void Describe(B& b) {
        b.Field("UnixTimeStamp", &TimeT::UnixTimeStamp);
    }
};

}  // namespace gorlanth
