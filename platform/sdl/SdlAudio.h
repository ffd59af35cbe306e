// SPDX-License-Identifier: MIT
#pragma once

#include <SDL_mixer.h>

#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioOutput.h"
#include "platform/audio/SampleBuffer.h"

namespace gorlanth::sdl {

/// Sound through SDL_mixer: one-shots on free channels with their pitch (the samples resampled once per
/// clip and pitch) and volume, and looping music on a channel of its own. Without an audio device it logs
/// one warning and plays on silently. Samples come from `maker` by clip name; the music, which takes a
/// while to make, is made on a helper thread and starts as soon as it is ready.
class SdlAudio : public AudioOutput {
  public:
    using SoundMaker = std::function<SampleBuffer(const std::string&)>;

    /// Without `helperThread` (a browser without threads) every clip is made on the caller's thread.
    explicit SdlAudio(SoundMaker maker, bool helperThread = true);
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    /// Whether sound reaches a device.
    bool Open() const { return open_; }
    /// Makes the samples of these clips now (on a helper thread for long ones), so the first tap does not
    /// wait for its sound.
    void Prepare(const std::vector<std::string>& clips);
    /// Starts music whose samples became ready; called once per frame.
    void Poll();

    int PlayOneShot(const AudioClip& clip, float pitch, float volume, bool muted) override;
    void Update(int handle, float pitch, float volume, bool muted) override;
    int PlayLoop(const AudioClip& clip, float volume, bool muted) override;
    void Stop(int handle) override;

  private:
    struct Chunk {
        std::vector<std::int16_t> stereo;
        Mix_Chunk* chunk = nullptr;
    };
    struct Playing {
        int channel = -1;
        std::string clip;
        float pitch = 1;
        Uint32 startedAt = 0;
        bool loop = false;
    };
    Mix_Chunk* ChunkFor(const std::string& clip, float pitch);
    const SampleBuffer& Samples(const std::string& clip);
    static int Volume(float volume, bool muted);

    SoundMaker maker_;
    bool helperThread_ = true;
    bool open_ = false;
    int rate_ = 44100;
    std::map<std::string, SampleBuffer> samples_;
    std::map<std::string, std::future<SampleBuffer>> making_;
    std::map<std::pair<std::string, int>, std::unique_ptr<Chunk>> chunks_;
    std::map<int, Playing> playing_;
    int nextHandle_ = 1;
    /// A loop asked for before its samples were ready: handle, volume, muted.
    struct PendingLoop {
        int handle;
        std::string clip;
        float volume;
        bool muted;
    };
    std::vector<PendingLoop> pending_;
};

}  // namespace gorlanth::sdl
