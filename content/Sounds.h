// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "platform/audio/SampleBuffer.h"

namespace gorlanth {

/// The samples of one of the game's sounds, synthesised from its name: "click_0" to "click_7" (eight
/// distinct short taps), "kill", "coin" and "music_main" (a seamless loop of 24 s). An unknown name gives
/// an empty buffer.
SampleBuffer MakeSound(const std::string& name);

}  // namespace gorlanth
