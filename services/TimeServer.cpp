#include "services/TimeServer.h"

#include <cmath>
#include <ctime>

#include "platform/engine/Engine.h"
#include "platform/log/DebugLog.h"
#include "platform/net/JsonMapper.h"
#include "platform/net/WebClient.h"
#include "platform/online/OnlineServices.h"
#include "platform/settings/Settings.h"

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

void TimeServer::UpdateDataNetwork() {
    const double timeout = GetEngine().GetSettings().request_timeout_seconds;
    if (inFlight_ >= std::max(1, static_cast<int>(std::floor(timeout)))) return;
    StartSequence("SendRequest", SendRequest());
}

std::chrono::system_clock::time_point TimeServer::ConvertFromUnixTimestamp(double seconds) {
    return std::chrono::system_clock::time_point{} +
           std::chrono::duration_cast<std::chrono::system_clock::duration>(
               std::chrono::duration<double>(seconds));
}

Sequence TimeServer::SendRequest() {
    const std::string uri = serverUri.empty() ? GetEngine().GetSettings().time_service : serverUri;
    ++inFlight_;
    // Without a web client the request fails at once as a connection error.
    OnlineServices* online = GetEngine().Online();
    WebRequest request = online && online->web ? online->web->Get(uri) : WebRequest();
    WebResponse r = co_await request;
    --inFlight_;
    isNetworkError = isHttpError = isLoaded = isCompleteLoaded = false;
    if (r.IsNetworkError()) {
        isNetworkError = isLoaded = true;
        DebugLog::Get().Info("TimeServer - (<color=yellow>Network Error</color>) ->" + r.error);
        co_return;
    }
    if (r.IsHttpError()) {
        isHttpError = isLoaded = true;
        DebugLog::Get().Info("TimeServer - (<color=yellow>Http Error</color>) ->" + r.error);
        co_return;
    }
    // An empty answer counts as loaded, then fails in the mapper; a body that is not JSON fails before
    // any flag is set. Either way the sequence ends with the mapper's error in the log.
    if (r.body.find_first_not_of(" \t\r\n") == std::string::npos) isLoaded = isCompleteLoaded = true;
    const TimeT t = JsonMapper::FromJson<TimeT>(r.body);
    isLoaded = isCompleteLoaded = true;
    TimeServerUnix = t.UnixTimeStamp;
    TimeNow = ConvertFromUnixTimestamp(t.UnixTimeStamp) + std::chrono::hours(2);
    const std::time_t tt = std::chrono::system_clock::to_time_t(TimeNow);
    std::tm cal{};
    gmtime_r(&tt, &cal);
    TimeServerDay = cal.tm_mday;
    TimeServerMonth = cal.tm_mon + 1;
    TimeServerYear = cal.tm_year + 1900;
    TimeServerHours = cal.tm_hour;
    TimeServerMinutes = cal.tm_min;
    TimeServerSeconds = cal.tm_sec;
}

}  // namespace gorlanth
