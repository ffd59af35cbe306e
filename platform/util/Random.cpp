// SPDX-License-Identifier: MIT
#include "platform/util/Random.h"

#include <chrono>
#include <utility>

namespace gorlanth {

void Random::Seed(std::uint32_t seed) {
    seed_ = seed;
    engine_.seed(seed);
}

std::uint32_t Random::Uniform(std::uint64_t span) {
    constexpr std::uint64_t kAll = std::uint64_t{1} << 32;
    if (span >= kAll) return engine_();
    // Accept only draws below the largest multiple of span, so every residue is equally likely.
    const std::uint64_t limit = kAll - kAll % span;
    std::uint64_t draw;
    do {
        draw = engine_();
    } while (draw >= limit);
    return static_cast<std::uint32_t>(draw % span);
}

int Random::RangeInclusive(int lo, int hi) {
    if (lo > hi) std::swap(lo, hi);
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo) + 1;
    return static_cast<int>(static_cast<std::int64_t>(lo) + Uniform(span));
}

float Random::RangeInclusive(float lo, float hi) {
    if (lo > hi) std::swap(lo, hi);
    constexpr std::uint32_t kSteps = (1u << 24) - 1;
    const double unit = static_cast<double>(engine_() >> 8) / kSteps;
    // Separate statements keep compilers from fusing the multiply and add, which would change the result.
    const double width = static_cast<double>(hi) - static_cast<double>(lo);
    const double offset = width * unit;
    const double value = static_cast<double>(lo) + offset;
    const float result = static_cast<float>(value);
    // Rounding to float may step just past an end; the ends are part of the range, nothing beyond.
    if (result < lo) return lo;
    if (result > hi) return hi;
    return result;
}

int Random::Below(int n) {
    if (n <= 0) return 0;
    return static_cast<int>(Uniform(static_cast<std::uint64_t>(n)));
}

std::uint32_t Random::ClockSeed() {
    const auto wall = std::chrono::system_clock::now().time_since_epoch();
    const auto steady = std::chrono::steady_clock::now().time_since_epoch();
    std::uint64_t x =
        static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(wall).count()) ^
        (static_cast<std::uint64_t>(steady.count()) << 1);
    // splitmix64 finaliser: nearby start times still give unrelated seeds.
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ull;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebull;
    x ^= x >> 31;
    return static_cast<std::uint32_t>(x ^ (x >> 32));
}

}  // namespace gorlanth
