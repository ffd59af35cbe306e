// SPDX-License-Identifier: MIT
#include "scenes/MainScene.h"

#include <string>
#include <vector>

#include "ads/ADInitialize.h"
#include "ads/ADShow.h"
#include "content/Art.h"
#include "core/Buff.h"
#include "core/Enemy.h"
#include "core/EnemyAI.h"
#include "core/EngineClicker.h"
#include "core/FirstRunHint.h"
#include "core/SetFps.h"
#include "core/SoundSetting.h"
#include "core/UIStar.h"
#include "core/UserData.h"
#include "localization/LocalizationSystem.h"
#include "platform/anim/Animation.h"
#include "platform/audio/AudioSource.h"
#include "platform/online/OnlineFacilities.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Binding.h"
#include "platform/ui/Decoration.h"
#include "platform/ui/KeyRole.h"
#include "scenes/CashoutPanel.h"
#include "scenes/ChristmasPanel.h"
#include "scenes/MainLayout.h"
#include "scenes/MonsterPanel.h"
#include "scenes/MonsterView.h"
#include "scenes/NotificationPanel.h"
#include "scenes/RewardButtons.h"
#include "scenes/SceneKit.h"
#include "scenes/SignColumns.h"
#include "scenes/StatisticsPanel.h"
#include "scenes/TopBar.h"
#include "services/TimeServer.h"

namespace gorlanth {

using namespace scenekit;
using namespace mainlayout;

namespace {

constexpr int kClickSounds = 8;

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

/// The objects copied at run time: a flying coin with its amount, and a falling star.
struct Templates {
    GameObject* coinFly = nullptr;
    GameObject* star = nullptr;
};

/// The templates' root stays hidden, so the originals never show.
Templates BuildTemplates(Engine& engine) {
    GameObject& templates = engine.CreateObject("Templates");
    templates.SetActive(false);
    GameObject& coinFly = templates.AddChild("CoinFly");
    coinFly.Transform().size = {60, 60};
    coinFly.AddComponent<Decoration>();
    GameObject& coinBody = coinFly.AddChild("Body");
    coinBody.AddComponent<Animation>().clips = {"CoinFly"};
    AddImage(Box(coinBody, "Icon", 0, 0, 36, 36), ArtSprite("coin", 36, 36));
    Label& coinAmount = TextBox(coinBody, "Amount", 0, 30, 100, 30, "", 24, 0xFFE27AFFu);
    coinAmount.bold = true;
    GameObject& starTemplate = templates.AddChild("Star");
    starTemplate.Transform().size = {28, 28};
    starTemplate.AddComponent<Decoration>();
    AddImage(starTemplate, ArtSprite("star_0", 28, 28));
    Animation& starFall = starTemplate.AddComponent<Animation>();
    starFall.clips = {"StarFall"};
    starFall.playAutomatically = true;
    return {&coinFly, &starTemplate};
}

/// The Stars balance under the top bar, into `userData`'s label.
void BuildBalance(GameObject& canvasObj, UserData& userData) {
    GameObject& balance = Box(canvasObj, "Balance", 200, 836, 360, 76);
    Panel(balance);
    AddImage(Box(balance, "StarIcon", -140, 0, 52, 52), ArtSprite("star_icon", 52, 52));
    userData.TCoin = &TextBox(balance, "TCoin", 24, 8, 270, 44, "0", 38, 0xFFE27AFFu);
    userData.TCoin->bold = true;
    Caption(balance, "StarsCaption", 24, -24, 270, 18, "Main.Stars", 14, 0xD8D0FFFFu);
}

/// The first start's tour: a card between the monster and the reward buttons, over the tap hint, with an
/// arrow at what each pointer speaks of. Not a modal layer: only its two buttons take taps.
void BuildFirstRunHint(Engine& engine) {
    GameObject& root = OverlayRoot(engine, "FirstRunHint", 6);
    FirstRunHint& hint = root.AddComponent<FirstRunHint>();
    GameObject& card = Box(root, "Card", kCanvasWidth / 2, 290, 510, 96);
    // Over the layout for a few seconds, as the sparks are.
    card.AddComponent<Decoration>();
    AddImage(card, ArtSprite("panel", 64, 64));
    hint.Text = &TextBox(card, "Text", -70, 0, 350, 84, "", 17);
    GameObject& next = Box(card, "Next", 180, 20, 130, 40);
    AddImage(next, ArtSprite("button", 64, 64));
    BindPress(next.AddComponent<Button>(), hint, &FirstRunHint::Btn_Next);
    hint.NextCaption = &TextBox(next, "Caption", 0, 0, 120, 32, "", 17);
    hint.NextCaption->bold = true;
    GameObject& skip = Box(card, "Skip", 180, -24, 130, 36);
    BindPress(skip.AddComponent<Button>(), hint, &FirstRunHint::Btn_Skip);
    Caption(skip, "Caption", 0, 0, 120, 30, "Main.HintSkip", 15, 0xC8D0E0FFu);
    GameObject& arrow = Box(root, "Arrow", 0, 0, 32, 32);
    arrow.AddComponent<Decoration>();
    hint.ArrowLabel = &AddLabel(arrow, "", 28, 0xFFE27AFFu);
    hint.ArrowLabel->outline = 0x000000C0u;
    hint.Card = &card;
    hint.Arrow = &arrow;
    // The monster above the card, the auto-clicker's sign, the reward buttons below, the cash-out button.
    hint.Steps = {{"Main.HintTap", {270, 362}, true},
                  {"Main.HintClicker", {468, 575}, true},
                  {"Main.HintVideos", {270, 229}, false},
                  {"Main.HintCashout", {454, 785}, true}};
    card.SetActive(false);
    arrow.SetActive(false);
}

}  // namespace

// The panels are built in the order their objects and components must come: the canvas draws and hit-tests
// its children in the order they were added, and components are created in the order they were added.
void BuildMainScene(Engine& engine) {
    AddGameClips();
    GameObject& canvasObj = OverlayRoot(engine, "Canvas", 0);
    AddImage(Box(canvasObj, "Background", kCanvasWidth / 2, kCanvasHeight / 2, kCanvasWidth, kCanvasHeight),
             ArtSprite("background_main", kScreenWidth, kScreenHeight));

    // Stars drift down the sky behind everything else.
    GameObject& starPanel = Box(canvasObj, "StarPanel", kCanvasWidth / 2, 640, 500, 300);
    const Templates templates = BuildTemplates(engine);

    // Top bar: the music switch, the title, the two language buttons.
    GameObject& topBar = Box(canvasObj, "TopBar", kCanvasWidth / 2, 922, kCanvasWidth - 16, 64);
    Panel(topBar);

    // The game core; UserData first: its first-start values must be in place before the rest reads them.
    GameObject& game = engine.CreateObject("GameData");
    UserData& userData = game.AddComponent<UserData>();
    BuildBalance(canvasObj, userData);

    const MonsterPanel monster = BuildMonsterPanel(canvasObj);
    // Right column: the auto-clicker sign; the free-coins offer under it when it shows.
    GameObject& clickerSign = BuildClickerSign(canvasObj);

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

    Enemy& enemy = monster.object->AddComponent<Enemy>();
    EngineClicker& clicker = game.AddComponent<EngineClicker>();
    enemy.EnemyAI = monster.enemyAI;
    enemy.EngineClicker = &clicker;
    enemy.UserData = &userData;
    enemy.Animator = monster.bodyAnimator;
    enemy.AnimatorShadow = monster.shadowAnimator;
    enemy.CurrentHealth = monster.healthLabel;
    enemy.PanelDouble = monster.doubleBonus;
    enemy.PanelKillBonus = monster.killBonus;
    enemy.PanelHeart = monster.heart;
    enemy.ArmorCrack = ArtSprite("armor_crack", 40, 40);

    Buff& buff = game.AddComponent<Buff>();
    buff.UserData = &userData;
    const BoostSigns boosts = BuildBoostSigns(canvasObj, buff);

    Caption(canvasObj, "TapHint", kCanvasWidth / 2, 300, 440, 28, "Main.TapHint", 18, 0xFFFFFFDDu);

    // The rewarded videos behind the reward buttons come with the ad service.
    const RewardButtons rewards = BuildRewardButtons(canvasObj);
    buff.BtnBuff_Point = &rewards.row->Child(1);

    clicker.UserData = &userData;
    clicker.Buff = &buff;
    clicker.AEnemy = monster.hitAnimation;
    clicker._enemy = &enemy;
    clicker.PrefCoinFly = templates.coinFly;
    clicker.SpawnCoin = monster.spawnCoin;
    clicker.Audio = &clickAudio;
    clicker.Clicks = MakeClicks();
    clicker.Obj_Clicker = &clickerSign;
    // SaveClick first: the armour rule judges the monster that was tapped, not the one a killing tap
    // brings on.
    BindPress(*monster.tapArea, clicker, &EngineClicker::SaveClick);
    BindPress(*monster.tapArea, clicker, &EngineClicker::AttackEnemy);
    // Space and Enter tap it when no panel is open.
    monster.tapArea->Object().AddComponent<KeyRole>().role = KeyRole::Default;
    BindPress(*clickerSign.GetComponent<Button>(), clicker, &EngineClicker::ActiveClicker);

    // The cash-out entry beside the balance, and its panel.
    GameObject& gems = Box(canvasObj, "GemsButton", 454, 836, 136, 64);
    AddImage(gems, ArtSprite("button_gems", 64, 64));
    const CashoutPanel cashout = BuildCashoutPanel(engine);
    BindPress(gems.AddComponent<Button>(), *cashout.uiGem, &UIGem::Btn_OpenUIGem);
    Label& gemsCaption = TextBox(gems, "Caption", 0, 0, 124, 52, "", 20);
    gemsCaption.bold = true;

    // Notification panel, drawn over the rest.
    Label& closeCaption = BuildNotificationPanel(engine);

    const TopBarSwitches switches = BuildMusicAndTitle(topBar, game, music);
    switches.sound->Sources = {&clickAudio, &effects};
    Label& statsClose =
        BuildStatisticsPanel(engine, *switches.stats, static_cast<int>(monster.enemyAI->Enemy.size()));

    UIStar& stars = starPanel.AddComponent<UIStar>();
    stars.ImgStars = {ArtSprite("star_0", 28, 28), ArtSprite("star_1", 28, 28), ArtSprite("star_2", 28, 28)};
    stars.imagesList = templates.star;
    stars.panel = &starPanel;

    GameObject& view = engine.CreateObject("MonsterView");
    MonsterView& monsterView = view.AddComponent<MonsterView>();
    monsterView.Enemy = &enemy;
    monsterView.Picture = monster.picture;
    monsterView.HealthFill = monster.healthFill;
    monsterView.SpawnAnimation = monster.spawnAnimation;
    monsterView.Sounds = &effects;
    monsterView.KillSound = ArtClip("kill");
    monsterView.CoinSound = ArtClip("coin");
    monsterView.IncomeAnimation = boosts.income;

    GameObject& system = engine.CreateObject("System");
    system.AddComponent<Kelvarn::Core::SetFps>();
    // The advert components share one object; the reward buttons pass their reward names.
    GameObject& ads = engine.CreateObject("Ads");
    ADInitialize& adInit = ads.AddComponent<ADInitialize>();
    ADShow& adShow = ads.AddComponent<ADShow>();
    adInit.Buff_x3 = rewards.buttons[0];
    adInit.Buff_Point = rewards.buttons[1];
    adInit.Buff_MoreClick = rewards.buttons[2];
    adInit.Buff_Money = boosts.freeCoins;
    BindPress(*rewards.buttons[0], adShow, &ADShow::Show_Reward_Btns, "x3");
    BindPress(*rewards.buttons[1], adShow, &ADShow::Show_Reward_Btns, "AddPoint");
    BindPress(*rewards.buttons[2], adShow, &ADShow::Show_Reward_Btns, "AddMoreClick");
    BindPress(*boosts.freeCoins, adShow, &ADShow::Show_Reward_Btns, "FreeCoins");

    // Languages. Added after UserData, so the stored language it reads has its first-start neighbours.
    GameObject& localizationObj = engine.CreateObject("Localization");
    LocalizationSystem& localization = localizationObj.AddComponent<LocalizationSystem>();
    const auto& closeCaptions = cashout.closeCaptions;
    localization.TMenu = {&gemsCaption,        rewards.captions[0],   rewards.captions[1],
                          rewards.captions[2], monster.doubleCaption, monster.killBonusCaption,
                          &closeCaption,       closeCaptions[0],      closeCaptions[1],
                          &statsClose};
    BuildLanguageButtons(topBar, localization);

    // The server clock. A game without online facilities (a unit test's) has none, rather than a poll
    // failing every second. It keeps itself across loads, so a game scene opened again finds it standing.
    if (const OnlineFacilities* online = engine.Online();
        online && online->settings && !engine.FindObjectOfType<TimeServer>()) {
        GameObject& timeObj = engine.CreateObject("TimeServer");
        timeObj.AddComponent<TimeServer>().serverUri = online->settings->time_service;
    }
    BuildChristmasPanel(engine, canvasObj, adShow, engine.FindObjectOfType<TimeServer>());
    BuildFirstRunHint(engine);
}

}  // namespace gorlanth
