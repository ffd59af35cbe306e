// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace gorlanth {

/// A sound clip. The back end that plays it finds its samples by name.
struct AudioClip {
    std::string name;
};
using AudioClipRef = std::shared_ptr<const AudioClip>;

/// Where audio sources send their sounds: the SDL mixer, or the headless recorder.
class AudioOutput {
  public:
    virtual ~AudioOutput() = default;
    /// Starts a one-shot sound; returns a handle for later pitch and volume changes of the same sound.
    virtual int PlayOneShot(const AudioClip& clip, float pitch, float volume, bool muted) = 0;
    /// The source's pitch or volume changed while the sound plays.
    virtual void Update(int handle, float pitch, float volume, bool muted) = 0;
    /// Starts a sound that plays over and over (music) until Stop; -1 when nothing plays it. Outputs that
    /// only record one-shots keep the default.
    virtual int PlayLoop(const AudioClip& /*clip*/, float /*volume*/, bool /*muted*/) { return -1; }
    /// Ends a looping sound.
    virtual void Stop(int /*handle*/) {}
};

}  // namespace gorlanth
