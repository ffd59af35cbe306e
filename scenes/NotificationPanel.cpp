// SPDX-License-Identifier: MIT
#include "scenes/NotificationPanel.h"

#include "content/Art.h"
#include "core/SysNotification.h"
#include "platform/anim/Animation.h"
#include "platform/ui/Binding.h"
#include "platform/ui/Button.h"
#include "platform/ui/KeyRole.h"
#include "scenes/SceneKit.h"

namespace gorlanth {

using namespace scenekit;

// Assembles the message pane on its own overlay root and connects it to SysNotification, which
// receives the labels, the animation and the pane itself. The close button and the cancel key role
// share one control, bound to DisableUI. The texts start empty.
Label& BuildNotificationPanel(Engine& engine) {
    GameObject& notifyObj = OverlayRoot(engine, "Notification", 10);
    GameObject& pane = Box(notifyObj, "PaneNotification", kCanvasWidth / 2, 500, 440, 300);
    AddImage(pane, ArtSprite("panel", 64, 64));
    MakeModal(pane);
    Animation& paneAnimation = pane.AddComponent<Animation>();
    paneAnimation.clips = {"InfoPanel", "InfoPanelBack"};
    // The component sits on the overlay root, not on the pane, so hiding the pane leaves the
    // component's own object active.
    SysNotification& notification = notifyObj.AddComponent<SysNotification>();
    notification.PaneNotification = &pane;
    notification.tTitle = &TextBox(pane, "Title", 0, 104, 400, 40, "", 26, 0xFFE27AFFu);
    notification.tTitle->bold = true;
    notification.tMain = &TextBox(pane, "Message", 0, 14, 400, 120, "", 19);
    notification.AnimationPanel = &paneAnimation;
    GameObject& closeNotify = Box(pane, "Close", 0, -100, 180, 54);
    AddImage(closeNotify, ArtSprite("button", 64, 64));
    BindPress(closeNotify.AddComponent<Button>(), notification, &SysNotification::DisableUI);
    closeNotify.AddComponent<KeyRole>().role = KeyRole::Cancel;
    Label& closeCaption = TextBox(closeNotify, "Caption", 0, 0, 168, 44, "", 20);
    closeCaption.bold = true;
    pane.SetActive(false);
    // The main scene puts this label seventh in the localization system's TMenu, so its text comes
    // from there.
    return closeCaption;
}

}  // namespace gorlanth
