// SPDX-License-Identifier: MIT
// Captions that stand side by side are set at one size, and keep clear of their boxes' edges.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "localization/LocalizationSystem.h"
#include "platform/sdl/SdlBackEnd.h"
#include "platform/sdl/SdlText.h"
#include "platform/ui/Label.h"
#include "platform/ui/RichText.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UiTree.h"
#include "support/GameFixture.h"

namespace gorlanth::testing {
namespace {

/// Groups of sibling captions on the Main canvas, each named by the objects that hold them.
struct Group {
    const char* what;
    std::vector<std::string> holders;
};
const Group kGroups[] = {
    {"reward buttons", {"Reward_x3", "Reward_Point", "Reward_MoreClick"}},
    {"signs", {"Buff_x3", "Buff_MoreClick", "Buff_Point", "Clicker"}},
    {"kill bonuses", {"PanelKillBonus", "PanelDouble"}},
};

/// The clear space a caption's text keeps from each side of the panel or button it is written on, in pixels.
constexpr float kMargin = 3;

TEST(CaptionSize, SiblingCaptionsShareOneSizeAndKeepClearOfTheirEdges) {
    GameFixture world;
    world.Start();
    sdl::FontSet fonts(sdl::kDefaultFont);
    for (const char* language : {"English", "Russian"}) {
        SCOPED_TRACE(language);
        world.Get<LocalizationSystem>().SetNewLang(language);
        world.Run(0.1);
        for (const Group& group : kGroups) {
            SCOPED_TRACE(group.what);
            std::map<std::string, int> sizes;
            for (const std::string& holderName : group.holders) {
                GameObject* holder = world.engine->FindObjectByName("Canvas")->Find(holderName);
                ASSERT_NE(holder, nullptr) << holderName;
                GameObject* captionObj = holder->Find("Caption");
                const Label* caption =
                    captionObj ? captionObj->GetComponent<Label>() : holder->GetComponent<Label>();
                ASSERT_NE(caption, nullptr) << holderName;
                ASSERT_FALSE(caption->text.empty()) << holderName;
                const Vec2 box = caption->Object().Transform().size;
                const TextLayout layout =
                    LayOutText(ParseRichText(caption->text, caption->fontSize, caption->richText), box.x,
                               box.y, caption->alignment, caption->bold, caption->bestFit, fonts);
                sizes[holderName] = static_cast<int>(static_cast<float>(caption->fontSize) * layout.scale);
                EXPECT_TRUE(layout.fits) << holderName << " \"" << caption->text << "\"";
                const float panelWidth = holder->Transform().size.x;
                EXPECT_LE(layout.width, panelWidth - 2 * kMargin)
                    << holderName << " \"" << caption->text << "\"";
            }
            for (const auto& [name, size] : sizes)
                EXPECT_EQ(size, sizes.begin()->second) << name << " against " << sizes.begin()->first;
        }
    }
}

}  // namespace
}  // namespace gorlanth::testing
