// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/engine/Registered.h"
#include "platform/ui/Image.h"

namespace gorlanth {

/// The sound-effects switch beside the music one: taps, kills and coins. Stored in the profile as
/// "StSound" ("False" while off); the music and its switch are not touched.
class SoundSetting : public Registered<SoundSetting> {
  public:
    static constexpr const char* kClassName = "SoundSetting";
    static void Describe(ClassBuilder<SoundSetting>& c);

    void OnFirstRun() override;
    /// Flips the effects on or off and stores the choice.
    void Btn_Sound();
    /// Whether the stored choice has the effects on.
    bool On() const;

    /// Every source that plays an effect.
    std::vector<Ref<AudioSource>> Sources;
    Ref<Image> Icon;
    SpriteRef SoundOn;
    SpriteRef SoundOff;

  private:
    void Show(bool on);
};

}  // namespace gorlanth
