/*
 * Fills the top bar with its controls and ties their presses to the components that act on them:
 * the music button to a `Setting` it adds to the game object, the language buttons to the
 * `LocalizationSystem` passed in. Positions count from the bar's centre.
 */
#include "scenes/TopBar.h"

#include "content/Art.h"
#include "core/Setting.h"
#include "localization/LocalizationSystem.h"
#include "platform/audio/AudioSource.h"
#include "platform/ui/Binding.h"
#include "platform/ui/Button.h"
#include "scenes/SceneKit.h"

namespace gorlanth {

using namespace scenekit;

void BuildMusicAndTitle(GameObject& topBar, GameObject& game, AudioSource& music) {
    GameObject& musicButton = Box(topBar, "MusicButton", -kCanvasWidth / 2 + 42, 0, 46, 46);
    Setting& setting = game.AddComponent<Setting>();
    setting.Audio = &music;
    // `Setting` gets the button's image together with both sprites; the image itself starts on the
    // "on" one.
    setting.Music = &AddImage(musicButton, ArtSprite("music_on", 46, 46));
    setting.MusicOn = ArtSprite("music_on", 46, 46);
    setting.MusicOff = ArtSprite("music_off", 46, 46);
    BindPress(musicButton.AddComponent<Button>(), setting, &Setting::Btn_Music);
    Caption(topBar, "MusicCaption", -kCanvasWidth / 2 + 100, 0, 66, 20, "Main.Music", 13, 0xD8D0FFFFu)
        .alignment = 0;
    Label& title = Caption(topBar, "Title", -20, 0, 170, 40, "Main.Title", 28, 0xFFE27AFFu);
    title.bold = true;
}

void BuildLanguageButtons(GameObject& topBar, LocalizationSystem& localization) {
    struct LanguageButton {
        const char* object;
        const char* language;
        const char* key;
        float x;
    };
    // Buttons 78 wide centred on 140 and 222 leave a gap of 4. The language names are string
    // literals, so the pointer given to the binding stays valid after this loop.
    for (const LanguageButton& l : {LanguageButton{"LangEnglish", "English", "Main.Lang_English", 140},
                                    LanguageButton{"LangRussian", "Russian", "Main.Lang_Russian", 222}}) {
        GameObject& b = Box(topBar, l.object, l.x, 0, 78, 40);
        AddImage(b, ArtSprite("button_lang", 64, 64));
        BindPress(b.AddComponent<Button>(), localization, &LocalizationSystem::SetNewLang, l.language);
        Caption(b, "Caption", 0, 0, 70, 32, l.key, 14).bold = true;
    }
}

}  // namespace gorlanth
