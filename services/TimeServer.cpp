// SPDX-License-Identifier: MIT
#include "services/TimeServer.h"

#include <cmath>
#include <ctime>
#include <stdexcept>

#include "platform/log/DebugLog.h"
#include "platform/net/JsonMapper.h"
#include "platform/settings/Settings.h"
#include "services/OnlineAccess.h"
#include "services/TimeT.h"

namespace gorlanth {

void TimeServer::Describe(ClassBuilder<TimeServer>& c) {
    c.Field("serverUri", &TimeServer::serverUri)
        .Field("TimeServerUnix", &TimeServer::TimeServerUnix)
        .Field("TimeServerDay", &TimeServer::TimeServerDay)
        .Field("TimeServerMonth", &TimeServer::TimeServerMonth)
        .Field("TimeServerYear", &TimeServer::TimeServerYear)
        .Field("TimeServerHours", &TimeServer::TimeServerHours)
        .Field("TimeServerMinutes", &TimeServer::TimeServerMinutes)
        .Field("TimeServerSeconds", &TimeServer::TimeServerSeconds)
        .Field("isNetworkError", &TimeServer::isNetworkError)
        .Field("isHttpError", &TimeServer::isHttpError)
        .Field("isLoaded", &TimeServer::isLoaded)
        .Field("isCompleteLoaded", &TimeServer::isCompleteLoaded)
        .Op("UpdateDataNetwork", &TimeServer::UpdateDataNetwork);
}

void TimeServer::OnFirstRun() {
    DebugLog::Get().Info("#InitTimeServer");
    GetEngine().KeepAcrossLoads(Object());
    Schedule("UpdateDataNetwork", &TimeServer::UpdateDataNetwork, 0.f, 1.f);
}

// One request starts per second, so the time-out in whole seconds bounds how many can be waiting:
// 2.7 gives 2, and 0.5 is raised to 1 so that polling never stops. Without a web client the
// default limits apply.
int TimeServer::MaxInFlight() const {
    double timeout = WebLimits{}.requestTimeout;
    if (WebClient* web = online::Web(GetEngine())) timeout = web->Limits().requestTimeout;
    return std::max(1, static_cast<int>(std::floor(timeout)));
}

void TimeServer::UpdateDataNetwork() {
    if (inFlight_ >= MaxInFlight()) return;
    StartSequence("SendRequest", SendRequest());
}

std::chrono::system_clock::time_point TimeServer::ConvertFromUnixTimestamp(double seconds) {
    return std::chrono::system_clock::time_point{} +
           std::chrono::duration_cast<std::chrono::system_clock::duration>(
               std::chrono::duration<double>(seconds));
}

Sequence TimeServer::SendRequest() {
    ++inFlight_;
    WebRequest request = online::Get(GetEngine(), serverUri);
    WebResponse r = co_await request;
    // Counted down before any branch can return or throw, so a failed request frees its slot too.
    --inFlight_;
    // Cleared only once the answer is in, so the previous outcome stays readable while a request
    // is under way.
    isNetworkError = isHttpError = isLoaded = isCompleteLoaded = false;
    if (r.IsNetworkError()) {
        // isLoaded without isCompleteLoaded means the request ended with no answer to read; the
        // time fields keep their earlier values.
        isNetworkError = isLoaded = true;
        DebugLog::Get().Info("TimeServer - (<color=yellow>Network Error</color>) ->" + r.error);
        co_return;
    }
    if (r.IsHttpError()) {
        isHttpError = isLoaded = true;
        DebugLog::Get().Info("TimeServer - (<color=yellow>Http Error</color>) ->" + r.error);
        co_return;
    }
    if (r.body.find_first_not_of(" \t\r\n") == std::string::npos) {
        // An empty answer maps to no record at all: it counts as loaded, and reading it fails.
        isLoaded = isCompleteLoaded = true;
        throw std::runtime_error("TimeServer - the answer is empty");
    }
    // Mapped before the flags are set: if this throws, all four flags stay false and the earlier
    // time stands.
    const TimeT answer = JsonMapper::FromJson<TimeT>(r.body);
    isLoaded = isCompleteLoaded = true;
    TimeServerUnix = answer.UnixTimeStamp;
    // The shift is added to the time point itself because gmtime_r applies no zone. A stamp of 0
    // becomes 1970-01-01 02:00:00.
    TimeNow = ConvertFromUnixTimestamp(answer.UnixTimeStamp) + std::chrono::hours(2);
    const std::time_t t = std::chrono::system_clock::to_time_t(TimeNow);
    std::tm cal{};
    gmtime_r(&t, &cal);
    TimeServerDay = cal.tm_mday;
    // tm_mon counts from 0 and tm_year from 1900, so 0 and 70 become 1 and 1970.
    TimeServerMonth = cal.tm_mon + 1;
    TimeServerYear = cal.tm_year + 1900;
    TimeServerHours = cal.tm_hour;
    TimeServerMinutes = cal.tm_min;
    TimeServerSeconds = cal.tm_sec;
}

}  // namespace gorlanth
