// SPDX-License-Identifier: MIT
#include "platform/util/Random.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <vector>

namespace gorlanth {
namespace {

// Mixed draws through every mapping, so a replay check covers them all.
std::vector<double> Draws(Random& random, int count) {
    // Ints, floats and 32-bit engine outputs all fit a double exactly, so comparing two such
    // vectors is an exact comparison.
    std::vector<double> out;
    for (int i = 0; i < count; ++i) {
        out.push_back(random.RangeInclusive(-50, 50));
        out.push_back(random.RangeInclusive(0.f, 10.f));
        out.push_back(random.Below(7));
        out.push_back(random.Next());
    }
    return out;
}

TEST(RandomTest, SameSeedReplaysTheSameSequence) {
    Random a(12345);
    Random b(12345);
    EXPECT_EQ(Draws(a, 500), Draws(b, 500));

    Random c(54321);
    EXPECT_NE(Draws(a, 50), Draws(c, 50));

    // Seeding again must restart the sequence from its beginning, whatever was drawn before.
    a.Seed(777);
    const auto first = Draws(a, 100);
    a.Seed(777);
    EXPECT_EQ(Draws(a, 100), first);
    EXPECT_EQ(a.SeedValue(), 777u);
}

// Recorded runs replay only while the engine and the mappings stay exactly as they are.
TEST(RandomTest, DrawsArePinned) {
    // The required value holds for a default-seeded std::mt19937, so a default Random must start
    // from that same seed. The loop discards 9999 outputs.
    Random engine;
    for (int i = 1; i < 10000; ++i) engine.Next();
    EXPECT_EQ(engine.Next(), 4123659995u);  // std::mt19937's required 10000th output

    // The ints, the floats and the Below draw below share one sequence, so a mapping that consumes
    // one engine output more or less shifts every value after it.
    Random random(42);
    std::vector<int> ints;
    for (int i = 0; i < 6; ++i) ints.push_back(random.RangeInclusive(100000, 999998));
    EXPECT_EQ(ints, (std::vector<int>{439329, 329868, 991412, 447289, 293519, 851055}));
    std::vector<float> floats;
    for (int i = 0; i < 3; ++i) floats.push_back(random.RangeInclusive(0.f, 1.f));
    EXPECT_EQ(floats, (std::vector<float>{0.598658502f, 0.596850216f, 0.15601863f}));
    EXPECT_EQ(random.Below(1000), 113);
}

TEST(RandomTest, IntRangesIncludeBothEnds) {
    // The pair {3, -1} is reversed on purpose: bounds are accepted in either order. The pairs at
    // INT_MAX and INT_MIN catch overflow in the range arithmetic.
    const struct {
        int lo, hi;
    } cases[] = {
        {0, 1}, {-2, 2}, {150, 160}, {5, 5}, {3, -1}, {INT_MAX - 2, INT_MAX}, {INT_MIN, INT_MIN + 3}};
    Random random(7);
    for (const auto& c : cases) {
        const int lo = std::min(c.lo, c.hi);
        const int hi = std::max(c.lo, c.hi);
        std::set<int> seen;
        for (int i = 0; i < 2000; ++i) {
            const int v = random.RangeInclusive(c.lo, c.hi);
            ASSERT_GE(v, lo) << c.lo << ".." << c.hi;
            ASSERT_LE(v, hi) << c.lo << ".." << c.hi;
            seen.insert(v);
        }
        // The range -2..2 must show 5 different values. The widest range has 11, so 2000 draws
        // practically cannot miss one.
        EXPECT_EQ(seen.size(), static_cast<std::size_t>(hi - lo + 1)) << c.lo << ".." << c.hi;
    }
}

TEST(RandomTest, WideIntRangeIsNotBiased) {
    // Three quarters of the 32-bit space: plain modulo would give the lowest third of the range
    // half of all draws instead of a third.
    Random random(99);
    const int lo = INT_MIN;
    // Added from left to right this gives -1 and then 1073741823, so no step overflows an int.
    const int hi = INT_MIN + 0x7fffffff + 0x40000000;  // span 3 * 2^30
    const long long lowThirdEnd = static_cast<long long>(lo) + 0x40000000;
    int low = 0;
    constexpr int kDraws = 30000;
    for (int i = 0; i < kDraws; ++i) {
        if (random.RangeInclusive(lo, hi) < lowThirdEnd) ++low;
    }
    // With 30000 draws the standard deviation is about 0.0027, so 0.02 leaves ample room for
    // chance yet is far from the 0.5 of plain modulo.
    EXPECT_NEAR(static_cast<double>(low) / kDraws, 1.0 / 3.0, 0.02);

    bool negative = false, positive = false;
    for (int i = 0; i < 100; ++i) {
        // The full range holds 2^32 values, a count that does not fit in 32 bits.
        const int v = random.RangeInclusive(INT_MIN, INT_MAX);
        negative |= v < 0;
        positive |= v > 0;
    }
    EXPECT_TRUE(negative && positive);
}

TEST(RandomTest, FloatRangesStayInside) {
    const struct {
        float lo, hi;
    } cases[] = {{0.f, 1.f}, {-3.5f, 2.f}, {1500.f, 4999.f}, {2.f, -2.f}, {1e-30f, 2e-30f}};
    Random random(3);
    for (const auto& c : cases) {
        const float lo = std::min(c.lo, c.hi);
        const float hi = std::max(c.lo, c.hi);
        // Each starts at the opposite end, so the first draw replaces both.
        float min = hi, max = lo;
        for (int i = 0; i < 5000; ++i) {
            const float v = random.RangeInclusive(c.lo, c.hi);
            ASSERT_GE(v, lo);
            ASSERT_LE(v, hi);
            min = std::min(min, v);
            max = std::max(max, v);
        }
        // Spread over the whole range, not stuck near one end.
        EXPECT_LT(min, lo + (hi - lo) * 0.01f) << c.lo << ".." << c.hi;
        EXPECT_GT(max, hi - (hi - lo) * 0.01f) << c.lo << ".." << c.hi;
    }
    EXPECT_EQ(random.RangeInclusive(4.25f, 4.25f), 4.25f);
}

TEST(RandomTest, BelowCoversIndicesAndDegenerateCounts) {
    Random random(11);
    // Counts of zero or less give 0, so an empty list does not lead to a modulo by zero.
    for (int n : {0, -5, INT_MIN}) EXPECT_EQ(random.Below(n), 0) << n;
    for (int i = 0; i < 100; ++i) EXPECT_EQ(random.Below(1), 0);
    std::set<int> seen;
    for (int i = 0; i < 1000; ++i) {
        const int v = random.Below(5);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 5);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 5u);
}

}  // namespace
}  // namespace gorlanth
