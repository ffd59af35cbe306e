// SPDX-License-Identifier: MIT
#include "platform/sdl/SdlAudio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/log/DebugLog.h"

namespace gorlanth::sdl {

namespace {
// Turns clip names into sounds on mixer channels. A clip's samples are made once, at once or on a
// helper, then resampled into one cached stereo chunk per pitch step. Playing gives a handle,
// which Update and Stop look up to reach the channel. A loop whose samples are not yet in the
// table waits in a list until Poll moves it to the music channel. Without an open device the play
// calls answer -1 and make nothing.
constexpr int kMusicChannel = 0;
constexpr int kChannels = 24;
// A pitch change this soon after a start still reaches the sound (the game sets pitch right after it
// starts a one-shot); later the sound plays on as it began.
constexpr Uint32 kRestartWindowMs = 40;
}  // namespace

SdlAudio::SdlAudio(SoundMaker maker, bool helperThread)
    : maker_(std::move(maker)), helperThread_(helperThread) {
    std::string why;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        // The last 0 allows no change of format, so the mixer takes 44100 Hz 16-bit stereo
        // whatever the device uses, which is what ChunkFor writes.
        why = SDL_GetError();
    } else if (Mix_OpenAudioDevice(44100, AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0) {
        why = Mix_GetError();
        // Undone here because the destructor closes only when open_ is set.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    } else {
        open_ = true;
        Mix_AllocateChannels(kChannels);
        // Keeps channel 0 out of the search for a free one, so a one-shot cannot take the music's
        // place.
        Mix_ReserveChannels(1);
    }
    if (!open_) DebugLog::Get().Warning("No audio device (" + why + "); the game plays on without sound");
}

SdlAudio::~SdlAudio() {
    if (open_) {
        Mix_HaltChannel(-1);
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    for (auto& [key, c] : chunks_)
        if (c->chunk) Mix_FreeChunk(c->chunk);
    for (auto& [name, f] : making_)
        if (f.valid()) f.wait();
}

int SdlAudio::Volume(float volume, bool muted) {
    // A muted sound runs on at level 0, so unmuting it does not start it over. Otherwise 0.5 gives
    // 64 of 128.
    if (muted) return 0;
    return static_cast<int>(std::lround(std::clamp(volume, 0.f, 1.f) * MIX_MAX_VOLUME));
}

void SdlAudio::Prepare(const std::vector<std::string>& clips) {
    if (!open_) return;
    for (const std::string& c : clips) {
        if (samples_.count(c) || making_.count(c)) continue;
        // Each clip gets its own thread, so several calls of the maker may run at the same time.
        if (helperThread_)
            making_[c] = std::async(std::launch::async, maker_, c);
        else
            samples_[c] = maker_(c);
    }
}

const SampleBuffer& SdlAudio::Samples(const std::string& clip) {
    if (auto it = samples_.find(clip); it != samples_.end()) return it->second;
    if (auto it = making_.find(clip); it != making_.end()) {
        // Waits here if the helper is still at work. A future gives its result only once, so the
        // samples move to samples_ and the entry goes.
        SampleBuffer b = it->second.get();
        making_.erase(it);
        return samples_[clip] = std::move(b);
    }
    return samples_[clip] = maker_(clip);
}

Mix_Chunk* SdlAudio::ChunkFor(const std::string& clip, float pitch) {
    pitch = std::clamp(pitch, 0.25f, 4.f);
    // Pitches are told apart in hundredths: 1.004 and 1.0 share key 100, and the clamp keeps keys
    // within 25 to 400.
    const int key = static_cast<int>(std::lround(pitch * 100));
    auto& slot = chunks_[{clip, key}];
    if (slot) return slot->chunk;
    // The slot is filled before the samples are looked at, so a clip without samples keeps a null
    // chunk and is not tried again.
    slot = std::make_unique<Chunk>();
    const SampleBuffer& src = Samples(clip);
    if (src.samples.empty()) return nullptr;
    // A higher pitch plays the samples faster: resample once, linearly, to the device's rate.
    const double step = static_cast<double>(key) / 100.0 * src.rate / rate_;
    // At pitch 1.5, samples at 22050 Hz give a step of 0.75, so 1000 samples become 1333 frames.
    const std::size_t frames = static_cast<std::size_t>(static_cast<double>(src.samples.size()) / step);
    slot->stereo.resize(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        const double at = static_cast<double>(i) * step;
        const std::size_t j = static_cast<std::size_t>(at);
        const double frac = at - static_cast<double>(j);
        // The index stops at the last sample, so the final frames repeat it instead of reading
        // past the end.
        const double a = src.samples[std::min(j, src.samples.size() - 1)];
        const double b = src.samples[std::min(j + 1, src.samples.size() - 1)];
        const auto v = static_cast<std::int16_t>(std::lround(a + (b - a) * frac));
        slot->stereo[2 * i] = v;
        slot->stereo[2 * i + 1] = v;
    }
    // The mixer plays straight from this buffer without copying it, so stereo must neither be
    // resized nor freed while the chunk can sound.
    slot->chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(slot->stereo.data()),
                                    static_cast<Uint32>(slot->stereo.size() * sizeof(std::int16_t)));
    return slot->chunk;
}

// Starts the chunk on a free channel, then drops older one-shot entries on that channel: a stale
// handle would otherwise change or stop the new sound.
int SdlAudio::PlayOneShot(const AudioClip& clip, float pitch, float volume, bool muted) {
    if (!open_) return -1;
    Mix_Chunk* chunk = ChunkFor(clip.name, pitch);
    if (!chunk) return -1;
    const int channel = Mix_PlayChannel(-1, chunk, 0);
    if (channel < 0) return -1;  // every channel busy: this tap goes unheard
    Mix_Volume(channel, Volume(volume, muted));
    // Forget sounds long finished, so the table stays small.
    for (auto it = playing_.begin(); it != playing_.end();)
        it = (!it->second.loop &&
              (it->second.channel == channel || SDL_GetTicks() - it->second.startedAt > 5000))
                 ? playing_.erase(it)
                 : std::next(it);
    const int handle = nextHandle_++;
    playing_[handle] = {channel, clip.name, pitch, SDL_GetTicks(), false};
    return handle;
}

void SdlAudio::Update(int handle, float pitch, float volume, bool muted) {
    auto it = playing_.find(handle);
    if (it == playing_.end()) {
        for (PendingLoop& p : pending_)
            if (p.handle == handle) {
                p.volume = volume;
                p.muted = muted;
            }
        return;
    }
    Playing& p = it->second;
    if (p.channel < 0) return;
    // Compared in the same hundredths as the chunk keys, so a change too small to pick another
    // chunk does not restart the sound.
    if (!p.loop && std::lround(pitch * 100) != std::lround(p.pitch * 100) &&
        SDL_GetTicks() - p.startedAt <= kRestartWindowMs) {
        if (Mix_Chunk* chunk = ChunkFor(p.clip, pitch)) {
            Mix_HaltChannel(p.channel);
            Mix_PlayChannel(p.channel, chunk, 0);
            // startedAt stays as it was, so repeated changes cannot stretch the restart window.
            p.pitch = pitch;
        }
    }
    Mix_Volume(p.channel, Volume(volume, muted));
}

int SdlAudio::PlayLoop(const AudioClip& clip, float volume, bool muted) {
    if (!open_) return -1;
    const int handle = nextHandle_++;
    if (making_.count(clip.name) || !samples_.count(clip.name)) {
        // Not made yet: start it when it is (music on a helper thread).
        if (!making_.count(clip.name)) Prepare({clip.name});
        // The caller gets a working handle before any sound: until Poll starts the loop, Update
        // changes the volume kept here and Stop removes the entry.
        pending_.push_back({handle, clip.name, volume, muted});
        return handle;
    }
    Mix_Chunk* chunk = ChunkFor(clip.name, 1);
    if (!chunk) return -1;
    Mix_HaltChannel(kMusicChannel);
    Mix_PlayChannel(kMusicChannel, chunk, -1);
    Mix_Volume(kMusicChannel, Volume(volume, muted));
    playing_[handle] = {kMusicChannel, clip.name, 1, SDL_GetTicks(), true};
    return handle;
}

void SdlAudio::Stop(int handle) {
    pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                  [handle](const PendingLoop& p) { return p.handle == handle; }),
                   pending_.end());
    auto it = playing_.find(handle);
    if (it == playing_.end()) return;
    if (open_ && it->second.channel >= 0) Mix_HaltChannel(it->second.channel);
    playing_.erase(it);
}

void SdlAudio::Poll() {
    if (pending_.empty()) return;
    for (auto it = pending_.begin(); it != pending_.end();) {
        auto f = making_.find(it->clip);
        // A zero wait only asks whether the helper is done, so ChunkFor below does not hold up the
        // frame.
        if (f != making_.end() && f->second.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            ++it;
            continue;
        }
        Mix_Chunk* chunk = ChunkFor(it->clip, 1);
        if (chunk) {
            Mix_HaltChannel(kMusicChannel);
            Mix_PlayChannel(kMusicChannel, chunk, -1);
            Mix_Volume(kMusicChannel, Volume(it->volume, it->muted));
            playing_[it->handle] = {kMusicChannel, it->clip, 1, SDL_GetTicks(), true};
        }
        // Dropped even when there was no chunk to play, or it would be tried again every frame.
        it = pending_.erase(it);
    }
}

}  // namespace gorlanth::sdl
