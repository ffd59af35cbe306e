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
#include "scenes/MonsterView.h"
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
constexpr float kMonsterSize = 260;
// The sign columns beside the monster.
constexpr float kSignX = 72;
constexpr float kSignWidth = 128;
constexpr float kSignHeight = 54;
// Inside a sign: the caption across the top, the icon and the value under it.
constexpr float kCaptionY = 15;
constexpr float kIconX = -kSignWidth / 2 + 24;
constexpr float kValueX = 18;
constexpr float kValueY = -8;

std::vector<EnemyData> MakeRoster() {
    std::vector<EnemyData> roster;
    for (const auto& r : kRoster) {
        EnemyData d;
        d.Icon = CreatureSprite(r.name, r.armor, kMonsterSize);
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
    // Laid out on a 720 x 1280 grid and scaled to the canvas.
    const auto S = [](float v) { return v * kCanvasWidth / 720.f; };
    const auto F = [&S](int size) { return static_cast<int>(S(static_cast<float>(size)) + 0.5f); };
    // The opener sits in the right column, under the auto-clicker and the free-coins offer.
    GameObject& toggle = Box(canvasObj, "ChristmasButton", kCanvasWidth - kSignX, 476, 120, 44);
    AddImage(toggle, ArtSprite("button", 120, 44), 0xC8323CFFu);
    Caption(toggle, "Caption", 0, 0, 112, 38, "Main.Christmas", 18);

    GameObject& panelRoot = engine.CreateObject("Christmas");
    panelRoot.AddComponent<Canvas>().sortingOrder = 5;
    panelRoot.Transform().pivot = {0, 0};
    panelRoot.Transform().size = {kCanvasWidth, kCanvasHeight};
    GameObject& panel = Box(panelRoot, "UICristmas", S(360), S(640), S(600), S(760));
    AddImage(panel, ArtSprite("panel", 600, 760));
    CristmasEvent& event = panelRoot.AddComponent<CristmasEvent>();
    event.TimeServer = clock;
    event.UICristmas = &panel;
    Caption(panel, "Title", S(0), S(330), S(560), S(60), "Main.Christmas", F(40), 0xFFE27AFFu);
    event.tMoney = &TextBox(panel, "Money", S(0), S(260), S(560), S(60), "0", F(44), 0xFFFFFFFFu);

    GameObject& tree = Box(panel, "Tree", S(0), S(80), S(240), S(260));
    AddImage(tree, ArtSprite("christmas_tree", 240, 260));
    BindPress(tree.AddComponent<Button>(), event, "ClickTree");
    Caption(panel, "TreeHint", S(0), S(-70), S(560), S(36), "Main.ChristmasTree", F(24), 0xB8E0C8FFu);

    GameObject& claim = Box(panel, "Item1", S(-140), S(-160), S(250), S(80));
    AddImage(claim, ArtSprite("button", 250, 80));
    Button& claimButton = claim.AddComponent<Button>();
    claimButton.interactable = false;
    BindPress(claimButton, event, "GiveFirstReward");
    // The claim button's own text: "Claim!" when it is open, else the time left.
    event.tTime = &TextBox(claim, "Time", S(0), S(0), S(240), S(60), "", F(28), 0xFFFFFFFFu);
    event.Item1 = &claim;
    Caption(panel, "NextCaption", S(-140), S(-225), S(250), S(30), "Main.ChristmasNext", F(18), 0xB8E0C8FFu);
    event.tCurrentReward =
        &TextBox(panel, "NextReward", S(-140), S(-255), S(250), S(36), "", F(26), 0xFFE27AFFu);

    GameObject& video = Box(panel, "Item2", S(140), S(-160), S(250), S(80));
    AddImage(video, ArtSprite("button_reward", 250, 80));
    BindPress(video.AddComponent<Button>(), adShow, "Show_Reward_Btns", {"Christmas"});
    Caption(video, "Caption", S(0), S(0), S(240), S(70), "Main.ChristmasVideo", F(24));
    event.Item2 = &video;

    GameObject& close = Box(panel, "Close", S(0), S(-330), S(240), S(64));
    AddImage(close, ArtSprite("button", 240, 64));
    BindPress(close.AddComponent<Button>(), event, "UIActive");
    Caption(close, "Caption", S(0), S(0), S(230), S(56), "Main.ChristmasClose", F(24));
    panel.SetActive(false);
    BindPress(toggle.AddComponent<Button>(), event, "UIActive");
}

/// A rounded panel behind a group of things.
Image& Panel(GameObject& o, const char* sprite = "panel_soft") {
    return AddImage(o, ArtSprite(sprite, 64, 64));
}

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

void BuildMainScene(Engine& engine) {
    AddGameClips();
    GameObject& canvasObj = engine.CreateObject("Canvas");
    canvasObj.AddComponent<Canvas>().sortingOrder = 0;
    canvasObj.Transform().pivot = {0, 0};
    canvasObj.Transform().size = {kCanvasWidth, kCanvasHeight};
    AddImage(Box(canvasObj, "Background", kCanvasWidth / 2, kCanvasHeight / 2, kCanvasWidth, kCanvasHeight),
             ArtSprite("background_main", kScreenWidth, kScreenHeight));

    // Stars drift down the sky behind everything else.
    GameObject& starPanel = Box(canvasObj, "StarPanel", kCanvasWidth / 2, 640, 500, 300);

    // Templates copied at run time; the root stays hidden so the originals never show.
    GameObject& templates = engine.CreateObject("Templates");
    templates.SetActive(false);
    GameObject& coinFly = templates.AddChild("CoinFly");
    coinFly.Transform().size = {60, 60};
    GameObject& coinBody = coinFly.AddChild("Body");
    coinBody.AddComponent<Animation>().clips = {"CoinFly"};
    AddImage(Box(coinBody, "Icon", 0, 0, 36, 36), ArtSprite("coin", 36, 36));
    Label& coinAmount = TextBox(coinBody, "Amount", 0, 30, 100, 30, "", 24, 0xFFE27AFFu);
    coinAmount.bold = true;
    GameObject& starTemplate = templates.AddChild("Star");
    starTemplate.Transform().size = {28, 28};
    AddImage(starTemplate, ArtSprite("star_0", 28, 28));
    Animation& starFall = starTemplate.AddComponent<Animation>();
    starFall.clips = {"StarFall"};
    starFall.playAutomatically = true;

    // Top bar: the music switch, the title, the two language buttons.
    GameObject& topBar = Box(canvasObj, "TopBar", kCanvasWidth / 2, 922, kCanvasWidth - 16, 64);
    Panel(topBar);

    // The game core; UserData first: its first-start values must be in place before the rest reads them.
    GameObject& game = engine.CreateObject("GameData");
    UserData& userData = game.AddComponent<UserData>();

    // The Stars balance under the top bar, the cash-out entry beside it.
    GameObject& balance = Box(canvasObj, "Balance", 200, 836, 360, 76);
    Panel(balance);
    AddImage(Box(balance, "StarIcon", -140, 0, 52, 52), ArtSprite("star_icon", 52, 52));
    userData.TCoin = &TextBox(balance, "TCoin", 24, 8, 270, 44, "0", 38, 0xFFE27AFFu);
    userData.TCoin->bold = true;
    Caption(balance, "StarsCaption", 24, -24, 270, 18, "Main.Stars", 14, 0xD8D0FFFFu);

    GameObject& enemyObj = Box(canvasObj, "Enemy", kCanvasWidth / 2, 480, kMonsterSize, kMonsterSize);
    EnemyAI& enemyAI = enemyObj.AddComponent<EnemyAI>();
    enemyAI.Enemy = MakeRoster();
    Animation& spawnAnimation = enemyObj.AddComponent<Animation>();
    spawnAnimation.clips = {"Spawn"};
    GameObject& shadow = Box(enemyObj, "Shadow", 0, -kMonsterSize / 2 + 6, 210, 40);
    AddImage(shadow, ArtSprite("monster_shadow", 210, 40));
    Animator& shadowAnimator = shadow.AddComponent<Animator>();
    shadowAnimator.layer = "Shadow";
    GameObject& body = Box(enemyObj, "Body", 0, 0, kMonsterSize, kMonsterSize);
    Image& picture = AddImage(body, enemyAI.Enemy.front().Icon);
    Animator& bodyAnimator = body.AddComponent<Animator>();
    Animation& hitAnimation = body.AddComponent<Animation>();
    hitAnimation.clips = {"Hit"};
    Button& tapArea = body.AddComponent<Button>();
    // Taps count as the finger lands, wherever it lands on the monster: fast tapping as on a phone.
    tapArea.pressOnDown = true;

    // Health: the caption, the bar with the heart at its left end and the numbers on it.
    GameObject& healthRow = Box(canvasObj, "Health", kCanvasWidth / 2, 748, 320, 48);
    Caption(healthRow, "Caption", 0, 22, 240, 16, "Main.Health", 13, 0xD8D0FFFFu);
    GameObject& bar = Box(healthRow, "Bar", 14, -4, 270, 26);
    AddImage(bar, ArtSprite("bar_back", 64, 64));
    Image& fill = AddImage(Box(bar, "Fill", 0, 0, 266, 22), ArtSprite("bar_fill", 64, 64));
    Image& heart = AddImage(Box(healthRow, "Heart", -140, -4, 40, 40), ArtSprite("heart", 40, 40));
    Label& healthLabel = TextBox(bar, "CurrentHealth", 0, 0, 250, 24, "", 18);
    healthLabel.bold = true;

    // Kill bonus signs, side by side under the bar.
    GameObject& killBonus = Box(canvasObj, "PanelKillBonus", 170, 700, 200, 34);
    Panel(killBonus);
    Label& killBonusCaption = AddLabel(killBonus, "", 17, 0xFFE27AFFu);
    GameObject& doubleBonus = Box(canvasObj, "PanelDouble", 370, 700, 200, 34);
    Panel(doubleBonus);
    Label& doubleCaption = AddLabel(doubleBonus, "", 17, 0xB0FF80FFu);
    doubleBonus.SetActive(false);

    GameObject& spawnCoin = Box(canvasObj, "SpawnCoin", kCanvasWidth / 2 - 15, 520, 10, 10);

    // Right column: the auto-clicker sign; the free-coins offer under it when it shows.
    GameObject& clickerSign = Box(canvasObj, "Clicker", kCanvasWidth - kSignX, 640, kSignWidth, kSignHeight);
    Panel(clickerSign);
    AddImage(Box(clickerSign, "Icon", kIconX, kValueY, 32, 32), ArtSprite("icon_clicker", 32, 32));
    Caption(clickerSign, "Caption", 0, kCaptionY, kSignWidth - 10, 16, "Main.AutoClicker", 12, 0xD8D0FFFFu);
    TextBox(clickerSign, "Rate", kValueX, kValueY, 80, 26, "", 20).bold = true;
    clickerSign.SetActive(false);
    Button& clickerButton = clickerSign.AddComponent<Button>();

    GameObject& audioObj = engine.CreateObject("Audio");
    AudioSource& clickAudio = audioObj.AddComponent<AudioSource>();
    AudioSource& effects = audioObj.AddComponent<AudioSource>();
    effects.SetVolume(0.6f);
    GameObject& musicObj = engine.CreateObject("Music");
    AudioSource& music = musicObj.AddComponent<AudioSource>();
    music.clip = ArtClip("music_main");
    music.loop = true;
    music.playOnAwake = true;
    music.SetVolume(0.35f);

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
    enemy.ArmorCrack = ArtSprite("armor_crack", 40, 40);

    // Boosts on the left column.
    Buff& buff = game.AddComponent<Buff>();
    buff.UserData = &userData;
    buff.Buff_x3 = &BoostSign(canvasObj, "Buff_x3", 640, buff.tBuff_x3);
    buff.Buff_MoreClick = &BoostSign(canvasObj, "Buff_MoreClick", 576, buff.tBuff_MoreClick);
    GameObject& pointSign = Box(canvasObj, "Buff_Point", kSignX, 512, kSignWidth, kSignHeight);
    Panel(pointSign);
    AddImage(Box(pointSign, "Icon", kIconX, kValueY, 32, 32), ArtSprite("icon_Buff_Point", 32, 32));
    buff.tBuff_Point = &TextBox(pointSign, "Level", kValueX, kValueY, 80, 26, "", 18);
    buff.tBuff_Point->bold = true;
    // Child 2: the income rising above the sign.
    GameObject& income = Box(pointSign, "Income", 22, 38, 80, 24);
    Animation& incomeAnimation = income.AddComponent<Animation>();
    incomeAnimation.clips = {"Income"};
    buff.tBuff_PointCoinFly = &AddLabel(income, "", 18, 0xFFE27AFFu);
    buff.tBuff_PointCoinFly->bold = true;
    Caption(pointSign, "Caption", 0, kCaptionY, kSignWidth - 10, 16, "Main.Boost_Point", 12, 0xD8D0FFFFu);
    pointSign.SetActive(false);
    buff.Buff_Point = &pointSign;
    // Tapping the level sign pauses or resumes the point income.
    BindPress(pointSign.AddComponent<Button>(), buff, "ActiveBuff_x3");
    GameObject& freeCoins = Box(canvasObj, "Buff_FreeCoins", kCanvasWidth - kSignX, 560, kSignWidth, 78);
    AddImage(freeCoins, ArtSprite("free_coins", 64, 64));
    freeCoins.AddComponent<Animation>().clips = {"FreeCoinsPop"};
    Button& freeCoinsButton = freeCoins.AddComponent<Button>();
    Caption(freeCoins, "Caption", 0, 16, 120, 30, "Main.FreeCoins", 15, 0xFFFFFFFFu).bold = true;
    buff.tBuff_FreeCoins = &TextBox(freeCoins, "Amount", 0, -16, 120, 28, "", 20, 0x5A1A00FFu);
    buff.tBuff_FreeCoins->bold = true;
    buff.tBuff_FreeCoins->shadow = 0;
    freeCoins.SetActive(false);
    buff.Buff_FreeCoins = &freeCoins;

    Caption(canvasObj, "TapHint", kCanvasWidth / 2, 300, 440, 28, "Main.TapHint", 18, 0xFFFFFFDDu);

    // Reward buttons along the bottom; the rewarded videos behind them come with the ad service. Below
    // them the banner's strip stays free, above them the room for the Christmas row.
    GameObject& rewards = Box(canvasObj, "RewardButtons", kCanvasWidth / 2, 150, kCanvasWidth - 20, 96);
    const char* rewardNames[] = {"Reward_x3", "Reward_Point", "Reward_MoreClick"};
    const char* rewardIcons[] = {"icon_Buff_x3", "icon_Buff_Point", "icon_Buff_MoreClick"};
    std::vector<Label*> rewardCaptions;
    std::vector<Button*> rewardButtons;
    for (int i = 0; i < 3; ++i) {
        GameObject& b = Box(rewards, rewardNames[i], -174.f + 174.f * static_cast<float>(i), 0, 164, 92);
        AddImage(b, ArtSprite("button_reward", 64, 64));
        rewardButtons.push_back(&b.AddComponent<Button>());
        rewardButtons.back()->interactable = false;
        AddImage(Box(b, "Icon", 0, 24, 34, 34), ArtSprite(rewardIcons[i], 34, 34));
        rewardCaptions.push_back(&TextBox(b, "Caption", 0, -14, 150, 46, "", 16));
        rewardCaptions.back()->bold = true;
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

    // The cash-out entry beside the balance, and its panel.
    GameObject& gems = Box(canvasObj, "GemsButton", 454, 836, 136, 64);
    AddImage(gems, ArtSprite("button_gems", 64, 64));
    const CashoutPanel cashout = BuildCashoutPanel(engine);
    BindPress(gems.AddComponent<Button>(), *cashout.uiGem, "Btn_OpenUIGem");
    Label& gemsCaption = TextBox(gems, "Caption", 0, 0, 124, 52, "", 20);
    gemsCaption.bold = true;

    // Notification panel, drawn over the rest.
    GameObject& notifyObj = engine.CreateObject("Notification");
    Canvas& overlay = notifyObj.AddComponent<Canvas>();
    overlay.sortingOrder = 10;
    notifyObj.Transform().pivot = {0, 0};
    notifyObj.Transform().size = {kCanvasWidth, kCanvasHeight};
    GameObject& pane = Box(notifyObj, "PaneNotification", kCanvasWidth / 2, 500, 440, 300);
    // The panel stops taps: the monster under it is not hit through it.
    AddImage(pane, ArtSprite("panel", 64, 64)).raycastTarget = true;
    Animation& paneAnimation = pane.AddComponent<Animation>();
    paneAnimation.clips = {"InfoPanel", "InfoPanelBack"};
    SysNotification& notification = notifyObj.AddComponent<SysNotification>();
    notification.PaneNotification = &pane;
    notification.tTitle = &TextBox(pane, "Title", 0, 104, 400, 40, "", 26, 0xFFE27AFFu);
    notification.tTitle->bold = true;
    notification.tMain = &TextBox(pane, "Message", 0, 14, 400, 120, "", 19);
    notification.AnimationPanel = &paneAnimation;
    GameObject& closeNotify = Box(pane, "Close", 0, -100, 180, 54);
    AddImage(closeNotify, ArtSprite("button", 64, 64));
    BindPress(closeNotify.AddComponent<Button>(), notification, "DisableUI");
    Label& closeCaption = TextBox(closeNotify, "Caption", 0, 0, 168, 44, "", 20);
    closeCaption.bold = true;
    pane.SetActive(false);

    // Music switch at the left of the top bar.
    GameObject& musicButton = Box(topBar, "MusicButton", -kCanvasWidth / 2 + 42, 0, 46, 46);
    Setting& setting = game.AddComponent<Setting>();
    setting.Audio = &music;
    setting.Music = &AddImage(musicButton, ArtSprite("music_on", 46, 46));
    setting.MusicOn = ArtSprite("music_on", 46, 46);
    setting.MusicOff = ArtSprite("music_off", 46, 46);
    BindPress(musicButton.AddComponent<Button>(), setting, "Btn_Music");
    Caption(topBar, "MusicCaption", -kCanvasWidth / 2 + 100, 0, 66, 20, "Main.Music", 13, 0xD8D0FFFFu)
        .alignment = 0;
    Label& title = Caption(topBar, "Title", -20, 0, 170, 40, "Main.Title", 28, 0xFFE27AFFu);
    title.bold = true;

    UIStar& stars = starPanel.AddComponent<UIStar>();
    stars.ImgStars = {ArtSprite("star_0", 28, 28), ArtSprite("star_1", 28, 28), ArtSprite("star_2", 28, 28)};
    stars.imagesList = &starTemplate;
    stars.panel = &starPanel;

    GameObject& view = engine.CreateObject("MonsterView");
    MonsterView& monsterView = view.AddComponent<MonsterView>();
    monsterView.Enemy = &enemy;
    monsterView.Picture = &picture;
    monsterView.HealthFill = &fill;
    monsterView.SpawnAnimation = &spawnAnimation;
    monsterView.Sounds = &effects;
    monsterView.KillSound = ArtClip("kill");
    monsterView.CoinSound = ArtClip("coin");
    monsterView.IncomeAnimation = &incomeAnimation;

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
    for (const LanguageButton& l : {LanguageButton{"LangEnglish", "English", "Main.Lang_English", 140},
                                    LanguageButton{"LangRussian", "Russian", "Main.Lang_Russian", 222}}) {
        GameObject& b = Box(topBar, l.object, l.x, 0, 78, 40);
        AddImage(b, ArtSprite("button_lang", 64, 64));
        BindPress(b.AddComponent<Button>(), localization, "SetNewLang", {l.language});
        Caption(b, "Caption", 0, 0, 70, 32, l.key, 14).bold = true;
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
