// SPDX-License-Identifier: MIT
#include "scenes/StatisticsPanel.h"

#include "content/Art.h"
#include "platform/ui/Binding.h"
#include "platform/ui/KeyRole.h"
#include "scenes/SceneKit.h"
#include "views/StatisticsView.h"

namespace gorlanth {

using namespace scenekit;

namespace {

// Over the game and the cash-out panel, under the notification panel.
constexpr int kSortingOrder = 8;
// Distance between row centres; the boxes are 6 units lower than this, which leaves the gap
// between them.
constexpr float kRowHeight = 46;

/// The rows' captions, in the order of StatisticsView's figures.
const char* const kRowKeys[StatisticsView::kFigures] = {
    "Main.StatsTaps",        "Main.StatsKills",     "Main.StatsMet",    "Main.StatsStars",
    "Main.StatsTimeSession", "Main.StatsTimeTotal", "Main.StatsVideos", "Main.StatsPayouts",
};

}  // namespace

Label& BuildStatisticsPanel(Engine& engine, Button& opener, int rosterSize) {
    // The view sits on the root, and only the panel below it is hidden, so `Open` is bound to a
    // component outside the part that gets switched off.
    GameObject& root = OverlayRoot(engine, "Statistics", kSortingOrder);
    StatisticsView& view = root.AddComponent<StatisticsView>();
    view.RosterSize = rosterSize;
    BindPress(opener, view, &StatisticsView::Open);

    GameObject& panel = Box(root, "PanelStats", kCanvasWidth / 2, 500, 480, 560);
    AddImage(panel, ArtSprite("panel", 64, 64));
    MakeModal(panel, 0x000000B0u);
    view.Panel = &panel;
    Caption(panel, "Title", 0, 240, 440, 44, "Main.Stats", 30, 0xFFE27AFFu).bold = true;
    // Rows go down from y = 175: the eighth is at 175 - 46 * 7 = -147 and its 40-unit box ends at
    // -167, clear of the close button, whose top is at -200.
    for (std::size_t i = 0; i < StatisticsView::kFigures; ++i) {
        const float y = 175 - kRowHeight * static_cast<float>(i);
        GameObject& row = Box(panel, "Row" + std::to_string(i), 0, y, 440, kRowHeight - 6);
        AddImage(row, ArtSprite("bar_back", 64, 64), 0xFFFFFF90u);
        // The caption spans x from -210 to 50 and the value from 50 to 210, so widening one means
        // narrowing the other.
        Caption(row, "Caption", -80, 0, 260, kRowHeight - 12, kRowKeys[i], 19, 0xD8D0FFFFu).alignment = 0;
        Label& value = TextBox(row, "Value", 130, 0, 160, kRowHeight - 12, "", 21, 0xFFFFFFFFu);
        value.alignment = 2;
        value.bold = true;
        // Row i shows figure i under caption i: reordering `kRowKeys` alone would put figures
        // under the wrong captions.
        view.Figures[i] = &value;
    }
    GameObject& close = Box(panel, "Close", 0, -230, 220, 60);
    AddImage(close, ArtSprite("button", 64, 64));
    Button& closeButton = close.AddComponent<Button>();
    BindPress(closeButton, view, &StatisticsView::Close);
    close.AddComponent<KeyRole>().role = KeyRole::Cancel;
    // Given neither text nor key here, unlike the other captions: its text is set through the
    // returned label.
    Label& caption = TextBox(close, "Caption", 0, 0, 190, 52, "", 22);
    caption.bold = true;
    panel.SetActive(false);
    return caption;
}

}  // namespace gorlanth
