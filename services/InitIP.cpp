// SPDX-License-Identifier: MIT
#include "services/InitIP.h"

#include <optional>

#include "core/PrefKeys.h"
#include "platform/engine/SingleInstance.h"
#include "platform/log/DebugLog.h"
#include "platform/net/JsonMapper.h"
#include "platform/settings/Settings.h"
#include "platform/store/Preferences.h"
#include "services/OnlineAccess.h"

namespace gorlanth {

namespace {

/// The answer mapped into a fresh record; nothing (and the reason logged) for a failed request or a body
/// that is not a JSON object of the expected shape.
std::optional<UserLocation> MapAnswer(const WebResponse& r) {
    // A failed request and a broken body end in the same empty result, so callers need a single
    // test to move on.
    if (!r.Ok()) {
        DebugLog::Get().Warning("{InitIP} - " + (r.error.empty() ? std::string("request failed") : r.error));
        return std::nullopt;
    }
    try {
        return JsonMapper::FromJson<UserLocation>(r.body);
    } catch (const JsonMapError& e) {
        DebugLog::Get().Warning(std::string("{InitIP} - ") + e.what());
        return std::nullopt;
    }
}

}  // namespace

void InitIP::Describe(ClassBuilder<InitIP>& c) {
    c.Static("Instance", &InitIP::Instance)
        .Field("DataCountry", &InitIP::DataCountry)
        .Field("UserLocation", &InitIP::UserLocation)
        .Op("LoadAndSaveUserData", &InitIP::LoadAndSaveUserData);
}

void InitIP::OnCreate() {
    ApplySingleInstanceRule(Instance, *this, true);
}

void InitIP::OnDestroy() {
    ReleaseInstance(Instance, *this);
}

std::string InitIP::ServiceUrl(int n) const {
    OnlineFacilities* online = GetEngine().Online();
    if (!online || !online->settings) return "";
    const Settings& s = *online->settings;
    switch (n) {
        case 1:
            return "https://" + s.geo1_host + "/json/";
        case 2:
            return "http://" + s.geo2_host + "/json/";
        // Service 3 is reached through this branch, and its path lacks the "/json/" of the others.
        default:
            return "http://" + s.geo3_host + "/";
    }
}

Sequence InitIP::SetCountry() {
    DebugLog::Get().Info("{InitIP} - Used First Server");
    WebRequest request = online::Get(GetEngine(), ServiceUrl(1));
    WebResponse r = co_await request;
    // A failed request or a broken body passes the turn like an answer without the keys: the fallback
    // services are there for exactly such an outage.
    if (auto answer = MapAnswer(r); answer && (!answer->country_name.empty() || !answer->ip.empty())) {
        // One of the two fields is enough, so the country can be empty here while the address is
        // known.
        UserLocation.IP = answer->ip;
        UserLocation.CountryByIP = answer->country_name;
        LoadAndSaveUserData();
        co_return;
    }
    StartSequence("SetCountry2", SetCountry2());
}

Sequence InitIP::SetCountry2() {
    DebugLog::Get().Info("{InitIP} - Used Two Server");
    WebRequest request = online::Get(GetEngine(), ServiceUrl(2));
    WebResponse r = co_await request;
    if (auto answer = MapAnswer(r); answer && (!answer->country.empty() || !answer->query.empty())) {
        // This service gives the address in query, not in ip.
        UserLocation.IP = answer->query;
        UserLocation.CountryByIP = answer->country;
        LoadAndSaveUserData();
        co_return;
    }
    StartSequence("SetCountry3", SetCountry3());
}

Sequence InitIP::SetCountry3() {
    DebugLog::Get().Info("{InitIP} - Used Three Server");
    WebRequest request = online::Get(GetEngine(), ServiceUrl(3));
    WebResponse r = co_await request;
    auto answer = MapAnswer(r);
    // Nothing is written after a failure here: a passing outage must not store the fallback for good.
    if (!answer) co_return;
    // An answer that arrived but names neither field counts as a result and is saved with the two
    // markers, unlike the failure above.
    if (!answer->country.empty() || !answer->ip.empty()) {
        UserLocation.IP = answer->ip;
        UserLocation.CountryByIP = answer->country;
    } else {
        UserLocation.IP = "NotFindIP";
        UserLocation.CountryByIP = "Other";
    }
    LoadAndSaveUserData();
}

void InitIP::LoadAndSaveUserData() {
    // The comparison is exact, so the table has to spell a country as the services do. The loop
    // runs to the end, so with duplicate names the last row wins. Without a match the country and
    // currency fields keep their earlier values.
    for (const AllCountry& row : DataCountry) {
        if (UserLocation.CountryByIP != row.Country) continue;
        UserLocation.Country = row.Country;
        UserLocation.CountryCode = row.CountryCode;
        UserLocation.Currency = row.Currency;
        UserLocation.CurrencyCode = row.CurrencyCode;
    }
    Preferences& prefs = GetEngine().Prefs();
    // The plain keys keep the first value found, while the Duplicate keys follow the latest
    // lookup. If one run finds Canada and a later one France, both in the table, Data_Country
    // stays Canada and Data_Country_Duplicate becomes France.
    if (!Has(prefs, keys::Data_Country) && !UserLocation.Country.empty())
        Write(prefs, keys::Data_Country, UserLocation.Country);
    if (!Has(prefs, keys::Data_Country_Currency) && !UserLocation.Currency.empty())
        Write(prefs, keys::Data_Country_Currency, UserLocation.CurrencyCode);
    if (!Has(prefs, keys::Data_Country_IP) && !UserLocation.IP.empty())
        Write(prefs, keys::Data_Country_IP, UserLocation.IP);
    // Written without a test, so an empty value replaces an older one here.
    Write(prefs, keys::Data_Country_Duplicate, UserLocation.Country);
    Write(prefs, keys::Data_Country_Currency_Duplicate, UserLocation.CurrencyCode);
    Write(prefs, keys::Data_Country_IP_Duplicate, UserLocation.IP);
}

}  // namespace gorlanth
