#include "ads/ADShow.h"

#include "platform/analytics/Analytics.h"
#include "platform/engine/Engine.h"
#include "platform/log/DebugLog.h"

namespace gorlanth {

void ADShow::OnFirstRun() {
    DebugLog::Get().Info("ADInitialize Initialize");
    Schedule("Show_Interstitial", &ADShow::Show_Interstitial, 200.f, 400.f);
}

void ADShow::Show_Interstitial() {
    GetEngine().GetAnalytics().LogEvent("DataUser_AdsNotShow_Inter", 1);
    Cancel("Show_Interstitial");
}

}  // namespace gorlanth
