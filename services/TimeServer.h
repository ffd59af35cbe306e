#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/engine/Registered.h"

namespace gorlanth {

/// The time service's answer: {"UnixTimeStamp": seconds}.
struct TimeT {
    std::int32_t UnixTimeStamp = 0;
    template <class B>
    static void Describe(B& b) {
        b.Field("UnixTimeStamp", &TimeT::UnixTimeStamp);
    }
};

/// The game's clock that the device cannot change: once a second it asks the time service for the Unix
/// time and publishes the latest answer with flags that say whether the last request succeeded.
class TimeServer : public Registered<TimeServer> {
  public:
    static constexpr const char* kClassName = "TimeServer";
    static void Describe(ClassBuilder<TimeServer>& c);

    void OnFirstRun() override;
    /// Starts one request (the schedule runs it every second).
    void UpdateDataNetwork();
    Sequence SendRequest();
    /// 1970-01-01 00:00:00 plus `seconds`.
    static std::chrono::system_clock::time_point ConvertFromUnixTimestamp(double seconds);

    /// The time service's address; "" takes the settings' time service.
    std::string serverUri;
    /// Unix seconds of the last successful answer; 0 until the first.
    std::int32_t TimeServerUnix = 0;
    /// The last successful answer as a calendar time, shifted by +2 hours.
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

  private:
    /// Requests under way; never more than the request time-out has seconds, so a host that accepts and
    /// never answers cannot pile them up.
    int inFlight_ = 0;
};

}  // namespace gorlanth
