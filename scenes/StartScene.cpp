// SPDX-License-Identifier: MIT
#include "scenes/StartScene.h"

#include "content/Art.h"
#include "localization/LocalizationSystem.h"
#include "platform/anim/Animator.h"
#include "platform/online/OnlineFacilities.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Binding.h"
#include "platform/ui/Button.h"
#include "scenes/SceneKit.h"
#include "services/AppRemoteConfig.h"
#include "services/InitFirebase.h"
#include "services/InitIP.h"
#include "services/InternetAccess.h"
#include "services/SceneTransition.h"
#include "services/ServicesLogin.h"
#include "views/RetryView.h"

namespace gorlanth {

using namespace scenekit;

namespace {

/// Every country of the default price table, spelt as the geolocation services spell it, a few more
/// players come from, and the fallback row.
const AllCountry kCountries[] = {
    {"Germany", "DE", "Euro", "EUR"},
    {"United States", "US", "United States dollar", "USD"},
    {"Russia", "RU", "Russian ruble", "RUB"},
    {"Ukraine", "UA", "Ukrainian hryvnia", "UAH"},
    {"Kazakhstan", "KZ", "Kazakhstani tenge", "KZT"},
    {"Belarus", "BY", "Belarusian ruble", "BYN"},
    {"Poland", "PL", "Polish zloty", "PLN"},
    {"United Kingdom", "GB", "Pound sterling", "GBP"},
    {"France", "FR", "Euro", "EUR"},
    {"Other", "", "United States dollar", "USD"},
};

// The version and player-id labels: over the game scene's canvas, under its panels.
constexpr int kInfoSortingOrder = 1;

/// A centred popup panel with a title, a line of text and one button; returns the button's object.
GameObject& Popup(GameObject& root, const char* name, const ShownText& title, const ShownText& text,
                  const ShownText& action) {
    GameObject& popup = Box(root, name, kCanvasWidth / 2, kCanvasHeight / 2, 460, 300);
    AddImage(popup, ArtSprite("panel", 64, 64));
    MakeModal(popup);
    Localized(TextBox(popup, "Title", 0, 90, 420, 56, "", 30, 0xFFE27AFFu), title).bold = true;
    Localized(TextBox(popup, "Text", 0, 25, 420, 60, "", 22), text);
    GameObject& button = Box(popup, "Button", 0, -85, 220, 72);
    AddImage(button, ArtSprite("button", 64, 64));
    Localized(TextBox(button, "Label", 0, 0, 210, 64, "", 28), action).bold = true;
    return button;
}

}  // namespace

void BuildStartScene(Engine& engine) {
    const OnlineFacilities* online = engine.Online();
    const Settings* settings = online ? online->settings : nullptr;

    // The language first: every text of this scene is shown in it from the first frame on.
    engine.CreateObject("Localization").AddComponent<LocalizationSystem>();

    // The gate, its fade and its popups on one root: the periodic probe shows them in every scene.
    GameObject& gateObj = OverlayRoot(engine, "InternetAccess", 20);
    InternetAccess& gate = gateObj.AddComponent<InternetAccess>();
    SceneTransition& fade = gateObj.AddComponent<SceneTransition>();
    fade.scene = "Main";
    fade.duration = 1.0f;
    if (settings) gate.uris = settings->probe_urls;
    gate.NormalMode = true;

    // The loading screen: the backdrop (child 0), a turning star (1) and the "Loading…" line (2), the
    // two that the gate stops before the fade, then the title.
    GameObject& loading =
        Box(gateObj, "PoppupLoading", kCanvasWidth / 2, kCanvasHeight / 2, kCanvasWidth, kCanvasHeight);
    // It hides the whole screen already: no dim, but nothing under it is tapped.
    MakeModal(loading, 0);
    AddImage(Box(loading, "Background", 0, 0, kCanvasWidth, kCanvasHeight),
             ArtSprite("background_main", static_cast<int>(kCanvasWidth), static_cast<int>(kCanvasHeight)));
    GameObject& spinner = Box(loading, "Spinner", 0, 20, 120, 120);
    AddImage(spinner, ArtSprite("star_icon", 96, 96));
    spinner.AddComponent<Animator>().SetController(ArtAnimations("loading_spinner"));
    GameObject& dots = Box(loading, "Dots", 0, -90, 400, 50);
    Localized(AddLabel(dots, "", 30), shown::kLoading);
    dots.AddComponent<Animator>().SetController(ArtAnimations("loading_dots"));
    Label& title = TextBox(loading, "Title", 0, 200, 460, 90, "Gorlanth", 64, 0xFFE27AFFu);
    title.bold = true;
    gate.PoppupLoading = &loading;

    GameObject& retry =
        Popup(gateObj, "PopupNoInternet", shown::kNoInternetTitle, shown::kNoInternetText, shown::kRetry);
    GameObject& noInternet = *retry.Parent();
    noInternet.SetActive(false);
    gate.PopupNoInternet = &noInternet;
    Button& retryButton = retry.AddComponent<Button>();
    BindPress(retryButton, gate, &InternetAccess::LoadSceneAgain);
    // Says at once that the press was taken, where the button was: the next check runs 3 s later.
    RetryView& checking = noInternet.AddComponent<RetryView>();
    checking.Retry = &retryButton;
    checking.Status = &TextBox(noInternet, "Checking", 0, -85, 420, 40, "", 22, 0xFFE9B0FFu);
    checking.Status->Object().SetActive(false);
    retry.SetActive(false);
    gate.Button = &retry;

    GameObject& ipObj = engine.CreateObject("InitIP");
    InitIP& ip = ipObj.AddComponent<InitIP>();
    ip.DataCountry.assign(std::begin(kCountries), std::end(kCountries));

    // The version labels and the update panel go with the configuration: they outlive the start scene, so
    // they sit in the thin row between the game's reward buttons and the banner. The labels are drawn just
    // over the game, under every panel; the update panel over everything but the gate.
    GameObject& configObj = OverlayRoot(engine, "AppRemoteConfig", 15);
    Box(configObj, "Anchor", 0, 0, 0, 0);
    GameObject& badge = Box(configObj, "VersionBadge", kCanvasWidth / 2, 70, 220, 22);
    badge.AddComponent<Canvas>().sortingOrder = kInfoSortingOrder;
    badge.SetActive(false);
    AppRemoteConfig& config = configObj.AddComponent<AppRemoteConfig>();
    config.CurrentVersion = &AddLabel(Box(badge, "CurrentVersion", 0, 0, 220, 22), "", 13, 0xB0B8C8FFu);
    GameObject& menuVersion = Box(configObj, "CurrentVersionMenu", 70, 70, 130, 22);
    menuVersion.AddComponent<Canvas>().sortingOrder = kInfoSortingOrder;
    config.CurrentVersionMenu = &AddLabel(menuVersion, "", 13, 0xB0B8C8FFu);
    GameObject& updateButton =
        Popup(configObj, "UpdatePanel", shown::kUpdateTitle, shown::kUpdateText, shown::kUpdate);
    GameObject& update = *updateButton.Parent();
    BindPress(updateButton.AddComponent<Button>(), config, &AppRemoteConfig::OpenUrlGooglePlay);
    update.SetActive(false);
    config.UpdatePanel = &update;

    GameObject& firebaseObj = OverlayRoot(engine, "InitFirebase", kInfoSortingOrder);
    InitFirebase& firebase = firebaseObj.AddComponent<InitFirebase>();
    firebase.UserID =
        &AddLabel(Box(firebaseObj, "UserID", kCanvasWidth - 80, 70, 150, 22), "", 13, 0xB0B8C8FFu);

    engine.CreateObject("ServicesLogin").AddComponent<ServicesLogin>();
}

}  // namespace gorlanth
