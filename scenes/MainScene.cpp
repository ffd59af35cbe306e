#include "scenes/MainScene.h"

#include "ads/ADInitialize.h"
#include "ads/ADShow.h"
#include "content/Art.h"
#include "core/Buff.h"
#include "core/Enemy.h"
#include "core/EngineClicker.h"
#include "core/SetFps.h"
#include "core/Setting.h"
#include "core/SysNotification.h"
#include "core/UIStar.h"
#include "core/UserData.h"
#include "events/CristmasEvent.h"
#include "localization/LocalizationSystem.h"
#include "localization/LocalizedText.h"
#include "platform/anim/Animation.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/online/OnlineServices.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Canvas.h"
#include "scenes/Binding.h"
#include "scenes/CashoutPanel.h"
#include "scenes/SceneKit.h"
#include "services/TimeServer.h"

namespace gorlanth {

using namespace scenekit;

namespace {

struct RosterEntry {
    const char* name;
    float health;
    bool armor;
    bool isDouble;
};

// Entry 0 is what a new profile meets first: its full health stays at or below the first-start 169.
constexpr RosterEntry kRoster[] = {
    {"slime", 150, false, false},     {"goblin", 220, false, false}, {"stone_golem", 400, true, false},
    {"cave_bat", 120, false, true},   {"orc", 300, false, false},    {"iron_knight", 500, true, false},
    {"dragonling", 350, false, true}, {"mimic", 260, true, true},
};

constexpr int kClickSounds = 8;

std::vector<EnemyData> MakeRoster() {
    std::vector<EnemyData> roster;
    for (const auto& r : kRoster) {
        EnemyData d;
        d.Icon = ArtSprite(std::string("monster_") + r.name, 360, 360);
        d.Avatar = ArtAnimations(std::string("monster_") + r.name);
        d.HealthMax = r.health;
        d.Health = r.health;
        d.Armor = r.armor;
        d.Double = r.isDouble;
        roster.push_back(d);
    }
    return roster;
}

std::vector<MusicData> MakeClicks() {
    std::vector<MusicData> clicks;
    for (int i = 0; i < kClickSounds; ++i) {
        MusicData m;
        m.Audio = ArtClip("click_" + std::to_string(i));
        // A little spread of pitch so a run of taps does not sound like one machine gun.
        m.Pitch = 0.9f + 0.03f * static_cast<float>(i);
        m.Volume = 0.5f;
        clicks.push_back(m);
    }
    return clicks;
}

/// A label whose text is the current language's caption of `key`.
Label& Caption(GameObject& parent, std::string name, float x, float y, float w, float h, std::string key,
               int fontSize, unsigned color = 0xFFFFFFFFu) {
    Label& label = TextBox(parent, std::move(name), x, y, w, h, "", fontSize, color);
    LocalizedText& text = label.Object().AddComponent<LocalizedText>();
    text.Target = &label;
    text.Key = std::move(key);
    return label;
}

/// The Christmas panel over the main scene with the button that opens it; it times its claim on `clock`
/// (none: no valid server time, so the claim stays shut).
void BuildChristmasPanel(Engine& engine, GameObject& canvasObj, ADShow& adShow, TimeServer* clock) {
    GameObject& toggle = Box(canvasObj, "ChristmasButton", 640, 1120, 140, 56);
    AddImage(toggle, ArtSprite("button", 140, 56), 0xC8323CFFu);
    Caption(toggle, "Caption", 0, 0, 130, 48, "Main.Christmas", 22);

    GameObject& panelRoot = engine.CreateObject("Christmas");
    panelRoot.AddComponent<Canvas>().sortingOrder = 5;
    panelRoot.Transform().pivot = {0, 0};
    panelRoot.Transform().size = {kCanvasWidth, kCanvasHeight};
    GameObject& panel = Box(panelRoot, "UICristmas", 360, 640, 600, 760);
    AddImage(panel, ArtSprite("panel", 600, 760), 0x1F3A2EFFu);
    CristmasEvent& event = panelRoot.AddComponent<CristmasEvent>();
    event.TimeServer = clock;
    event.UICristmas = &panel;
    Caption(panel, "Title", 0, 330, 560, 60, "Main.Christmas", 40, 0xFFE27AFFu);
    event.tMoney = &TextBox(panel, "Money", 0, 260, 560, 60, "0", 44, 0xFFFFFFFFu);

    GameObject& tree = Box(panel, "Tree", 0, 80, 240, 260);
    AddImage(tree, ArtSprite("christmas_tree", 240, 260));
    BindPress(tree.AddComponent<Button>(), event, "ClickTree");
    Caption(panel, "TreeHint", 0, -70, 560, 36, "Main.ChristmasTree", 24, 0xB8E0C8FFu);

    GameObject& claim = Box(panel, "Item1", -140, -160, 250, 80);
    AddImage(claim, ArtSprite("button", 250, 80));
    Button& claimButton = claim.AddComponent<Button>();
    claimButton.interactable = false;
    BindPress(claimButton, event, "GiveFirstReward");
    Caption(claim, "Caption", 0, 14, 240, 36, "Main.ChristmasClaim", 24);
    event.tTime = &TextBox(claim, "Time", 0, -18, 240, 36, "", 24, 0xFFE27AFFu);
    event.Item1 = &claim;
    Caption(panel, "NextCaption", -140, -225, 250, 30, "Main.ChristmasNext", 18, 0xB8E0C8FFu);
    event.tCurrentReward = &TextBox(panel, "NextReward", -140, -255, 250, 36, "", 26, 0xFFE27AFFu);

    GameObject& video = Box(panel, "Item2", 140, -160, 250, 80);
    AddImage(video, ArtSprite("button_reward", 250, 80));
    BindPress(video.AddComponent<Button>(), adShow, "Show_Reward_Btns", {"Christmas"});
    Caption(video, "Caption", 0, 0, 240, 70, "Main.ChristmasVideo", 24);
    event.Item2 = &video;

    GameObject& close = Box(panel, "Close", 0, -330, 240, 64);
    AddImage(close, ArtSprite("button", 240, 64));
    BindPress(close.AddComponent<Button>(), event, "UIActive");
    Caption(close, "Caption", 0, 0, 230, 56, "Main.ChristmasClose", 24);
    panel.SetActive(false);
    BindPress(toggle.AddComponent<Button>(), event, "UIActive");
}

/// A boost sign: an icon (child 0), a timer label (child 1) and its caption (child 2).
GameObject& BoostSign(GameObject& parent, const std::string& name, float y, Ref<Label>& timer) {
    GameObject& sign = Box(parent, name, 90, y, 150, 56);
    AddImage(Box(sign, "Icon", -50, 0, 48, 48), ArtSprite("icon_" + name, 48, 48));
    timer = &TextBox(sign, "Time", 25, -8, 100, 36, "", 26);
    Caption(sign, "Caption", 25, 20, 120, 20, "Main.Boost_" + name.substr(name.find('_') + 1), 16);
    sign.SetActive(false);
    return sign;
}

}  // namespace

void BuildMainScene(Engine& engine) {
    GameObject& canvasObj = engine.CreateObject("Canvas");
    canvasObj.AddComponent<Canvas>().sortingOrder = 0;
    canvasObj.Transform().pivot = {0, 0};
    canvasObj.Transform().size = {kCanvasWidth, kCanvasHeight};
    AddImage(Box(canvasObj, "Background", 360, 640, kCanvasWidth, kCanvasHeight),
             ArtSprite("background_main", 720, 1280));

    // Templates copied at run time; the root stays hidden so the originals never show.
    GameObject& templates = engine.CreateObject("Templates");
    templates.SetActive(false);
    GameObject& coinFly = templates.AddChild("CoinFly");
    coinFly.Transform().size = {80, 80};
    GameObject& coinBody = coinFly.AddChild("Body");
    coinBody.AddComponent<Animation>().clips = {"CoinFly"};
    AddImage(Box(coinBody, "Icon", 0, 0, 48, 48), ArtSprite("coin", 48, 48));
    TextBox(coinBody, "Amount", 0, 40, 120, 40, "", 30, 0xFFE27AFFu);
    GameObject& starTemplate = templates.AddChild("Star");
    starTemplate.Transform().size = {40, 40};
    AddImage(starTemplate, ArtSprite("star_0", 40, 40));

    // The game core; UserData first: its first-start values must be in place before the rest reads them.
    GameObject& game = engine.CreateObject("GameData");
    UserData& userData = game.AddComponent<UserData>();
    userData.TCoin = &TextBox(canvasObj, "TCoin", 380, 1230, 400, 64, "0", 48, 0xFFE27AFFu);
    AddImage(Box(canvasObj, "StarIcon", 170, 1230, 56, 56), ArtSprite("star_icon", 56, 56));
    Caption(canvasObj, "StarsCaption", 380, 1190, 300, 26, "Main.Stars", 20, 0xFFE27AFFu);

    GameObject& enemyObj = Box(canvasObj, "Enemy", 360, 700, 420, 420);
    EnemyAI& enemyAI = enemyObj.AddComponent<EnemyAI>();
    enemyAI.Enemy = MakeRoster();
    GameObject& shadow = Box(enemyObj, "Shadow", 0, -200, 300, 60);
    AddImage(shadow, ArtSprite("monster_shadow", 300, 60));
    Animator& shadowAnimator = shadow.AddComponent<Animator>();
    GameObject& body = Box(enemyObj, "Body", 0, 0, 400, 400);
    Animator& bodyAnimator = body.AddComponent<Animator>();
    Animation& hitAnimation = body.AddComponent<Animation>();
    hitAnimation.clips = {"Hit"};
    Button& tapArea = body.AddComponent<Button>();

    GameObject& healthRow = Box(canvasObj, "Health", 360, 1120, 300, 56);
    Image& heart = AddImage(Box(healthRow, "Heart", -90, 0, 48, 48), ArtSprite("heart", 48, 48));
    Label& healthLabel = TextBox(healthRow, "CurrentHealth", 30, 0, 200, 56, "", 34);
    Caption(healthRow, "Caption", 30, -34, 200, 22, "Main.Health", 18);

    GameObject& killBonus = Box(canvasObj, "PanelKillBonus", 360, 1050, 360, 44);
    Label& killBonusCaption = AddLabel(killBonus, "", 28, 0xFFE27AFFu);
    GameObject& doubleBonus = Box(canvasObj, "PanelDouble", 360, 1000, 360, 44);
    Label& doubleCaption = AddLabel(doubleBonus, "", 28, 0xFFB0FF80u);
    doubleBonus.SetActive(false);

    GameObject& spawnCoin = Box(canvasObj, "SpawnCoin", 360, 900, 10, 10);

    GameObject& clickerSign = Box(canvasObj, "Clicker", 110, 1120, 180, 64);
    AddImage(Box(clickerSign, "Icon", -60, 0, 48, 48), ArtSprite("icon_clicker", 48, 48));
    Caption(clickerSign, "Caption", 30, 18, 120, 28, "Main.AutoClicker", 20);
    TextBox(clickerSign, "Rate", 30, -12, 120, 32, "", 28);
    clickerSign.SetActive(false);
    Button& clickerButton = clickerSign.AddComponent<Button>();

    GameObject& audioObj = engine.CreateObject("Audio");
    AudioSource& clickAudio = audioObj.AddComponent<AudioSource>();
    GameObject& musicObj = engine.CreateObject("Music");
    AudioSource& music = musicObj.AddComponent<AudioSource>();
    music.clip = ArtClip("music_main");
    music.loop = true;

    Enemy& enemy = enemyObj.AddComponent<Enemy>();
    EngineClicker& clicker = game.AddComponent<EngineClicker>();
    enemy.EnemyAI = &enemyAI;
    enemy.EngineClicker = &clicker;
    enemy.UserData = &userData;
    enemy.Animator = &bodyAnimator;
    enemy.AnimatorShadow = &shadowAnimator;
    enemy.CurrentHealth = &healthLabel;
    enemy.PanelDouble = &doubleBonus;
    enemy.PanelKillBonus = &killBonus;
    enemy.PanelHeart = &heart;
    enemy.ArmorCrack = ArtSprite("armor_crack", 48, 48);

    // Boosts.
    Buff& buff = game.AddComponent<Buff>();
    buff.UserData = &userData;
    buff.Buff_x3 = &BoostSign(canvasObj, "Buff_x3", 1000, buff.tBuff_x3);
    buff.Buff_MoreClick = &BoostSign(canvasObj, "Buff_MoreClick", 940, buff.tBuff_MoreClick);
    GameObject& pointSign = Box(canvasObj, "Buff_Point", 90, 880, 150, 56);
    AddImage(Box(pointSign, "Icon", -50, 0, 48, 48), ArtSprite("icon_Buff_Point", 48, 48));
    buff.tBuff_Point = &TextBox(pointSign, "Level", 25, 0, 100, 48, "", 24);
    GameObject& income = Box(pointSign, "Income", 25, 40, 100, 36);
    income.AddComponent<Animation>().clips = {"Income"};
    buff.tBuff_PointCoinFly = &AddLabel(income, "", 24, 0xFFE27AFFu);
    Caption(pointSign, "Caption", 25, -26, 140, 20, "Main.Boost_Point", 16);
    pointSign.SetActive(false);
    buff.Buff_Point = &pointSign;
    // Tapping the level sign pauses or resumes the point income.
    BindPress(pointSign.AddComponent<Button>(), buff, "ActiveBuff_x3");
    GameObject& freeCoins = Box(canvasObj, "Buff_FreeCoins", 600, 880, 180, 90);
    AddImage(freeCoins, ArtSprite("free_coins", 180, 90));
    freeCoins.AddComponent<Animation>().clips = {"FreeCoinsPop"};
    Button& freeCoinsButton = freeCoins.AddComponent<Button>();
    buff.tBuff_FreeCoins = &TextBox(freeCoins, "Amount", 0, -30, 160, 36, "", 28, 0xFFE27AFFu);
    Caption(freeCoins, "Caption", 0, 20, 170, 30, "Main.FreeCoins", 24);
    freeCoins.SetActive(false);
    buff.Buff_FreeCoins = &freeCoins;

    // Reward buttons along the bottom; the rewarded videos behind them come with the ad service.
    GameObject& rewards = Box(canvasObj, "RewardButtons", 360, 200, 700, 120);
    const char* rewardNames[] = {"Reward_x3", "Reward_Point", "Reward_MoreClick"};
    std::vector<Label*> rewardCaptions;
    std::vector<Button*> rewardButtons;
    for (int i = 0; i < 3; ++i) {
        GameObject& b = Box(rewards, rewardNames[i], -230.f + 230.f * static_cast<float>(i), 0, 210, 110);
        AddImage(b, ArtSprite("button_reward", 210, 110));
        rewardButtons.push_back(&b.AddComponent<Button>());
        rewardButtons.back()->interactable = false;
        rewardCaptions.push_back(&TextBox(b, "Caption", 0, 0, 200, 100, "", 24));
    }
    buff.BtnBuff_Point = &rewards.Child(1);

    clicker.UserData = &userData;
    clicker.Buff = &buff;
    clicker.AEnemy = &hitAnimation;
    clicker._enemy = &enemy;
    clicker.PrefCoinFly = &coinFly;
    clicker.SpawnCoin = &spawnCoin;
    clicker.Audio = &clickAudio;
    clicker.Clicks = MakeClicks();
    clicker.Obj_Clicker = &clickerSign;
    // SaveClick first: the armour rule judges the monster that was tapped, not the one a killing tap
    // brings on.
    BindPress(tapArea, clicker, "SaveClick");
    BindPress(tapArea, clicker, "AttackEnemy");
    BindPress(clickerButton, clicker, "ActiveClicker");

    // The cash-out entry and its panel.
    GameObject& gems = Box(canvasObj, "GemsButton", 620, 1230, 180, 64);
    AddImage(gems, ArtSprite("button_gems", 180, 64));
    const CashoutPanel cashout = BuildCashoutPanel(engine);
    BindPress(gems.AddComponent<Button>(), *cashout.uiGem, "Btn_OpenUIGem");
    Label& gemsCaption = TextBox(gems, "Caption", 0, 0, 170, 56, "", 26);

    // Notification panel, drawn over the rest.
    GameObject& notifyObj = engine.CreateObject("Notification");
    Canvas& overlay = notifyObj.AddComponent<Canvas>();
    overlay.sortingOrder = 10;
    notifyObj.Transform().pivot = {0, 0};
    notifyObj.Transform().size = {kCanvasWidth, kCanvasHeight};
    GameObject& pane = Box(notifyObj, "PaneNotification", 360, 640, 620, 420);
    AddImage(pane, ArtSprite("panel", 620, 420));
    Animation& paneAnimation = pane.AddComponent<Animation>();
    paneAnimation.clips = {"InfoPanel", "InfoPanelBack"};
    SysNotification& notification = notifyObj.AddComponent<SysNotification>();
    notification.PaneNotification = &pane;
    notification.tTitle = &TextBox(pane, "Title", 0, 150, 560, 60, "", 38);
    notification.tMain = &TextBox(pane, "Message", 0, 20, 560, 180, "", 28);
    notification.AnimationPanel = &paneAnimation;
    GameObject& closeNotify = Box(pane, "Close", 0, -150, 240, 72);
    AddImage(closeNotify, ArtSprite("button", 240, 72));
    BindPress(closeNotify.AddComponent<Button>(), notification, "DisableUI");
    Label& closeCaption = TextBox(closeNotify, "Caption", 0, 0, 230, 64, "", 28);
    pane.SetActive(false);

    // Music switch.
    GameObject& musicButton = Box(canvasObj, "MusicButton", 60, 60, 80, 80);
    Setting& setting = game.AddComponent<Setting>();
    setting.Audio = &music;
    setting.Music = &AddImage(musicButton, ArtSprite("music_on", 80, 80));
    setting.MusicOn = ArtSprite("music_on", 80, 80);
    setting.MusicOff = ArtSprite("music_off", 80, 80);
    BindPress(musicButton.AddComponent<Button>(), setting, "Btn_Music");
    Caption(canvasObj, "MusicCaption", 160, 60, 120, 40, "Main.Music", 22);
    Caption(canvasObj, "Title", 330, 60, 200, 48, "Main.Title", 30, 0xFFE27AFFu);
    Caption(canvasObj, "TapHint", 360, 450, 600, 40, "Main.TapHint", 26);

    // Stars scattered behind the monster.
    GameObject& starPanel = Box(canvasObj, "StarPanel", 360, 700, 640, 520);
    starPanel.SetAsLastSibling();
    UIStar& stars = starPanel.AddComponent<UIStar>();
    stars.ImgStars = {ArtSprite("star_0", 40, 40), ArtSprite("star_1", 40, 40), ArtSprite("star_2", 40, 40)};
    stars.imagesList = &starTemplate;
    stars.panel = &starPanel;

    GameObject& system = engine.CreateObject("System");
    system.AddComponent<Kelvarn::Core::SetFps>();
    // The advert components share one object; the reward buttons pass their reward names.
    GameObject& ads = engine.CreateObject("Ads");
    ADInitialize& adInit = ads.AddComponent<ADInitialize>();
    ADShow& adShow = ads.AddComponent<ADShow>();
    adInit.Buff_x3 = rewardButtons[0];
    adInit.Buff_Point = rewardButtons[1];
    adInit.Buff_MoreClick = rewardButtons[2];
    adInit.Buff_Money = &freeCoinsButton;
    BindPress(*rewardButtons[0], adShow, "Show_Reward_Btns", {"x3"});
    BindPress(*rewardButtons[1], adShow, "Show_Reward_Btns", {"AddPoint"});
    BindPress(*rewardButtons[2], adShow, "Show_Reward_Btns", {"AddMoreClick"});
    BindPress(freeCoinsButton, adShow, "Show_Reward_Btns", {"FreeCoins"});

    // Languages. Added after UserData, so the stored language it reads has its first-start neighbours.
    GameObject& localizationObj = engine.CreateObject("Localization");
    LocalizationSystem& localization = localizationObj.AddComponent<LocalizationSystem>();
    const auto& closeCaptions = cashout.closeCaptions;
    localization.TMenu = {&gemsCaption,     rewardCaptions[0], rewardCaptions[1], rewardCaptions[2],
                          &doubleCaption,   &killBonusCaption, &closeCaption,     closeCaptions[0],
                          closeCaptions[1], closeCaptions[2]};
    struct LanguageButton {
        const char* object;
        const char* language;
        const char* key;
        float x;
    };
    for (const LanguageButton& l : {LanguageButton{"LangEnglish", "English", "Main.Lang_English", 530},
                                    LanguageButton{"LangRussian", "Russian", "Main.Lang_Russian", 650}}) {
        GameObject& b = Box(canvasObj, l.object, l.x, 60, 110, 56);
        AddImage(b, ArtSprite("button_lang", 110, 56));
        BindPress(b.AddComponent<Button>(), localization, "SetNewLang", {l.language});
        Caption(b, "Caption", 0, 0, 104, 50, l.key, 22);
    }

    // The server clock. A game without online facilities (a unit test's) has none, rather than a poll
    // failing every second. It keeps itself across loads, so a game scene opened again finds it standing.
    if (const OnlineServices* online = engine.Online();
        online && online->settings && !engine.FindObjectOfType<TimeServer>()) {
        GameObject& timeObj = engine.CreateObject("TimeServer");
        timeObj.AddComponent<TimeServer>().serverUri = online->settings->time_service;
    }
    BuildChristmasPanel(engine, canvasObj, adShow, engine.FindObjectOfType<TimeServer>());
}

}  // namespace gorlanth
