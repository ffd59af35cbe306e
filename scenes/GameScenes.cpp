// SPDX-License-Identifier: MIT
#include "scenes/GameScenes.h"

#include "ads/ADInitialize.h"
#include "ads/ADShow.h"
#include "cashout/PromoCode.h"
#include "cashout/UIGem.h"
#include "cashout/decoder/PayEnter.h"
#include "cashout/decoder/ReportList.h"
#include "core/Buff.h"
#include "core/Enemy.h"
#include "core/EnemyAI.h"
#include "core/EngineClicker.h"
#include "core/FirstRunHint.h"
#include "core/SetFps.h"
#include "core/Setting.h"
#include "core/SoundSetting.h"
#include "core/SysNotification.h"
#include "core/UIStar.h"
#include "core/UserData.h"
#include "events/CristmasEvent.h"
#include "localization/LocalizationSystem.h"
#include "localization/LocalizedOptions.h"
#include "localization/LocalizedText.h"
#include "platform/engine/Engine.h"
#include "scenes/DecoderScene.h"
#include "scenes/FeedbackViews.h"
#include "scenes/MainScene.h"
#include "scenes/StartScene.h"
#include "scenes/SwitchSign.h"
#include "services/AppRemoteConfig.h"
#include "services/InitFirebase.h"
#include "services/InitIP.h"
#include "services/InternetAccess.h"
#include "services/SceneTransition.h"
#include "services/ServicesLogin.h"
#include "services/TimeServer.h"
#include "services/Transition.h"

namespace gorlanth {

// Connects the game's component classes and scene builders to the engine by name. The classes are
// described first, so the descriptions exist before a scene is registered here. The builders are
// handed over as functions and do not run in this call. The literals "Start" and "Main" must stay
// equal to kFirstScene and kGameScene in the header, since those constants are not used here.
void RegisterGameScenes(Engine& engine) {
    RegisterGameClasses();
    engine.RegisterScene("Start", BuildStartScene);
    engine.RegisterScene("Main", [](Engine& e) {
        BuildMainScene(e);
        // Needs the objects BuildMainScene has just created: run before it, the search would find
        // none of them and the effects would be left out.
        BuildFeedbackViews(e);
    });
    engine.RegisterScene(kDecoderScene, BuildDecoderScene);
}

// StaticClass is called only for its side effect, so each result is cast to void. Because a class
// is described on first request, running this again adds nothing. A new component class that must
// be known by name from start-up needs its own line here.
void RegisterGameClasses() {
    // Each class describes itself once, when first asked.
    (void)UserData::StaticClass();
    (void)Enemy::StaticClass();
    (void)EnemyAI::StaticClass();
    (void)EngineClicker::StaticClass();
    (void)Buff::StaticClass();
    (void)SysNotification::StaticClass();
    (void)UIStar::StaticClass();
    (void)Setting::StaticClass();
    (void)SoundSetting::StaticClass();
    (void)FirstRunHint::StaticClass();
    (void)Kelvarn::Core::SetFps::StaticClass();
    (void)ADInitialize::StaticClass();
    (void)ADShow::StaticClass();
    (void)LocalizationSystem::StaticClass();
    (void)LocalizedText::StaticClass();
    (void)LocalizedOptions::StaticClass();
    (void)SwitchSign::StaticClass();
    (void)InternetAccess::StaticClass();
    (void)SceneTransition::StaticClass();
    (void)Transition::StaticClass();
    (void)AppRemoteConfig::StaticClass();
    (void)InitIP::StaticClass();
    (void)InitFirebase::StaticClass();
    (void)ServicesLogin::StaticClass();
    (void)TimeServer::StaticClass();
    (void)CristmasEvent::StaticClass();
    (void)PromoCode::StaticClass();
    (void)UIGem::StaticClass();
    (void)PayEnter::StaticClass();
    (void)ReportList::StaticClass();
}

}  // namespace gorlanth
