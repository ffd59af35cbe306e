// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <vector>

namespace gorlanth {

/// A sound as plain samples: signed 16-bit mono at `rate` samples a second. What the game's generated
/// sounds hand to the sound back end.
struct SampleBuffer {
    int rate = 44100;
    std::vector<std::int16_t> samples;

    double Seconds() const { return rate > 0 ? static_cast<double>(samples.size()) / rate : 0; }
};

}  // namespace gorlanth
