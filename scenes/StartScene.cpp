#include "scenes/StartScene.h"

#include "content/Art.h"
#include "platform/anim/Animator.h"
#include "platform/online/OnlineServices.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "scenes/Binding.h"
#include "scenes/SceneKit.h"
#include "services/AppRemoteConfig.h"
#include "services/InitFirebase.h"
#include "services/InitIP.h"
#include "services/InternetAccess.h"
#include "services/SceneTransition.h"
#include "services/ServicesLogin.h"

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

/// A root object with a screen-space canvas of its own, drawn above the scenes at `order`.
GameObject& OverlayRoot(Engine& engine, const char* name, int order) {
    GameObject& root = engine.CreateObject(name);
    root.AddComponent<Canvas>().sortingOrder = order;
    root.Transform().size = {kCanvasWidth, kCanvasHeight};
    return root;
}

}  // namespace

void BuildStartScene(Engine& engine) {
    const OnlineServices* online = engine.Online();
    const Settings* settings = online ? online->settings : nullptr;

    // The gate, its fade and its popups on one root: the periodic probe shows them in every scene.
    GameObject& gateObj = OverlayRoot(engine, "InternetAccess", 20);
    InternetAccess& gate = gateObj.AddComponent<InternetAccess>();
    SceneTransition& fade = gateObj.AddComponent<SceneTransition>();
    fade.scene = "Main";
    fade.duration = 1.0f;
    if (settings) gate.uris = settings->probe_urls;
    gate.NormalMode = true;

    GameObject& loading = Box(gateObj, "PoppupLoading", 360, 640, kCanvasWidth, kCanvasHeight);
    AddImage(Box(loading, "Background", 360, 640, kCanvasWidth, kCanvasHeight),
             ArtSprite("background_main", 720, 1280), 0x202040FFu);
    GameObject& spinner = Box(loading, "Spinner", 360, 700, 160, 160);
    AddImage(spinner, ArtSprite("star_icon", 96, 96));
    spinner.AddComponent<Animator>().SetController(ArtAnimations("loading_spinner"));
    GameObject& dots = Box(loading, "Dots", 360, 560, 400, 60);
    AddLabel(dots, "Loading...", 40);
    dots.AddComponent<Animator>().SetController(ArtAnimations("loading_dots"));
    gate.PoppupLoading = &loading;

    GameObject& noInternet = Box(gateObj, "PopupNoInternet", 360, 640, 600, 420);
    AddImage(noInternet, nullptr, 0x000000D0u);
    TextBox(noInternet, "Title", 300, 320, 560, 80, "No internet connection", 40);
    TextBox(noInternet, "Hint", 300, 220, 560, 100, "Check your connection and try again.", 28);
    noInternet.SetActive(false);
    gate.PopupNoInternet = &noInternet;

    GameObject& retry = Box(noInternet, "Button", 300, 90, 280, 90);
    AddImage(retry, nullptr, 0x3A7BD5FFu);
    TextBox(retry, "Label", 140, 45, 280, 90, "Retry", 36);
    BindPress(retry.AddComponent<Button>(), gate, "LoadSceneAgain");
    retry.SetActive(false);
    gate.Button = &retry;

    GameObject& ipObj = engine.CreateObject("InitIP");
    InitIP& ip = ipObj.AddComponent<InitIP>();
    ip.DataCountry.assign(std::begin(kCountries), std::end(kCountries));

    // The version labels and the update panel go with the configuration: they outlive the start scene.
    GameObject& configObj = OverlayRoot(engine, "AppRemoteConfig", 15);
    Box(configObj, "Anchor", 0, 0, 0, 0);
    GameObject& badge = Box(configObj, "VersionBadge", 600, 40, 220, 40);
    badge.SetActive(false);
    AppRemoteConfig& config = configObj.AddComponent<AppRemoteConfig>();
    config.CurrentVersion = &AddLabel(Box(badge, "CurrentVersion", 110, 20, 220, 40), "", 20);
    config.CurrentVersionMenu = &AddLabel(Box(configObj, "CurrentVersionMenu", 120, 40, 220, 40), "", 20);
    GameObject& update = Box(configObj, "UpdatePanel", 360, 640, 600, 360);
    AddImage(update, nullptr, 0x000000E0u);
    TextBox(update, "Title", 300, 260, 560, 80, "A new version is out", 40);
    GameObject& updateButton = Box(update, "UpdateButton", 300, 90, 280, 90);
    AddImage(updateButton, nullptr, 0x3AD57BFFu);
    TextBox(updateButton, "Label", 140, 45, 280, 90, "Update", 36);
    BindPress(updateButton.AddComponent<Button>(), config, "OpenUrlGooglePlay");
    update.SetActive(false);
    config.UpdatePanel = &update;

    GameObject& firebaseObj = OverlayRoot(engine, "InitFirebase", 15);
    InitFirebase& firebase = firebaseObj.AddComponent<InitFirebase>();
    firebase.UserID = &AddLabel(Box(firebaseObj, "UserID", 600, 80, 220, 40), "", 20);

    engine.CreateObject("ServicesLogin").AddComponent<ServicesLogin>();
}

}  // namespace gorlanth
