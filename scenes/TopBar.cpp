// SPDX-License-Identifier: MIT
#include "scenes/TopBar.h"

#include "content/Art.h"
#include "core/Setting.h"
#include "core/SoundSetting.h"
#include "localization/LocalizationSystem.h"
#include "platform/audio/AudioSource.h"
#include "platform/ui/Binding.h"
#include "platform/ui/Button.h"
#include "scenes/SceneKit.h"
#include "views/LanguageMarkView.h"

namespace gorlanth {

using namespace scenekit;

namespace {

// The switches at the left of the bar: an icon over a small caption each, side by side.
constexpr float kSwitchWidth = 56;
constexpr float kSwitchStep = 58;
constexpr float kFirstSwitchX = -kCanvasWidth / 2 + 8 + kSwitchWidth / 2 + 4;
constexpr float kIconSize = 36;

/// A switch of the bar: a button with an icon and a caption under it; returns the icon's image. The caption
/// may reach `extra` to the right, into the room before the title.
Image& BarSwitch(GameObject& topBar, const char* name, int index, const char* sprite, const char* key,
                 float extra = 0) {
    GameObject& b =
        Box(topBar, name, kFirstSwitchX + kSwitchStep * static_cast<float>(index), 0, kSwitchWidth, 60);
    b.AddComponent<Button>();
    Image& icon = AddImage(Box(b, "Icon", 0, 7, kIconSize, kIconSize), ArtSprite(sprite, 46, 46));
    Caption(b, "Caption", extra / 2, -21, kSwitchWidth + extra, 15, key, 11, 0xD8D0FFFFu);
    return icon;
}

}  // namespace

TopBarSwitches BuildMusicAndTitle(GameObject& topBar, GameObject& game, AudioSource& music) {
    Setting& setting = game.AddComponent<Setting>();
    setting.Audio = &music;
    setting.Music = &BarSwitch(topBar, "MusicButton", 0, "music_on", "Main.Music");
    setting.MusicOn = ArtSprite("music_on", 46, 46);
    setting.MusicOff = ArtSprite("music_off", 46, 46);
    BindPress(*topBar.Find("MusicButton")->GetComponent<Button>(), setting, &Setting::Btn_Music);

    SoundSetting& sound = game.AddComponent<SoundSetting>();
    sound.Icon = &BarSwitch(topBar, "SoundButton", 1, "sound_on", "Main.Sounds");
    sound.SoundOn = ArtSprite("sound_on", 46, 46);
    sound.SoundOff = ArtSprite("sound_off", 46, 46);
    BindPress(*topBar.Find("SoundButton")->GetComponent<Button>(), sound, &SoundSetting::Btn_Sound);

    // Its caption is the longest: it takes the room up to the title.
    BarSwitch(topBar, "StatsButton", 2, "stats_icon", "Main.Stats", 20);

    Label& title = Caption(topBar, "Title", 4, 0, 130, 40, "Main.Title", 28, 0xFFE27AFFu);
    title.bold = true;
    return {&sound, topBar.Find("StatsButton")->GetComponent<Button>()};
}

void BuildLanguageButtons(GameObject& topBar, LocalizationSystem& localization) {
    struct LanguageButton {
        const char* object;
        const char* language;
        const char* key;
        float x;
    };
    LanguageMarkView& marks = topBar.AddComponent<LanguageMarkView>();
    for (const LanguageButton& l : {LanguageButton{"LangEnglish", "English", "Main.Lang_English", 140},
                                    LanguageButton{"LangRussian", "Russian", "Main.Lang_Russian", 222}}) {
        GameObject& b = Box(topBar, l.object, l.x, 0, 78, 40);
        Image& image = AddImage(b, ArtSprite("button_lang", 64, 64));
        BindPress(b.AddComponent<Button>(), localization, &LocalizationSystem::SetNewLang, l.language);
        Caption(b, "Caption", 0, 2, 70, 30, l.key, 14).bold = true;
        // The language in use: its button lit, with a bar along its bottom edge.
        GameObject& mark = Box(b, "Current", 0, -15, 50, 4);
        AddImage(mark, nullptr, 0xFFE27AFFu);
        mark.SetActive(false);
        marks.Buttons.push_back({l.language, &image, &mark});
    }
}

}  // namespace gorlanth
