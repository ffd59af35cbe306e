#pragma once

#include "platform/engine/Registered.h"

namespace gorlanth {

/// The advert shower. The interstitial offer never shows an advert: it records that none was shown and
/// stops its timer.
class ADShow : public Registered<ADShow> {
  public:
    static constexpr const char* kClassName = "ADShow";
    static void Describe(ClassBuilder<ADShow>& c) { c.Op("Show_Interstitial", &ADShow::Show_Interstitial); }

    void OnFirstRun() override;
    /// Logs "DataUser_AdsNotShow_Inter" and cancels the pending scheduled offers.
    void Show_Interstitial();
};

}  // namespace gorlanth
