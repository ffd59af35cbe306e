// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "platform/analytics/Analytics.h"
#include "platform/device/DeviceIdentity.h"
#include "platform/engine/Engine.h"
#include "platform/headless/RecordingAudio.h"
#include "platform/log/DebugLog.h"
#include "platform/store/memory/MemoryPreferences.h"

namespace gorlanth::testing {

/// While it lives, the process-wide debug log keeps every line in memory and stays off stderr.
class LogCapture {
  public:
    LogCapture() {
        DebugLog::Get().Reset();
        DebugLog::Get().SetStderr(false);
        DebugLog::Get().KeepInMemory(true);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    ~LogCapture() { DebugLog::Get().Reset(); }
};

/// Engine facilities on the given in-memory store, analytics and sound recorder, with the game's assets.
inline EngineFacilities InMemoryFacilities(MemoryPreferences& prefs, Analytics& analytics,
                                           RecordingAudio& audio, DeviceIdentity& device,
                                           std::uint32_t seed = 1) {
    EngineFacilities s;
    s.prefs = &prefs;
    s.analytics = &analytics;
    s.audio = &audio;
    s.device = &device;
    s.assetsDir = GORLANTH_ASSETS_DIR;
    s.seed = seed;
    return s;
}

}  // namespace gorlanth::testing
