/*
 * Paints one label through the software renderer into a memory surface, then judges the text by
 * counting pixels near a wanted colour or by the painter's draw-call count. The fixture builds the
 * scene first and then the surface, renderer, fonts and painter, each needed by a later one. The
 * tests change the label's colours between paints of the same painter, so a changed result comes
 * from the colour just set.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "content/Pictures.h"
#include "platform/sdl/SdlBackEnd.h"
#include "platform/sdl/SdlPainter.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "support/EngineFixture.h"

namespace gorlanth::testing {
namespace {

/// One label on an empty canvas, painted by the software renderer into a surface.
class PainterTextTest : public ::testing::Test, public EngineFixture {
  protected:
    void SetUp() override {
        LoadScene([this](Engine& e) {
            GameObject& root = e.CreateObject("Canvas");
            root.AddComponent<Canvas>();
            root.Transform().pivot = {0, 0};
            root.Transform().size = {static_cast<float>(kScreenWidth), static_cast<float>(kScreenHeight)};
            GameObject& o = root.AddChild("Text");
            o.Transform().localPosition = {270, 480, 0};
            o.Transform().size = {300, 80};
            label = &o.AddComponent<Label>();
            label->text = "+15";
            label->fontSize = 48;
            label->bold = true;
            // Without a shadow, the letters and the rim a test adds are the text's own colours in
            // the counts.
            label->shadow = 0;
        });
        surface =
            SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth, kScreenHeight, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer = SDL_CreateSoftwareRenderer(surface);
        fonts = std::make_unique<sdl::FontSet>(sdl::kDefaultFont);
        painter = std::make_unique<sdl::Painter>(renderer, *fonts, MakePicture, kScreenWidth, kScreenHeight);
    }
    void TearDown() override {
        // Reverse of the order in SetUp: the painter was given the fonts and the renderer, and the
        // renderer draws into the surface.
        painter.reset();
        fonts.reset();
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    /// Paints a frame and counts the pixels around the label that are mostly of `rgb` (0xRRGGBB).
    int PaintAndCount(std::uint32_t rgb) {
        painter->Paint(engine, nullptr);
        // SDL may hold draw commands back in a batch; the flush makes them reach the surface
        // before its pixels are read.
        SDL_RenderFlush(renderer);
        int n = 0;
        for (int y = 420; y < 540; ++y)
            for (int x = 100; x < 440; ++x) {
                const std::uint32_t p =
                    static_cast<const std::uint32_t*>(surface->pixels)[y * (surface->pitch / 4) + x] &
                    0xFFFFFFu;
                const int r = static_cast<int>(p >> 16), g = static_cast<int>((p >> 8) & 0xFF),
                          b = static_cast<int>(p & 0xFF);
                const int wr = static_cast<int>(rgb >> 16), wg = static_cast<int>((rgb >> 8) & 0xFF),
                          wb = static_cast<int>(rgb & 0xFF);
                // A channel may be up to 39 off, which takes in slightly blended edges: for
                // 0xFF0000, 0xE01010 counts and 0xFF8080 does not.
                n += std::abs(r - wr) < 40 && std::abs(g - wg) < 40 && std::abs(b - wb) < 40;
            }
        return n;
    }

    Label* label = nullptr;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<sdl::FontSet> fonts;
    std::unique_ptr<sdl::Painter> painter;
};

TEST_F(PainterTextTest, AnOutlineRimsTheLettersInItsColour) {
    label->color = 0xFFFFFFFFu;
    EXPECT_EQ(PaintAndCount(0xFF0000), 0);
    const int white = PaintAndCount(0xFFFFFF);
    ASSERT_GT(white, 50);
    // Label colours carry alpha in the lowest byte, unlike the argument of PaintAndCount: this is
    // opaque red.
    label->outline = 0xFF0000FFu;
    const int red = PaintAndCount(0xFF0000);
    EXPECT_GT(red, 30);
    // The letters stay on top of their rim.
    EXPECT_GT(PaintAndCount(0xFFFFFF), white / 2);
}

TEST_F(PainterTextTest, TextFadedToNothingSendsNothing) {
    label->outline = 0x3A1C00FFu;
    label->shadow = 0x00000099u;
    painter->Paint(engine, nullptr);
    // Visible text must cost draw calls, or the zero below would prove nothing.
    EXPECT_GT(painter->GetStats().drawCalls, 0);
    // A number faded out, rim and shadow too: nothing for the renderer.
    label->color &= 0xFFFFFF00u;
    label->outline &= 0xFFFFFF00u;
    label->shadow &= 0xFFFFFF00u;
    painter->Paint(engine, nullptr);
    EXPECT_EQ(painter->GetStats().drawCalls, 0);
}

}  // namespace
}  // namespace gorlanth::testing
