// SPDX-License-Identifier: MIT
#pragma once

#include "platform/audio/AudioSource.h"
#include "platform/engine/Registered.h"
#include "platform/ui/Image.h"

namespace gorlanth {

/// The music switch, stored in the profile as "StMusic".
class Setting : public Registered<Setting> {
  public:
    static constexpr const char* kClassName = "Setting";
    static void Describe(ClassBuilder<Setting>& c);

    void OnFirstRun() override;
    /// Flips the music on or off and stores the choice.
    void Btn_Music();

    Ref<AudioSource> Audio;
    Ref<Image> Music;
    SpriteRef MusicOn;
    SpriteRef MusicOff;

  private:
    void Show(bool on);
};

}  // namespace gorlanth
