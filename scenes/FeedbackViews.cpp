// SPDX-License-Identifier: MIT
#include "scenes/FeedbackViews.h"

#include <cmath>

#include "ads/ADInitialize.h"
#include "cashout/PromoCode.h"
#include "cashout/UIGem.h"
#include "content/Art.h"
#include "core/Buff.h"
#include "core/Enemy.h"
#include "core/EngineClicker.h"
#include "core/SysNotification.h"
#include "core/UserData.h"
#include "events/CristmasEvent.h"
#include "platform/ui/Binding.h"
#include "platform/ui/Decoration.h"
#include "scenes/SceneKit.h"
#include "views/CashoutInfoView.h"
#include "views/ChristmasView.h"
#include "views/FloatingNumbers.h"
#include "views/KillFeedback.h"
#include "views/PaymentDetailsView.h"
#include "views/RewardButtonsView.h"
#include "views/Sparks.h"
#include "views/TapAnswersView.h"
#include "views/TapFeedback.h"

namespace gorlanth {

using namespace scenekit;

namespace {

/// A layer spanning the canvas of `root` from its bottom-left corner, drawn over what `root` holds so far.
Sparks& SparkLayer(GameObject& root) {
    GameObject& layer = root.AddChild("Sparks");
    // What flies here passes over the layout.
    layer.AddComponent<Decoration>();
    // With the pivot in the corner the layer shares its origin with the root, so a point in the
    // root's units is the same point here.
    layer.Transform().pivot = {0, 0};
    layer.Transform().size = {kCanvasWidth, kCanvasHeight};
    Sparks& sparks = layer.AddComponent<Sparks>();
    sparks.Sprite = ArtSprite("spark", 24, 24);
    return sparks;
}

// Adds the tap, kill and floating-number views. The clicker, the enemy and the enemy's parent are
// required, and without one of them nothing is created; a missing UserData only leaves the kill
// view without its balance label.
void MonsterFeedback(Engine& engine, GameObject& views) {
    EngineClicker* clicker = engine.FindObjectOfType<EngineClicker>();
    Enemy* enemy = engine.FindObjectOfType<Enemy>();
    UserData* user = engine.FindObjectOfType<UserData>();
    if (!clicker || !enemy || !enemy->Object().Parent()) return;
    GameObject& canvas = *enemy->Object().Parent();
    // One layer serves both the tap and the kill view, on the canvas that holds the enemy.
    Sparks& sparks = SparkLayer(canvas);

    GameObject* body = enemy->Object().Find("Body");
    TapFeedback& tap = views.AddComponent<TapFeedback>();
    tap.HitAnimation = clicker->AEnemy;
    tap.Sparks = &sparks;
    // Without a "Body" the tap view has no tap area, picture or flash, while the kill view is
    // still built.
    if (body) {
        tap.TapArea = body->GetComponent<Button>();
        tap.Picture = body->GetComponent<Image>();
        // A child of the body with the body's size, so it covers the picture exactly and moves
        // with it.
        GameObject& flash = Box(*body, "Flash", 0, 0, body->Transform().size.x, body->Transform().size.y);
        tap.Flash = &AddImage(flash, nullptr);
        flash.SetActive(false);
    }

    KillFeedback& kill = views.AddComponent<KillFeedback>();
    kill.Enemy = enemy;
    kill.Sparks = &sparks;
    if (user) kill.Balance = user->TCoin;
    // Placed inside the spark layer, so it is drawn above the enemy and falls under the layer's
    // Decoration.
    GameObject& bonus = Box(sparks.Object(), "KillBonus", 0, 0, 120, 44);
    AddImage(Box(bonus, "Star", -34, 0, 34, 34), ArtSprite("star_icon", 34, 34));
    Label& amount = TextBox(bonus, "Amount", 16, 0, 84, 40, "", 30, 0xFFE27AFFu);
    amount.bold = true;
    amount.alignment = 0;
    amount.outline = FloatingNumbers::kOutline;
    kill.Bonus = &bonus;
    kill.BonusAmount = &amount;

    FloatingNumbers& numbers = views.AddComponent<FloatingNumbers>();
    numbers.SpawnCoin = clicker->SpawnCoin;
}

void RewardWait(Engine& engine, GameObject& views) {
    ADInitialize* ads = engine.FindObjectOfType<ADInitialize>();
    if (!ads) return;
    RewardButtonsView& view = views.AddComponent<RewardButtonsView>();
    view.Ads = ads;
    // A button the scene lacks is skipped and adds no entry, so Status follows the order of the
    // buttons that exist.
    for (Button* b : {ads->Buff_x3.Get(), ads->Buff_Point.Get(), ads->Buff_MoreClick.Get()}) {
        if (!b) continue;
        GameObject& button = b->Object();
        // A tag standing on the button's top edge, so the icon and the caption keep their room.
        const float top = button.Transform().size.y / 2;
        // On a button 80 units high the top edge is at 40 and the tag spans 38 to 62: it overlaps
        // the button by only 2 units.
        GameObject& tag = Box(button, "Status", 0, top + 10, button.Transform().size.x - 8, 24);
        AddImage(tag, ArtSprite("bar_back", 64, 64));
        Label& line = AddLabel(tag, "", 13, 0xFFE9B0FFu);
        line.bold = true;
        tag.SetActive(false);
        view.Status.emplace_back(&line);
    }
}

// Adds explanatory lines to the finished cash-out panel, found as the parent of the payout button.
// New children are drawn on top, so the last loop lifts the withdrawal line and then the two
// sub-panels again; that order keeps the sub-panels above the withdrawal line.
void CashoutInfo(Engine& engine, GameObject& views) {
    PromoCode* promo = engine.FindObjectOfType<PromoCode>();
    if (!promo || !promo->CoinsButton || !promo->CoinsButton->Parent()) return;
    GameObject& panel = *promo->CoinsButton->Parent();
    CashoutInfoView& view = views.AddComponent<CashoutInfoView>();
    view.Promo = promo;
    // On the panel's 720 x 1280 grid: the balance between the title and the Stars cost, the reason right
    // under the payout button.
    view.Balance = &TextBox(panel, "Balance", 0, 478, 600, 34, "", 24, 0xFFE27AFFu);
    // Fills a narrow gap: the payout button ends at 20 and the row below starts at -8, while this
    // line spans 20 to -6. A taller box would run into one of them.
    view.Reason = &TextBox(panel, "PayoutReason", 0, 7, 600, 26, "", 20, 0xFFB080FFu);
    // Under the slider's ends, below the numbers there: what each end stands for in Stars.
    for (auto [field, end] :
         {std::pair{promo->tMin.Get(), &view.MinEnd}, std::pair{promo->tMax.Get(), &view.MaxEnd}}) {
        if (!field) continue;
        // For the left end x = -280 becomes -255, so the 140-unit box starts at -325, inside the
        // panel's edge at -330; unshifted it would start at -350.
        const Vec3 at = field->Object().Transform().localPosition;
        // Moved in a little from the number's centre, so the longest text stays inside the panel.
        const float x = at.x + (at.x < 0 ? 25.f : -25.f);
        *end = &TextBox(panel, field->Object().Name() + "Unit", x, at.y - 31, 140, 24, "", 18, 0xC8D0E0FFu);
    }
    // Joins PromoCode::SavePayment on the same button, so the view also hears of a press on Save.
    // The button is found by its name.
    if (GameObject* save = promo->UIDetails ? promo->UIDetails->Find("Save") : nullptr)
        if (Button* button = save->GetComponent<Button>())
            BindPress(*button, view, &CashoutInfoView::DetailsSaved);

    // The number field of the payment details: a label that names what the chosen system pays to.
    if (promo->tPaySystem && promo->tPayment && promo->UIDetails) {
        // Needs the system list, the number field and the sub-panel together, since the label's
        // text depends on the first and its place on the other two.
        PaymentDetailsView& details = views.AddComponent<PaymentDetailsView>();
        details.Systems = promo->tPaySystem;
        details.Number = promo->tPayment;
        const Vec3 at = promo->tPayment->Object().Transform().localPosition;
        // The 36 units match the distance of the other field labels in this sub-panel: the field
        // at -66 gets its label at -30.
        Label& label =
            TextBox(*promo->UIDetails, "PaymentLabel", at.x, at.y + 36, 520, 22, "", 18, 0xC8D0E0FFu);
        label.alignment = 0;
        details.NumberLabel = &label;
    }
    // The sub-panels stay on top of these lines when they slide in.
    for (GameObject* sub : {promo->UIWithdrawal.Get(), promo->UICode.Get(), promo->UIDetails.Get()})
        if (sub) sub->SetAsLastSibling();
}

// Adds sparks, tree feedback and a currency caption to the Christmas panel. Tree and money label
// are optional; the panel's parent is required because the sparks go there.
void ChristmasTouches(Engine& engine, GameObject& views) {
    CristmasEvent* event = engine.FindObjectOfType<CristmasEvent>();
    if (!event || !event->UICristmas || !event->UICristmas->Parent()) return;
    GameObject& panel = *event->UICristmas;
    GameObject* tree = panel.Find("Tree");
    Button* treeButton = tree ? tree->GetComponent<Button>() : nullptr;
    ChristmasView& view = views.AddComponent<ChristmasView>();
    // A sibling added after the panel, so sparks are drawn over it and are not hidden along with
    // it.
    view.Sparks = &SparkLayer(*panel.Parent());
    if (treeButton) {
        view.Tree = treeButton;
        BindPress(*treeButton, view, &ChristmasView::TreeTapped);
    }
    if (event->tMoney) {
        // On the 720 grid the money label ends at 230 and the tree starts at 198; the caption,
        // centred at 260 - 44 = 216 and 26 high, fits between them.
        const Vec3 at = event->tMoney->Object().Transform().localPosition;
        const float scale = kCanvasWidth / 720.f;
        view.CurrencyCaption =
            &TextBox(panel, "MoneyCaption", at.x, at.y - 44 * scale, 400 * scale, 26 * scale, "",
                     static_cast<int>(std::lround(20 * scale)), 0xB8E0C8FFu);
    }
}

// Collects the buttons and modals that the answers view works with. The view and its line are
// created in any case; each source that is missing just leaves its fields empty.
void TapAnswers(Engine& engine, GameObject& views) {
    ADInitialize* ads = engine.FindObjectOfType<ADInitialize>();
    Buff* buff = engine.FindObjectOfType<Buff>();
    TapAnswersView& view = views.AddComponent<TapAnswersView>();
    if (ads)
        for (Button* b :
             {ads->Buff_x3.Get(), ads->Buff_Point.Get(), ads->Buff_MoreClick.Get(), ads->Buff_Money.Get()})
            if (b) view.RewardButtons.emplace_back(b);
    if (CristmasEvent* event = engine.FindObjectOfType<CristmasEvent>(); event && event->Item2)
        if (Button* b = event->Item2->GetComponent<Button>()) view.RewardButtons.emplace_back(b);

    // The answers' line, over everything but the video, where the finger that tapped does not hide it.
    GameObject& root = OverlayRoot(engine, "Answers", 11);
    GameObject& line = Box(root, "Line", kCanvasWidth / 2, 250, 480, 44);
    line.AddComponent<Decoration>();
    AddImage(line, ArtSprite("bar_back", 64, 64));
    view.Line = &TextBox(line, "Text", 0, 0, 460, 36, "", 18, 0xFFE9B0FFu);
    view.Line->bold = true;
    // Hidden from the start, as there is no answer to show yet.
    line.SetActive(false);

    if (buff && buff->Buff_FreeCoins) {
        GameObject& offer = *buff->Buff_FreeCoins;
        view.Boosts = buff;
        view.Offer = offer.GetComponent<Button>();
        const float w = offer.Transform().size.x, h = offer.Transform().size.y;
        // Keeps 5 units clear of the bottom edge whatever the offer's height: with h = 80 the
        // centre is -27 and the text spans -35 to -19.
        view.OfferLeft = &TextBox(offer, "Left", 0, -h / 2 + 13, w - 16, 16, "", 13, 0xFFFFFFFFu);
        view.OfferLeft->bold = true;
        // Its copy over an open panel, on the screen's top edge, pressing the offer itself.
        GameObject& copy = Box(root, "OfferCopy", kCanvasWidth / 2, kCanvasHeight - 18, 360, 32);
        AddImage(copy, ArtSprite("free_coins", 64, 64));
        // Caption and time left share the strip: the caption spans -162 to 38 and the time 42 to
        // 166, within a half width of 180.
        view.OfferCopyCaption = &TextBox(copy, "Caption", -62, 0, 200, 28, "", 15, 0xFFFFFFFFu);
        view.OfferCopyCaption->bold = true;
        view.OfferCopyLeft = &TextBox(copy, "Left", 104, 0, 124, 28, "", 14, 0xFFFFFFFFu);
        view.OfferCopyLeft->bold = true;
        // Forwards to the offer's own button, so the copy needs no reward logic. It holds a Ref
        // and asks it at each press; when that yields no button, the press does nothing.
        copy.AddComponent<Button>().AddListener([offerButton = Ref<Button>(view.Offer)] {
            if (Button* b = offerButton) b->Press();
        });
        copy.SetActive(false);
        view.OfferCopy = &copy;
    }
    // The Modal is on the backdrop, not on the panel inside it, so the backdrop is what has to
    // exist here.
    if (UIGem* gem = engine.FindObjectOfType<UIGem>(); gem && gem->PanelGemBlur) {
        view.Gem = gem;
        view.GemModal = gem->PanelGemBlur->GetComponent<Modal>();
    }
    if (SysNotification* n = engine.FindObjectOfType<SysNotification>(); n && n->PaneNotification) {
        view.Notification = n;
        view.NotificationModal = n->PaneNotification->GetComponent<Modal>();
    }
}

}  // namespace

// Puts all the views on one "Feedback" object. Call it after the scene's panels are built: the
// helpers search for components once, by type, and skip what they do not find without an error, so
// a panel added later gets no feedback.
void BuildFeedbackViews(Engine& engine) {
    GameObject& views = engine.CreateObject("Feedback");
    MonsterFeedback(engine, views);
    RewardWait(engine, views);
    CashoutInfo(engine, views);
    ChristmasTouches(engine, views);
    TapAnswers(engine, views);
}

}  // namespace gorlanth
