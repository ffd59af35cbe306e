// SPDX-License-Identifier: MIT
#include "scenes/CashoutPanel.h"

#include <string>
#include <utility>

#include "cashout/PayoutHistory.h"
#include "cashout/PriceRow.h"
#include "cashout/PromoCode.h"
#include "cashout/UIGem.h"
#include "content/Art.h"
#include "localization/LocalizedOptions.h"
#include "platform/anim/Animation.h"
#include "platform/ui/Binding.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "platform/ui/KeyRole.h"
#include "platform/ui/Slider.h"
#include "scenes/SceneKit.h"

namespace gorlanth {

using namespace scenekit;

namespace {

// Drawn over the game and the Christmas panel, under the notification panel that reports on a request.
constexpr int kSortingOrder = 7;

// The sub-panels open in the room between the "Promo code" and "Payment details" buttons (bottom at -72)
// and the social buttons (top at -505), in the panel's units, with a margin on both sides.
constexpr float kSubPanelHeight = 382;
constexpr float kSubPanelY = -271;
// The withdrawal line, right under the sub-panel buttons (-110 to -74), over My payouts' top.
constexpr float kWithdrawalY = -92;
// The social buttons, along the panel's bottom edge.
constexpr float kSocialY = -535;

// The payment-details rows, in the sub-panel's units: each field's centre, its label right above it.
constexpr float kDetailsRows[] = {86, 10, -66};
constexpr float kDetailsFieldHeight = 48;
constexpr float kFieldLabelAbove = 36;
constexpr unsigned kFieldLabelColor = 0xC8D0E0FFu;

// Requests shown in My payouts, newest first.
constexpr int kPayoutRows = 3;

/// The payment systems a player may choose; "Null" is the choice of none. These are the values stored and
/// sent; the player sees the names of the systems as they are and the other two in the own language.
const char* const kPaySystems[] = {"Null", "PayPal", "Visa/Mastercard", "Payoneer", "Bank transfer"};
const std::string_view kPaySystemKeys[] = {shown::kPayNone.key, "", "", "", shown::kPayBank.key};

/// A button with an image and a caption from the language tables; returns the button.
Button& CaptionButton(GameObject& parent, std::string name, float x, float y, float w, float h,
                      std::string key, const char* sprite = "button", unsigned tint = 0xFFFFFFFFu) {
    GameObject& o = Box(parent, std::move(name), x, y, w, h);
    AddImage(o, ArtSprite(sprite, 64, 64), tint);
    // One size for every button of the panel, and room to each side for the longest Russian caption.
    Caption(o, "Caption", 0, 0, w - 30, h - 8, std::move(key), 22);
    return o.AddComponent<Button>();
}

/// A sub-panel with its slide clips; hidden until its toggle opens it.
GameObject& SubPanel(GameObject& parent, const char* name, float y, float h, const char* clip,
                     const char* backClip) {
    GameObject& o = Box(parent, name, 0, y, 600, h);
    AddImage(o, ArtSprite("panel", 64, 64));
    MakeModal(o, 0x00000080u);
    Animation& slide = o.AddComponent<Animation>();
    slide.clips = {clip, backClip};
    o.SetActive(false);
    return o;
}

InputField& Field(GameObject& parent, const char* name, float y, std::string placeholder, float h = 60,
                  int fontSize = 26) {
    GameObject& o = Box(parent, name, 0, y, 520, h);
    AddImage(o, ArtSprite("field", 64, 64));
    AddLabel(o, "", fontSize, 0x202020FFu);
    InputField& field = o.AddComponent<InputField>();
    field.placeholder = std::move(placeholder);
    return field;
}

/// A close control whose caption the language menu writes.
template <class T>
Label& CloseControl(GameObject& panel, float x, float y, T& target, void (T::*op)()) {
    GameObject& o = Box(panel, "Close", x, y, 220, 60);
    AddImage(o, ArtSprite("button", 64, 64));
    BindPress<T>(o.AddComponent<Button>(), target, op);
    o.AddComponent<KeyRole>().role = KeyRole::Cancel;
    return TextBox(o, "Caption", 0, 0, 190, 52, "", 22);
}

}  // namespace

CashoutPanel BuildCashoutPanel(Engine& engine) {
    GameObject& root = OverlayRoot(engine, "Cashout", kSortingOrder);
    PromoCode& promo = root.AddComponent<PromoCode>();
    UIGem& gem = root.AddComponent<UIGem>();

    // The backdrop holds the panel, so hiding it at the end of a close takes the panel away too.
    GameObject& blur =
        Box(root, "PanelGemBlur", kCanvasWidth / 2, kCanvasHeight / 2, kCanvasWidth, kCanvasHeight);
    // Takes the taps meant for the game behind, and dims it.
    MakeModal(blur, 0x000000B0u);
    // A little above the centre: its bottom edge clears the advert banner.
    GameObject& panel = Box(blur, "PanelGem", 0, 12, 660, 1160);
    AddImage(panel, ArtSprite("panel", 64, 64));
    // Laid out on a 720 x 1280 grid; the whole panel is scaled to the screen.
    panel.Transform().localScale = {kCanvasWidth / 720.f, kCanvasHeight / 1280.f, 1};
    panel.AddComponent<Animation>().clips = {"UIGem", "UIGemBack"};
    blur.SetActive(false);
    gem.PanelGem = &panel;
    gem.PanelGemBlur = &blur;

    Caption(panel, "Title", 0, 530, 460, 56, "Main.Cashout", 40, 0xFFE27AFFu);
    // The panel's own way out: the same toggle as the entry button, which it covers.
    GameObject& exit = Box(panel, "Exit", 275, 530, 64, 64);
    AddImage(exit, ArtSprite("button", 64, 64));
    TextBox(exit, "Caption", 0, 0, 56, 56, "\u00D7", 40).bold = true;
    BindPress(exit.AddComponent<Button>(), gem, &UIGem::Btn_OpenUIGem);
    exit.AddComponent<KeyRole>().role = KeyRole::Cancel;
    GameObject& icon = Box(panel, "DarkImg", -220, 420, 55, 55);
    promo.DarkImg = &AddImage(icon, ArtSprite("star_icon", 105, 105));
    promo.tDarkCoin = &TextBox(panel, "DarkCoin", 50, 420, 460, 60, PriceRow::StarsText(0), 40);
    promo.tPrice = &TextBox(panel, "Price", 0, 340, 600, 60, "", 44, 0xB0FF80FFu);
    promo.tDescription = &TextBox(panel, "Description", 0, 270, 600, 50, "", 24, 0xC8D0E0FFu);

    GameObject& sliderObj = Box(panel, "Slider", 0, 190, 520, 40);
    AddImage(sliderObj, ArtSprite("bar_back", 64, 64));
    Slider& slider = sliderObj.AddComponent<Slider>();
    // Whole payout units; the range comes with the first price row.
    slider.wholeNumbers = true;
    slider.minValue = 0;
    slider.maxValue = 0;
    const auto refresh = BindOperation(promo, &PromoCode::ValueChanged);
    slider.onValueChanged.emplace_back([refresh](float) { refresh(); });
    promo.Slider = &slider;
    promo.tMin = &TextBox(panel, "Min", -280, 140, 80, 36, "0", 24);
    promo.tMax = &TextBox(panel, "Max", 280, 140, 80, 36, "0", 24);

    Button& payout = CaptionButton(panel, "CoinsButton", 0, 60, 360, 80, "Main.Payout", "button_gems");
    payout.interactable = false;
    BindPress(payout, promo, &PromoCode::BtnBuyGems);
    promo.CoinsButton = &payout.Object();

    BindPress(CaptionButton(panel, "PromoButton", -150, -40, 280, 64, "Main.PromoCode"), promo,
              &PromoCode::OnAnimationCode);
    BindPress(CaptionButton(panel, "DetailsButton", 150, -40, 280, 64, "Main.PaymentDetails"), promo,
              &PromoCode::OnAnimationDetails);
    BindPress(
        CaptionButton(panel, "Instagram", -150, kSocialY, 260, 60, "Main.Instagram", "button", 0xE1306CFFu),
        promo, &PromoCode::Btn_OpenInstagram);
    BindPress(
        CaptionButton(panel, "Telegram", 150, kSocialY, 260, 60, "Main.Telegram", "button", 0x2AABEEFFu),
        promo, &PromoCode::Btn_OpenTelegram);

    // My payouts: between the withdrawal line and the social buttons; the sub-panels slide in over it.
    PayoutHistory& history = root.AddComponent<PayoutHistory>();
    history.Gem = &gem;
    GameObject& payouts = Box(panel, "MyPayouts", 0, -305, 600, 380);
    Caption(payouts, "Title", 0, 165, 560, 40, "Main.MyPayouts", 28, 0xFFE27AFFu);
    for (int i = 0; i < kPayoutRows; ++i) {
        const float y = 105 - 94.f * static_cast<float>(i);
        Label& row = TextBox(payouts, "Row" + std::to_string(i), 0, y, 580, 34, "", 24);
        // Two lines of room: a refusal's reason is the one thing here that may run long.
        Label& reason =
            TextBox(payouts, "Reason" + std::to_string(i), 0, y - 47, 580, 56, "", 20, 0xFFB0A0FFu);
        // Texts from the server are shown as written, never as tags.
        row.richText = false;
        reason.richText = false;
        history.Rows.emplace_back(&row);
        history.Reasons.emplace_back(&reason);
    }
    history.tMessage = &TextBox(payouts, "Message", 0, -173, 560, 26, "", 22, 0xC8D0E0FFu);

    CashoutPanel out;
    out.uiGem = &gem;

    // Promo code.
    GameObject& code = SubPanel(panel, "UICode", kSubPanelY, 360, "UICode", "UICodeBack");
    Caption(code, "Title", 0, 140, 560, 44, "Main.PromoCode", 30, 0xFFE27AFFu);
    InputField& codeField = Field(code, "CodeInput", 60, "GORLANTH");
    const auto filter = BindOperation(promo, &PromoCode::OnValueEdit);
    codeField.onValueChanged.emplace_back([filter](const std::string&) { filter(); });
    promo.promocodeEnter = &codeField;
    BindPress(CaptionButton(code, "Confirm", 0, -30, 260, 60, "Main.PromoConfirm"), promo,
              &PromoCode::CheckCode);
    out.closeCaptions[0] = &CloseControl(code, 0, -120, promo, &PromoCode::OnAnimationCode);
    promo.UICode = &code;

    // Payment details.
    GameObject& details =
        SubPanel(panel, "UIDetails", kSubPanelY, kSubPanelHeight, "UIDetails", "UIDetailsBack");
    // Each field under its label, from the title down to the two buttons.
    Caption(details, "Title", 0, 160, 560, 36, "Main.PaymentDetails", 30, 0xFFE27AFFu);
    Caption(details, "EmailLabel", 0, kDetailsRows[0] + kFieldLabelAbove, 520, 22, "Main.PaymentEmail", 18,
            kFieldLabelColor)
        .alignment = 0;
    promo.tEmail = &Field(details, "Email", kDetailsRows[0], "name@example.com", kDetailsFieldHeight, 24);
    Caption(details, "PaySystemLabel", 0, kDetailsRows[1] + kFieldLabelAbove, 520, 22, "Main.PaymentSystem",
            18, kFieldLabelColor)
        .alignment = 0;
    GameObject& systemObj = Box(details, "PaySystem", 0, kDetailsRows[1], 520, kDetailsFieldHeight);
    AddImage(systemObj, ArtSprite("field", 64, 64));
    AddLabel(systemObj, "", 24, 0x202020FFu);
    Dropdown& systems = systemObj.AddComponent<Dropdown>();
    systems.options.assign(std::begin(kPaySystems), std::end(kPaySystems));
    systemObj.AddComponent<LocalizedOptions>().Keys.assign(std::begin(kPaySystemKeys),
                                                           std::end(kPaySystemKeys));
    promo.tPaySystem = &systems;
    // Its label and hint follow the system chosen (views/PaymentDetailsView).
    promo.tPayment =
        &Field(details, "Payment", kDetailsRows[2], "0000 0000 0000 0000", kDetailsFieldHeight, 24);
    // Save and close side by side: the sub-panel fits between the buttons above and the social ones.
    BindPress(CaptionButton(details, "Save", -130, -145, 240, 60, "Main.Save"), promo,
              &PromoCode::SavePayment);
    out.closeCaptions[1] = &CloseControl(details, 130, -145, promo, &PromoCode::OnAnimationDetails);
    promo.UIDetails = &details;

    // Withdrawal: shown once a payout was asked for without complete details, and kept. It is a line of
    // the panel, not a layer over it: every control stays in reach, so the details it asks for can be
    // filled in and the payout asked for again.
    GameObject& withdrawal = Box(panel, "UIWithdrawal", 0, kWithdrawalY, 600, 36);
    AddImage(withdrawal, ArtSprite("bar_back", 64, 64), 0xFFFFFFC0u);
    Caption(withdrawal, "Hint", 0, 0, 580, 32, "Main.WithdrawalHint", 20, 0xFFE9B0FFu);
    withdrawal.SetActive(false);
    promo.UIWithdrawal = &withdrawal;
    // The sub-panels slide in over the withdrawal line.
    code.SetAsLastSibling();
    details.SetAsLastSibling();
    return out;
}

}  // namespace gorlanth
