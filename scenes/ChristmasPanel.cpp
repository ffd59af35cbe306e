// SPDX-License-Identifier: MIT
#include "scenes/ChristmasPanel.h"

#include <cmath>

#include "ads/ADShow.h"
#include "content/Art.h"
#include "events/CristmasEvent.h"
#include "platform/ui/Binding.h"
#include "platform/ui/Button.h"
#include "platform/ui/KeyRole.h"
#include "scenes/MainLayout.h"
#include "scenes/SceneKit.h"

namespace gorlanth {

using namespace scenekit;
using namespace mainlayout;

// Builds the event button on the main canvas and a modal panel on an overlay of its own, then
// wires both to one CristmasEvent. That component sits on the overlay root, so hiding the panel
// leaves it in place, and it is handed the labels and objects it works on. The opener and the
// close button call the same toggle, the tree and the claim button call the event, and the video
// button goes to `adShow` instead. The panel is hidden once it is complete.
void BuildChristmasPanel(Engine& engine, GameObject& canvasObj, ADShow& adShow, TimeServer* clock) {
    // Laid out on a 720 x 1280 grid and scaled to the canvas.
    const auto S = [](float v) { return v * kCanvasWidth / 720.f; };
    // Font sizes are whole numbers, so the scaled size is rounded: on a canvas 540 units wide
    // F(18) gives 13.5 and becomes 14.
    const auto F = [&S](int size) { return static_cast<int>(std::lround(S(static_cast<float>(size)))); };
    // The opener sits in the right column, under the auto-clicker and the free-coins offer.
    GameObject& toggle = Box(canvasObj, "ChristmasButton", kCanvasWidth - kSignX, 476, 120, 44);
    AddImage(toggle, ArtSprite("button", 120, 44), 0xC8323CFFu);
    Caption(toggle, "Caption", 0, 0, 112, 38, "Main.Christmas", 18);

    GameObject& panelRoot = OverlayRoot(engine, "Christmas", 5);
    GameObject& panel = Box(panelRoot, "UICristmas", S(360), S(640), S(600), S(760));
    AddImage(panel, ArtSprite("panel", 600, 760));
    MakeModal(panel);
    CristmasEvent& event = panelRoot.AddComponent<CristmasEvent>();
    event.TimeServer = clock;
    event.UICristmas = &panel;
    Caption(panel, "Title", S(0), S(330), S(560), S(60), "Main.Christmas", F(40), 0xFFE27AFFu);
    event.tMoney = &TextBox(panel, "Money", S(0), S(260), S(560), S(60), "0", F(44), 0xFFFFFFFFu);

    // Under the currency and its caption, over the hint.
    GameObject& tree = Box(panel, "Tree", S(0), S(78), S(222), S(240));
    AddImage(tree, ArtSprite("christmas_tree", 240, 260));
    // BuildFeedbackViews looks this object up by the name "Tree" and binds a second operation to
    // the same button; a rename would silently drop that feedback.
    BindPress(tree.AddComponent<Button>(), event, &CristmasEvent::ClickTree);
    Caption(panel, "TreeHint", S(0), S(-70), S(560), S(36), "Main.ChristmasTree", F(24), 0xB8E0C8FFu);

    GameObject& claim = Box(panel, "Item1", S(-140), S(-160), S(250), S(80));
    AddImage(claim, ArtSprite("button", 250, 80));
    Button& claimButton = claim.AddComponent<Button>();
    // Starts shut, and nothing in this function opens it: that is left to the event.
    claimButton.interactable = false;
    BindPress(claimButton, event, &CristmasEvent::GiveFirstReward);
    // The claim button's own text: "Claim!" when it is open, else the time left.
    event.tTime = &TextBox(claim, "Time", S(0), S(0), S(240), S(60), "", F(28), 0xFFFFFFFFu);
    event.Item1 = &claim;
    Caption(panel, "NextCaption", S(-140), S(-225), S(250), S(30), "Main.ChristmasNext", F(18), 0xB8E0C8FFu);
    event.tCurrentReward =
        &TextBox(panel, "NextReward", S(-140), S(-260), S(250), S(36), "", F(26), 0xFFE27AFFu);

    // Shares a row with the claim button: on the 720 grid the claim spans -265 to -15 and this one
    // 15 to 265, inside the panel's half width of 300.
    GameObject& video = Box(panel, "Item2", S(140), S(-160), S(250), S(80));
    AddImage(video, ArtSprite("button_reward", 250, 80));
    BindPress(video.AddComponent<Button>(), adShow, &ADShow::Show_Reward_Btns, "Christmas");
    Caption(video, "Caption", S(0), S(0), S(240), S(70), "Main.ChristmasVideo", F(24));
    event.Item2 = &video;

    GameObject& close = Box(panel, "Close", S(0), S(-330), S(240), S(64));
    AddImage(close, ArtSprite("button", 240, 64));
    BindPress(close.AddComponent<Button>(), event, &CristmasEvent::UIActive);
    close.AddComponent<KeyRole>().role = KeyRole::Cancel;
    Caption(close, "Caption", S(0), S(0), S(230), S(56), "Main.ChristmasClose", F(24));
    panel.SetActive(false);
    BindPress(toggle.AddComponent<Button>(), event, &CristmasEvent::UIActive);
}

}  // namespace gorlanth
