// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/engine/Registered.h"

namespace gorlanth {

/// The game's clock apart from the device's: asks the time service for the Unix time once a second and
/// publishes the latest answer with flags saying whether the last request succeeded.
class TimeServer : public Registered<TimeServer> {
  public:
    static constexpr const char* kClassName = "TimeServer";
    static void Describe(ClassBuilder<TimeServer>& c);

    void OnFirstRun() override;

    /// Starts one request; run by the schedule "UpdateDataNetwork". Skipped while as many requests are
    /// under way as the request time-out has seconds, so a host that never answers cannot pile them up.
    void UpdateDataNetwork();
    Sequence SendRequest();
    /// 1970-01-01 00:00:00 plus `seconds`.
    static std::chrono::system_clock::time_point ConvertFromUnixTimestamp(double seconds);

    std::string serverUri;
    std::int32_t TimeServerUnix = 0;
    /// The last answer as a calendar time, shifted by +2 hours.
    static inline std::chrono::system_clock::time_point TimeNow{};
    int TimeServerDay = 0;
    int TimeServerMonth = 0;
    int TimeServerYear = 0;
    int TimeServerHours = 0;
    int TimeServerMinutes = 0;
    int TimeServerSeconds = 0;
    bool isNetworkError = false;
    bool isHttpError = false;
    bool isLoaded = false;
    bool isCompleteLoaded = false;

    /// Requests under way now.
    int InFlight() const { return inFlight_; }
    /// The most requests let under way at once.
    int MaxInFlight() const;

  private:
    int inFlight_ = 0;
};

}  // namespace gorlanth
