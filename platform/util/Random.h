// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <random>

namespace gorlanth {

/// The one seeded source of game randomness: the same seed gives the same draws on every compiler and
/// standard library (std::mt19937 output is fixed by the standard; the mapping to ranges is our own).
/// Not thread-safe; used from the main thread.
class Random {
  public:
    /// Seeded with `seed`; the default seed is std::mt19937's own (5489).
    explicit Random(std::uint32_t seed = std::mt19937::default_seed) { Seed(seed); }

    /// Restarts the sequence from `seed`.
    void Seed(std::uint32_t seed);
    /// The seed of the latest Seed() (or of construction).
    std::uint32_t SeedValue() const { return seed_; }

    /// A raw 32-bit draw.
    std::uint32_t Next() { return engine_(); }

    /// Uniform integer in [lo, hi], both ends included; when lo > hi the ends are swapped.
    int RangeInclusive(int lo, int hi);
    /// Uniform float in [lo, hi], both ends reachable (a grid of 2^24 steps); when lo > hi the ends are
    /// swapped.
    float RangeInclusive(float lo, float hi);
    /// Uniform index in [0, n); 0 when n <= 0.
    int Below(int n);

    /// A seed taken from the wall and steady clocks, for runs started without an explicit seed.
    static std::uint32_t ClockSeed();

  private:
    /// Uniform in [0, span) for 1 <= span <= 2^32, by rejection so that no value is favoured.
    std::uint32_t Uniform(std::uint64_t span);

    std::mt19937 engine_;
    std::uint32_t seed_ = 0;
};

}  // namespace gorlanth
