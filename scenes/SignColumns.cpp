// SPDX-License-Identifier: MIT
#include "scenes/SignColumns.h"

#include <functional>
#include <string>

#include "content/Art.h"
#include "core/Buff.h"
#include "core/EngineClicker.h"
#include "platform/anim/Animation.h"
#include "platform/ui/Binding.h"
#include "platform/ui/Button.h"
#include "scenes/MainLayout.h"
#include "scenes/SceneKit.h"
#include "scenes/SwitchSign.h"

namespace gorlanth {

using namespace scenekit;
using namespace mainlayout;

namespace {

/// A boost sign on the left column: its caption across the top, the icon and the time left under it.
GameObject& BoostSign(GameObject& parent, const std::string& name, float y, Ref<Label>& timer) {
    // The object's name also picks the art and the text: "Buff_x3" loads "icon_Buff_x3" and, with
    // everything up to the underscore cut off, takes the caption "Main.Boost_x3". A renamed sign
    // needs both to exist under the new name.
    GameObject& sign = Box(parent, name, kSignX, y, kSignWidth, kSignHeight);
    Panel(sign);
    AddImage(Box(sign, "Icon", kIconX, kValueY, 32, 32), ArtSprite("icon_" + name, 32, 32));
    timer = &TextBox(sign, "Time", kValueX, kValueY, 80, 26, "", 20);
    timer->bold = true;
    Caption(sign, "Caption", 0, kCaptionY, kSignWidth - 16, 16,
            "Main.Boost_" + name.substr(name.find('_') + 1), 11, 0xD8D0FFFFu);
    sign.SetActive(false);
    return sign;
}

/// The switch's look under `sign`: a state mark and what a press will do, in a strip just below it.
void SwitchLook(GameObject& sign, Image& panel, Image& icon, Label& value, std::function<bool()> isOn) {
    // The strip hangs outside the sign's box: its centre is 8 below the bottom edge and it is 14
    // high, so it starts 1 unit under the sign and ends 15 under it.
    GameObject& strip = Box(sign, "State", 0, -kSignHeight / 2 - 8, kSignWidth, 14);
    SwitchSign& look = sign.AddComponent<SwitchSign>();
    GameObject& mark = Box(strip, "Mark", -kSignWidth / 2 + 20, 0, 40, 14);
    look.MarkBack = &mark.AddComponent<Image>();
    look.Mark = &AddLabel(mark, "", 10);
    look.Mark->bold = true;
    look.Hint = &TextBox(strip, "Hint", 22, 0, kSignWidth - 44, 14, "", 11, 0xD8D0FFFFu);
    look.Panel = &panel;
    look.Icon = &icon;
    look.Value = &value;
    look.IsOn = std::move(isOn);
}

}  // namespace

GameObject& BuildClickerSign(GameObject& canvasObj) {
    GameObject& clickerSign = Box(canvasObj, "Clicker", kCanvasWidth - kSignX, 640, kSignWidth, kSignHeight);
    Image& panel = Panel(clickerSign);
    Image& icon =
        AddImage(Box(clickerSign, "Icon", kIconX, kValueY, 32, 32), ArtSprite("icon_clicker", 32, 32));
    Caption(clickerSign, "Caption", 0, kCaptionY, kSignWidth - 16, 16, "Main.AutoClicker", 11, 0xD8D0FFFFu);
    Label& rate = TextBox(clickerSign, "Rate", kValueX, kValueY, 80, 26, "", 20);
    rate.bold = true;
    // The sign does not own the switch: the lambda reads the flag afresh at each call, so a change
    // made elsewhere shows here too.
    SwitchLook(clickerSign, panel, icon, rate, [] { return EngineClicker::AutoClicker; });
    clickerSign.SetActive(false);
    clickerSign.AddComponent<Button>();
    return clickerSign;
}

BoostSigns BuildBoostSigns(GameObject& canvasObj, Buff& buff) {
    BoostSigns out;
    buff.Buff_x3 = &BoostSign(canvasObj, "Buff_x3", 640, buff.tBuff_x3);
    buff.Buff_MoreClick = &BoostSign(canvasObj, "Buff_MoreClick", 576, buff.tBuff_MoreClick);
    GameObject& pointSign = Box(canvasObj, "Buff_Point", kSignX, 512, kSignWidth, kSignHeight);
    Image& pointPanel = Panel(pointSign);
    Image& pointIcon =
        AddImage(Box(pointSign, "Icon", kIconX, kValueY, 32, 32), ArtSprite("icon_Buff_Point", 32, 32));
    buff.tBuff_Point = &TextBox(pointSign, "Level", kValueX, kValueY, 80, 26, "", 18);
    buff.tBuff_Point->bold = true;
    // Child 2: the income, rising from under the sign and its state line (above it is the next sign).
    GameObject& income = Box(pointSign, "Income", 22, -76, 80, 24);
    out.income = &income.AddComponent<Animation>();
    out.income->clips = {"Income"};
    buff.tBuff_PointCoinFly = &AddLabel(income, "", 18, 0xFFE27AFFu);
    buff.tBuff_PointCoinFly->bold = true;
    Caption(pointSign, "Caption", 0, kCaptionY, kSignWidth - 16, 16, "Main.Boost_Point", 11, 0xD8D0FFFFu);
    const Ref<Buff> pointBuff = &buff;
    SwitchLook(pointSign, pointPanel, pointIcon, *buff.tBuff_Point,
               [pointBuff] { return pointBuff && pointBuff->PointIncomeRuns(); });
    pointSign.SetActive(false);
    buff.Buff_Point = &pointSign;
    BindPress(pointSign.AddComponent<Button>(), buff, &Buff::ActiveBuff_x3);
    // Low enough to leave the auto-clicker's state line above it.
    GameObject& freeCoins = Box(canvasObj, "Buff_FreeCoins", kCanvasWidth - kSignX, 550, kSignWidth, 88);
    AddImage(freeCoins, ArtSprite("free_coins", 64, 64));
    freeCoins.AddComponent<Animation>().clips = {"FreeCoinsPop"};
    out.freeCoins = &freeCoins.AddComponent<Button>();
    // Caption, amount, and a line at the bottom for the seconds the offer has left.
    Caption(freeCoins, "Caption", 0, 24, 120, 30, "Main.FreeCoins", 15, 0xFFFFFFFFu).bold = true;
    buff.tBuff_FreeCoins = &TextBox(freeCoins, "Amount", 0, -4, 120, 22, "", 20, 0x5A1A00FFu);
    buff.tBuff_FreeCoins->bold = true;
    buff.tBuff_FreeCoins->shadow = 0;
    freeCoins.SetActive(false);
    buff.Buff_FreeCoins = &freeCoins;
    return out;
}

}  // namespace gorlanth
