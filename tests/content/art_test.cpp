// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "content/Art.h"
#include "content/Creature.h"
#include "content/Pictures.h"
#include "content/Sounds.h"

namespace gorlanth::testing {
namespace {

struct Monster {
    const char* id;
    bool armored;
};
constexpr Monster kRoster[] = {{"slime", false},      {"goblin", false}, {"stone_golem", true},
                               {"cave_bat", false},   {"orc", false},    {"iron_knight", true},
                               {"dragonling", false}, {"mimic", true}};

// Alpha is the low byte, so a pixel counts as soon as it is not fully transparent; soft edges
// count the same as solid ones.
int Visible(const Bitmap& b) {
    int n = 0;
    for (auto p : b.pixels) n += (p & 0xFF) > 0;
    return n;
}

/// Pixels of a cool, unsaturated grey: steel.
int Steel(const Bitmap& b) {
    int n = 0;
    for (auto p : b.pixels) {
        const int r = static_cast<int>(p >> 24), g = static_cast<int>((p >> 16) & 0xFF),
                  bl = static_cast<int>((p >> 8) & 0xFF);
        // Only fully opaque pixels count, so blended edges stay out. For example r=150, g=155,
        // bl=170 passes: red and green differ by 5 and blue leads red by 20. With bl=190 the lead
        // is 40 and the pixel is too blue.
        if ((p & 0xFF) == 0xFF && r > 110 && std::abs(r - g) < 20 && bl >= r && bl - r < 35) ++n;
    }
    return n;
}

TEST(CreatureTest, EveryMonsterIsItsOwnSymmetricCreatureAndTheSameEveryTime) {
    std::vector<Bitmap> all;
    for (const Monster& m : kRoster) {
        Bitmap b = GrowCreature(m.id, m.armored, 260, kArtSeed);
        ASSERT_EQ(b.width, 260);
        EXPECT_GT(Visible(b), 260 * 260 / 6) << m.id;  // a body, not a speck
        // Only alpha is mirrored here, so the outline must match left to right while the colours
        // of the two halves may differ.
        for (int y = 0; y < b.height; ++y)
            for (int x = 0; x < b.width / 2; ++x)
                ASSERT_EQ(b.At(x, y) & 0xFF, b.At(b.width - 1 - x, y) & 0xFF)
                    << m.id << " at " << x << "," << y;
        EXPECT_EQ(b.pixels, GrowCreature(m.id, m.armored, 260, kArtSeed).pixels) << m.id;
        for (const Bitmap& other : all) EXPECT_NE(b.pixels, other.pixels) << m.id;
        // The move comes last because it may empty b, and the comparisons above still read its
        // pixels.
        all.push_back(std::move(b));
    }
}

TEST(CreatureTest, AMonsterSmallerThanItsGridIsStillWholeAndInside) {
    // The grid is 20 cells: below that a cell would be under a pixel, and the picture once ran past its end.
    for (const int size : {1, 2, 7, 16, 19, 20, 21}) {
        SCOPED_TRACE(size);
        const Bitmap b = GrowCreature("goblin", false, size, kArtSeed);
        ASSERT_EQ(b.width, size);
        ASSERT_EQ(b.height, size);
        ASSERT_EQ(b.pixels.size(), static_cast<std::size_t>(size * size));
        EXPECT_GT(Visible(b), 0);
    }
}

TEST(PicturesTest, TheProgramsIconIsASquareTileWithTheMonsterOnIt) {
    for (const int size : {16, 48, 256}) {
        SCOPED_TRACE(size);
        const Bitmap icon = MakePicture(Sprite{"app_icon", size, size});
        ASSERT_EQ(icon.width, size);
        ASSERT_EQ(icon.height, size);
        // Opaque in the middle, the rounded corner left clear.
        EXPECT_EQ(icon.At(size / 2, size / 2) & 0xFF, 0xFFu);
        EXPECT_EQ(icon.At(0, 0) & 0xFF, 0u);
        // The monster stands out from the tile: many colours, not one fill.
        std::set<std::uint32_t> colours(icon.pixels.begin(), icon.pixels.end());
        EXPECT_GT(colours.size(), 8u);
    }
}

TEST(CreatureTest, ArmouredMonstersWearSteel) {
    for (const Monster& m : kRoster) {
        const Bitmap plain = GrowCreature(m.id, false, 200, kArtSeed);
        const Bitmap armored = GrowCreature(m.id, true, 200, kArtSeed);
        // Plain creatures may hold some grey of their own, so the armour has to add more than 1500
        // steel pixels over the same id and seed without it.
        EXPECT_GT(Steel(armored), Steel(plain) + 1500) << m.id;
    }
}

TEST(PicturesTest, EveryPictureTheGameNamesIsDrawn) {
    for (const char* name : {"coin", "star_0", "star_1", "star_2", "star_icon", "icon_Buff_x3",
                             "icon_Buff_MoreClick", "icon_Buff_Point", "icon_clicker", "heart", "armor_crack",
                             "background_main", "monster_shadow", "music_on", "music_off"}) {
        const Bitmap b = MakePicture({name, 48, 48});
        // The stand-in for an unknown name is a magenta check: none of the game's pictures is.
        const Bitmap unknown = MakePicture({std::string("nothing_called_") + name, 48, 48});
        EXPECT_NE(b.pixels, unknown.pixels) << name;
        EXPECT_GT(Visible(b), 48 * 48 / 5) << name;
    }
    // Panels and buttons stretch in nine pieces around round corners.
    for (const char* name : {"panel", "panel_soft", "button", "button_reward", "button_lang", "button_gems",
                             "bar_back", "bar_fill", "field"}) {
        const Bitmap b = MakePicture({name, 64, 64});
        EXPECT_GT(b.border, 0) << name;
        // The left and right borders together must leave a middle to stretch: at a width of 64 the
        // border can be 31 at most.
        EXPECT_LT(b.border * 2, b.width) << name;
        EXPECT_EQ(b.At(0, 0) & 0xFF, 0u) << name;  // the corner is cut round
        EXPECT_GT(b.At(b.width / 2, b.height / 2) & 0xFF, 0u) << name;
    }
    const Bitmap bg = MakePicture({"background_main", 540, 960});
    EXPECT_EQ(Visible(bg), 540 * 960);  // opaque all over: drawn without blending
    std::set<std::uint32_t> colours(bg.pixels.begin(), bg.pixels.end());
    EXPECT_GT(colours.size(), 200u);
}

double Rms(const SampleBuffer& s) {
    // Summing in double keeps the squares of many samples from overflowing an integer. An empty
    // buffer gives 0 instead of a division by zero, so a missing sound fails the loudness floors.
    double sum = 0;
    for (auto v : s.samples) sum += static_cast<double>(v) * v;
    return s.samples.empty() ? 0 : std::sqrt(sum / static_cast<double>(s.samples.size()));
}

TEST(ArtTest, OneNameAskedAtAnotherSizeIsAnotherSprite) {
    // Names and sizes the scenes ask for, each first at a size another caller does not want.
    struct Ask {
        const char* name;
        int first;
        int then;
    };
    for (const Ask& a : {Ask{"star_icon", 96, 34}, Ask{"star_icon", 52, 105}, Ask{"panel", 600, 64}}) {
        const SpriteRef first = ArtSprite(a.name, a.first, a.first + 1);
        const SpriteRef then = ArtSprite(a.name, a.then, a.then + 1);
        EXPECT_EQ(then->width, a.then) << a.name;
        EXPECT_EQ(then->height, a.then + 1) << a.name;
        EXPECT_EQ(first->width, a.first) << a.name;
        // The same ask again is the same shared sprite.
        EXPECT_EQ(ArtSprite(a.name, a.then, a.then + 1), then) << a.name;
    }
    // A monster's picture at the size the scene shows it, then at the size of a test or another screen.
    const SpriteRef big = CreatureSprite("slime", false, 260);
    const SpriteRef small = CreatureSprite("slime", false, 64);
    EXPECT_EQ(big->width, 260);
    EXPECT_EQ(small->width, 64);
    EXPECT_EQ(MakePicture(*small).width, 64);
}

TEST(PicturesTest, AFlashIsTheMonstersShapeInWhite) {
    // Asked at half the monster's size, as the tap's flash asks for it: each pixel covers a 2 x 2 block.
    const SpriteRef monster = CreatureSprite("goblin", false, 64);
    const Bitmap picture = MakePicture(*monster);
    const Bitmap flash = MakePicture(Sprite{"flash_" + monster->name, 32, 32});
    ASSERT_EQ(flash.width, 32);
    ASSERT_EQ(flash.height, 32);
    ASSERT_GT(Visible(flash), 100);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Sums the alpha of the 2 x 2 block, d % 2 stepping across and d / 2 stepping down.
            // The + 2 below rounds to nearest: alphas 255, 255, 0 and 0 sum to 510, and 512 / 4
            // gives 128.
            unsigned cover = 0;
            for (int d = 0; d < 4; ++d) cover += picture.At(2 * x + d % 2, 2 * y + d / 2) & 0xFF;
            const std::uint32_t p = flash.At(x, y);
            ASSERT_EQ(p & 0xFF, (cover + 2) / 4) << x << "," << y;
            // The colour of a fully transparent pixel cannot be seen, so it is left unchecked.
            if (p & 0xFF) {
                ASSERT_EQ(p >> 8, 0xFFFFFFu) << x << "," << y;
            }
        }
}

TEST(SoundsTest, EightDistinctClicksAKillACoinAndALongMusicLoop) {
    std::vector<SampleBuffer> clicks;
    for (int i = 0; i < 8; ++i) {
        SampleBuffer c = MakeSound("click_" + std::to_string(i));
        EXPECT_GT(c.Seconds(), 0.03) << i;
        EXPECT_LT(c.Seconds(), 0.2) << i;  // a tap, not a tune
        EXPECT_GT(Rms(c), 500) << i;
        for (const SampleBuffer& other : clicks) EXPECT_NE(c.samples, other.samples) << i;
        clicks.push_back(std::move(c));
    }
    for (const char* name : {"kill", "coin"}) EXPECT_GT(Rms(MakeSound(name)), 500) << name;
    const SampleBuffer music = MakeSound("music_main");
    EXPECT_GE(music.Seconds(), 20);
    EXPECT_GT(Rms(music), 1000);
    // The loop joins without a jump: the last sample leads into the first.
    EXPECT_LT(std::abs(music.samples.back() - music.samples.front()), 4000);
    // The clicks are numbered 0 to 7, so 8 is the first name past the end, and it yields an empty
    // buffer.
    EXPECT_TRUE(MakeSound("click_8").samples.empty());
}

}  // namespace
}  // namespace gorlanth::testing
