#include "scenes/SignColumns.h"

#include <string>

#include "content/Art.h"
#include "core/Buff.h"
#include "platform/anim/Animation.h"
#include "platform/ui/Binding.h"
#include "platform/ui/Button.h"
#include "scenes/MainLayout.h"
#include "scenes/SceneKit.h"

namespace gorlanth {

using namespace scenekit;
using namespace mainlayout;

namespace {

/// A boost sign on the left column: its caption across the top, the icon and the time left under it.
GameObject& BoostSign(GameObject& parent, const std::string& name, float y, Ref<Label>& timer) {
    GameObject& sign = Box(parent, name, kSignX, y, kSignWidth, kSignHeight);
    Panel(sign);
    AddImage(Box(sign, "Icon", kIconX, kValueY, 32, 32), ArtSprite("icon_" + name, 32, 32));
    timer = &TextBox(sign, "Time", kValueX, kValueY, 80, 26, "", 20);
    timer->bold = true;
    Caption(sign, "Caption", 0, kCaptionY, kSignWidth - 10, 16,
            "Main.Boost_" + name.substr(name.find('_') + 1), 12, 0xD8D0FFFFu);
    sign.SetActive(false);
    return sign;
}

}  // namespace

GameObject& BuildClickerSign(GameObject& canvasObj) {
    GameObject& clickerSign = Box(canvasObj, "Clicker", kCanvasWidth - kSignX, 640, kSignWidth, kSignHeight);
    Panel(clickerSign);
    AddImage(Box(clickerSign, "Icon", kIconX, kValueY, 32, 32), ArtSprite("icon_clicker", 32, 32));
    Caption(clickerSign, "Caption", 0, kCaptionY, kSignWidth - 10, 16, "Main.AutoClicker", 12, 0xD8D0FFFFu);
    TextBox(clickerSign, "Rate", kValueX, kValueY, 80, 26, "", 20).bold = true;
    clickerSign.SetActive(false);
    clickerSign.AddComponent<Button>();
    return clickerSign;
}

BoostSigns BuildBoostSigns(GameObject& canvasObj, Buff& buff) {
    BoostSigns out;
    buff.Buff_x3 = &BoostSign(canvasObj, "Buff_x3", 640, buff.tBuff_x3);
    buff.Buff_MoreClick = &BoostSign(canvasObj, "Buff_MoreClick", 576, buff.tBuff_MoreClick);
    GameObject& pointSign = Box(canvasObj, "Buff_Point", kSignX, 512, kSignWidth, kSignHeight);
    Panel(pointSign);
    AddImage(Box(pointSign, "Icon", kIconX, kValueY, 32, 32), ArtSprite("icon_Buff_Point", 32, 32));
    buff.tBuff_Point = &TextBox(pointSign, "Level", kValueX, kValueY, 80, 26, "", 18);
    buff.tBuff_Point->bold = true;
    // Child 2: the income rising above the sign.
    GameObject& income = Box(pointSign, "Income", 22, 38, 80, 24);
    out.income = &income.AddComponent<Animation>();
    out.income->clips = {"Income"};
    buff.tBuff_PointCoinFly = &AddLabel(income, "", 18, 0xFFE27AFFu);
    buff.tBuff_PointCoinFly->bold = true;
    Caption(pointSign, "Caption", 0, kCaptionY, kSignWidth - 10, 16, "Main.Boost_Point", 12, 0xD8D0FFFFu);
    pointSign.SetActive(false);
    buff.Buff_Point = &pointSign;
    BindPress(pointSign.AddComponent<Button>(), buff, &Buff::ActiveBuff_x3);
    GameObject& freeCoins = Box(canvasObj, "Buff_FreeCoins", kCanvasWidth - kSignX, 560, kSignWidth, 78);
    AddImage(freeCoins, ArtSprite("free_coins", 64, 64));
    freeCoins.AddComponent<Animation>().clips = {"FreeCoinsPop"};
    out.freeCoins = &freeCoins.AddComponent<Button>();
    Caption(freeCoins, "Caption", 0, 16, 120, 30, "Main.FreeCoins", 15, 0xFFFFFFFFu).bold = true;
    buff.tBuff_FreeCoins = &TextBox(freeCoins, "Amount", 0, -16, 120, 28, "", 20, 0x5A1A00FFu);
    buff.tBuff_FreeCoins->bold = true;
    buff.tBuff_FreeCoins->shadow = 0;
    freeCoins.SetActive(false);
    buff.Buff_FreeCoins = &freeCoins;
    return out;
}

}  // namespace gorlanth
