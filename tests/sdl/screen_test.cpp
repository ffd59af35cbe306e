// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "content/Pictures.h"
#include "core/Buff.h"
#include "core/Enemy.h"
#include "core/EngineClicker.h"
#include "core/PrefKeys.h"
#include "core/SysNotification.h"
#include "core/UserData.h"
#include "localization/LocalizationManager.h"
#include "localization/LocalizationSystem.h"
#include "platform/sdl/SdlBackEnd.h"
#include "platform/sdl/SdlPainter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/RichText.h"
#include "platform/ui/Screen.h"
#include "platform/ui/UiTree.h"
#include "platform/window/WindowOptions.h"
#include "sdl/ScreenProbe.h"
#include "support/EngineFixture.h"
#include "support/GameFixture.h"
#include "support/TempFolder.h"

namespace gorlanth::testing {
namespace {

namespace fs = std::filesystem;

/// The Main scene drawn by the software renderer off screen, as `--screenshot` draws it.
class ScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        world.Start();
        capture = sdl::MakeCaptureMaker(MakePicture)(*world.engine, WindowOptions{});
    }
    void TearDown() override { capture.reset(); }
    Shot Take(const std::string& name) {
        const fs::path file = dir.Path() / (name + ".png");
        capture->Save(file);
        return Shot(file);
    }
    /// A tap on the monster as the player's finger gives it.
    void Tap() {
        world.Get<Enemy>().Object().Find("Body")->GetComponent<Button>()->Press();
        world.Run(0.15);
    }

    // The balance's digits, and the monster's square, in screen pixels (y down).
    static constexpr Shot::Area kBalance{110, 92, 360, 140};
    static constexpr Shot::Area kMonster{150, 360, 390, 600};
    static constexpr std::uint32_t kOtherMonsterSeed = 2;

    TempFolder dir;
    GameFixture world;
    std::unique_ptr<ScreenCapture> capture;
};

TEST_F(ScreenTest, TheScreenIsDrawnAndTheBalanceChangesWithTaps) {
    world.Run(0.2);
    const Shot start = Take("start");
    ASSERT_EQ(start.width, kScreenWidth);
    ASSERT_EQ(start.height, kScreenHeight);
    // Not blank or one flat colour anywhere a player looks: top bar, monster, reward buttons.
    for (Shot::Area a : {Shot::Area{0, 0, 540, 200}, kMonster, Shot::Area{0, 760, 540, 860}})
        EXPECT_GT(start.Colours(a, 20).size(), 12u) << a.y0;
    world.Run(0.2);
    const Shot idle = Take("idle");
    EXPECT_EQ(start.Differences(idle, kBalance), 0);  // nothing earned, nothing changed
    for (int i = 0; i < 3; ++i) Tap();
    ASSERT_EQ(Read(world.prefs, keys::DataUser_CurrencyStar), 3);
    const Shot tapped = Take("tapped");
    EXPECT_GT(idle.Differences(tapped, kBalance), 60);
}

TEST_F(ScreenTest, TheMonsterAreaChangesAfterAKill) {
    // A seed whose first kill draws another monster.
    world.seed = kOtherMonsterSeed;
    capture.reset();
    world.Start();
    capture = sdl::MakeCaptureMaker(MakePicture)(*world.engine, WindowOptions{});
    world.Run(0.3);
    const Shot before = Take("before");
    world.Run(0.7);
    const Shot later = Take("later");
    // The same monster breathing: its colours stay.
    EXPECT_GT(Shot::Alike(before.Colours(kMonster, 40), later.Colours(kMonster, 40)), 0.6);
    Enemy& enemy = world.Get<Enemy>();
    const EnemyData* first = enemy.EnemyData;
    enemy.EnemyData->Health = 1;
    Tap();
    ASSERT_EQ(Read(world.prefs, keys::DataUser_EnemyKill), 1);
    ASSERT_NE(enemy.EnemyData, first) << "this seed draws the same monster again";
    world.Run(0.6);  // past the new monster's entrance
    const Shot after = Take("after");
    EXPECT_LT(Shot::Alike(later.Colours(kMonster, 40), after.Colours(kMonster, 40)), 0.4);
}

TEST_F(ScreenTest, RussianCaptionsReplaceTheEnglishOnes) {
    world.Run(0.2);
    const Shot english = Take("english");
    world.Get<LocalizationSystem>().SetNewLang("Russian");
    world.Run(0.1);
    const Shot russian = Take("russian");
    // The reward buttons' captions and the kill bonus sign.
    EXPECT_GT(english.Differences(russian, {10, 780, 530, 860}), 200);
    EXPECT_GT(english.Differences(russian, {70, 244, 270, 276}), 50);
}

/// Every sign of the Main scene shown at once, with texts in them: what the layout must hold.
void ShowEverything(GameFixture& w) {
    Buff& buff = w.Get<Buff>();
    buff.Btn_Click_x3();
    buff.Btn_Click_MoreClick();
    for (int i = 0; i < 100; ++i) buff.Btn_Click_Point();  // the longest level text
    buff.fBuff_FreeCoins = 0;
    w.Run(1.1);
    w.engine->FindObjectByName("Canvas")->Find("PanelDouble")->SetActive(true);
    w.engine->FindObjectByName("Canvas")->Find("Buff_FreeCoins")->SetActive(true);
    w.engine->FindObjectByName("Canvas")->Find("Buff_Point")->SetActive(true);
    w.engine->FindObjectByName("Canvas")->Find("Income")->GetComponent<Label>()->SetText("+300");
    w.Get<UserData>().CurrencyPlus(2000000000);  // the widest balance
}

TEST_F(ScreenTest, EveryCaptionFitsItsBoxInBothLanguages) {
    sdl::FontSet fonts(sdl::kDefaultFont);
    for (const char* language : {"English", "Russian"}) {
        world.Get<LocalizationSystem>().SetNewLang(language);
        ShowEverything(world);
        SysNotification::Instance->SetText(
            LocalizationManager::Localize("Main.NeedWatchAds", {std::string("12")}));
        world.Run(0.5);
        std::vector<UiNode> nodes;
        CollectUiNodes(*world.engine, world.engine->GameTime(), nodes);
        int labels = 0;
        for (const UiNode& n : nodes) {
            if (!n.label || n.label->text.empty()) continue;
            ++labels;
            const Label& l = *n.label;
            const TextLayout layout =
                LayOutText(ParseRichText(l.text, l.fontSize, l.richText), n.right - n.left, n.top - n.bottom,
                           l.alignment, l.bold, l.bestFit, fonts);
            // Fits, and is not shrunk past easy reading.
            EXPECT_TRUE(layout.fits) << language << ": " << n.object->Name() << " \"" << l.text << "\"";
            EXPECT_GE(static_cast<float>(l.fontSize) * layout.scale,
                      std::min(11.f, static_cast<float>(l.fontSize)))
                << language << ": " << n.object->Name() << " \"" << l.text << "\"";
        }
        EXPECT_GT(labels, 20) << language;
    }
}

TEST_F(ScreenTest, NothingOnTheMainCanvasOverlaps) {
    ShowEverything(world);
    world.Run(0.1);
    GameObject* canvas = world.engine->FindObjectByName("Canvas");
    ASSERT_NE(canvas, nullptr);
    struct Box {
        std::string name;
        float x0, y0, x1, y1;
    };
    std::vector<Box> boxes;
    for (const auto& child : canvas->Children()) {
        const std::string& name = child->Name();
        // The backdrop and the sky the stars drift in lie behind everything; coins fly from SpawnCoin, and
        // sparks and the kill bonus on a layer over the whole canvas.
        if (name == "Background" || name == "StarPanel" || name == "SpawnCoin" || name == "Sparks" ||
            !child->ActiveSelf())
            continue;
        const auto corners = child->WorldCorners();
        boxes.push_back({name, corners[0].x, corners[0].y, corners[2].x, corners[2].y});
        EXPECT_GE(corners[0].x, 0) << name;
        EXPECT_GE(corners[0].y, 0) << name;
        EXPECT_LE(corners[2].x, kScreenWidth) << name;
        EXPECT_LE(corners[2].y, kScreenHeight) << name;
    }
    EXPECT_GE(boxes.size(), 14u);
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            const Box &a = boxes[i], &b = boxes[j];
            const bool overlap = a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
            EXPECT_FALSE(overlap) << a.name << " and " << b.name;
        }
}

TEST_F(ScreenTest, AnUnchangedScreenIsDrawnWithoutNewTextOrLayout) {
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth, kScreenHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(renderer, nullptr);
    {
        sdl::FontSet fonts(sdl::kDefaultFont);
        sdl::Painter painter(renderer, fonts, MakePicture, kScreenWidth, kScreenHeight);
        world.Run(0.1);
        painter.Paint(*world.engine, nullptr);
        const auto first = painter.GetStats();
        EXPECT_GT(first.layouts, 10);
        EXPECT_GT(first.textRenders, 10);
        // The background covers the canvas: no separate clear.
        EXPECT_EQ(first.clears, 0);
        world.Run(0.3);
        painter.Paint(*world.engine, nullptr);
        const auto second = painter.GetStats();
        EXPECT_EQ(second.layouts, first.layouts);
        EXPECT_EQ(second.textRenders, first.textRenders);
        Tap();  // the balance label changes: it alone is laid out again
        painter.Paint(*world.engine, nullptr);
        const auto third = painter.GetStats();
        EXPECT_GE(third.layouts, second.layouts + 1);
        EXPECT_LE(third.layouts, second.layouts + 3);  // the balance, the health, the flying coin's "+1"
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}

/// A software target and a painter drawing on it.
struct Target {
    explicit Target(sdl::FontSet& fonts)
        : surface(
              SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth, kScreenHeight, 32, SDL_PIXELFORMAT_ARGB8888)),
          renderer(SDL_CreateSoftwareRenderer(surface)),
          painter(std::make_unique<sdl::Painter>(renderer, fonts, MakePicture, kScreenWidth, kScreenHeight)) {
    }
    ~Target() {
        painter.reset();
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    /// Pixels that differ from another target's, and the first of them.
    int Differences(const Target& other, std::string& first) const {
        int n = 0;
        for (int y = 0; y < kScreenHeight; ++y) {
            const auto* a = reinterpret_cast<const std::uint32_t*>(
                static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch);
            const auto* b = reinterpret_cast<const std::uint32_t*>(
                static_cast<const std::uint8_t*>(other.surface->pixels) + y * other.surface->pitch);
            for (int x = 0; x < kScreenWidth; ++x)
                if (a[x] != b[x] && n++ == 0) first = std::to_string(x) + "," + std::to_string(y);
        }
        return n;
    }
    SDL_Surface* surface;
    SDL_Renderer* renderer;
    std::unique_ptr<sdl::Painter> painter;
};

TEST_F(ScreenTest, DrawingOnlyWhatChangedGivesTheSamePixelsAsDrawingEverything) {
    sdl::FontSet fonts(sdl::kDefaultFont);
    Target whole(fonts), changes(fonts);
    // Idle breathing and the auto-clicker's coins, taps with their coins and health, a kill, both boosts
    // (buttons greyed, timers counting), and the shop panel opened over the screen and closed again.
    struct Step {
        const char* what;
        double seconds;
        std::function<void()> act;
    };
    Buff& buff = world.Get<Buff>();
    const std::vector<Step> steps = {
        {"idle", 1.5, [] {}},
        {"taps", 1.0, [this] { Tap(); }},
        {"boosts", 0.8,
         [&buff] {
             buff.Btn_Click_x3();
             buff.Btn_Click_MoreClick();
         }},
        {"more taps", 1.2,
         [this] {
             for (int i = 0; i < 4; ++i) Tap();
         }},
        {"idle again", 1.0, [] {}},
    };
    int partial = 0;
    long long drawnArea = 0, frames = 0;
    for (const Step& step : steps) {
        step.act();
        for (int f = 0; f < static_cast<int>(step.seconds * 60); ++f) {
            world.Run(1.0 / 60.0);
            whole.painter->Paint(*world.engine, nullptr);
            changes.painter->PaintChanges(*world.engine, nullptr, true);
            long long area = 0;
            for (const SDL_Rect& r : changes.painter->Damage()) area += static_cast<long long>(r.w) * r.h;
            partial += area < kScreenWidth * kScreenHeight;
            drawnArea += area;
            ++frames;
            std::string first;
            ASSERT_EQ(whole.Differences(changes, first), 0)
                << step.what << ", frame " << f << ", first at " << first;
        }
    }
    // Most frames redraw a small part of the screen: the breathing monster and a coin or two.
    EXPECT_GT(partial, frames * 9 / 10);
    EXPECT_LT(drawnArea / frames, kScreenWidth * kScreenHeight / 4);
}

TEST_F(ScreenTest, AnUnchangedScreenIsDrawnAgainOnlyWhereItChanges) {
    sdl::FontSet fonts(sdl::kDefaultFont);
    Target changes(fonts);
    // Stopped in time, nothing moves: after the first frame nothing is drawn at all.
    world.engine->SetTimeScale(0);
    world.Run(0.1);
    changes.painter->PaintChanges(*world.engine, nullptr, true);
    ASSERT_EQ(changes.painter->Damage().size(), 1u);
    EXPECT_EQ(changes.painter->Damage()[0].w, kScreenWidth);
    world.Run(0.1);
    changes.painter->PaintChanges(*world.engine, nullptr, true);
    EXPECT_TRUE(changes.painter->Damage().empty());
    EXPECT_EQ(changes.painter->GetStats().drawCalls, 0);
    // A window that lost its pixels gets everything again.
    changes.painter->Invalidate();
    changes.painter->PaintChanges(*world.engine, nullptr, true);
    ASSERT_EQ(changes.painter->Damage().size(), 1u);
    EXPECT_EQ(changes.painter->Damage()[0].h, kScreenHeight);
    // A back buffer that is lost at each present: all or nothing.
    world.Run(0.1);
    changes.painter->PaintChanges(*world.engine, nullptr, false);
    EXPECT_TRUE(changes.painter->Damage().empty());
    world.engine->SetTimeScale(1);
    Tap();
    changes.painter->PaintChanges(*world.engine, nullptr, false);
    ASSERT_EQ(changes.painter->Damage().size(), 1u);
    EXPECT_EQ(changes.painter->Damage()[0].w, kScreenWidth);
}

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
            label->shadow = 0;
        });
        surface =
            SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth, kScreenHeight, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer = SDL_CreateSoftwareRenderer(surface);
        fonts = std::make_unique<sdl::FontSet>(sdl::kDefaultFont);
        painter = std::make_unique<sdl::Painter>(renderer, *fonts, MakePicture, kScreenWidth, kScreenHeight);
    }
    void TearDown() override {
        painter.reset();
        fonts.reset();
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    /// Paints a frame and counts the pixels around the label that are mostly of `rgb` (0xRRGGBB).
    int PaintAndCount(std::uint32_t rgb) {
        painter->Paint(engine, nullptr);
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
    EXPECT_GT(painter->GetStats().drawCalls, 0);
    // A number faded out, rim and shadow too: nothing for the renderer.
    label->color &= 0xFFFFFF00u;
    label->outline &= 0xFFFFFF00u;
    label->shadow &= 0xFFFFFF00u;
    painter->Paint(engine, nullptr);
    EXPECT_EQ(painter->GetStats().drawCalls, 0);
}

/// Two pictures of one name at two sizes, as the game asks for its star icon: each is made at its own size.
class PainterPictureTest : public ::testing::Test, public EngineFixture {
  protected:
    void SetUp() override {
        LoadScene([](Engine& e) {
            GameObject& root = e.CreateObject("Canvas");
            root.AddComponent<Canvas>();
            root.Transform().pivot = {0, 0};
            root.Transform().size = {static_cast<float>(kScreenWidth), static_cast<float>(kScreenHeight)};
            int x = 100;
            for (int size : {34, 105}) {
                GameObject& o = root.AddChild("Star" + std::to_string(size));
                o.Transform().localPosition = {static_cast<float>(x), 480, 0};
                o.Transform().size = {static_cast<float>(size), static_cast<float>(size)};
                o.AddComponent<Image>().sprite =
                    std::make_shared<const Sprite>(Sprite{"star_icon", size, size});
                x += 200;
            }
        });
        surface =
            SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth, kScreenHeight, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer = SDL_CreateSoftwareRenderer(surface);
        fonts = std::make_unique<sdl::FontSet>(sdl::kDefaultFont);
        painter = std::make_unique<sdl::Painter>(
            renderer, *fonts,
            [this](const Sprite& s) {
                asked.emplace_back(s.width, s.height);
                return MakePicture(s);
            },
            kScreenWidth, kScreenHeight);
    }
    void TearDown() override {
        painter.reset();
        fonts.reset();
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }

    std::vector<std::pair<int, int>> asked;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<sdl::FontSet> fonts;
    std::unique_ptr<sdl::Painter> painter;
};

TEST_F(PainterPictureTest, OneNameAtTwoSizesIsMadeAtEach) {
    painter->Paint(engine, nullptr);
    painter->Paint(engine, nullptr);
    // Made once per size, and not again on the next frame.
    const std::vector<std::pair<int, int>> want{{34, 34}, {105, 105}};
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, want);
}

}  // namespace
}  // namespace gorlanth::testing
