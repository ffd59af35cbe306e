// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace gorlanth {

/// The geolocation result, and at the same time what a service's answer is mapped into: the first six
/// fields are the game's own, the last four the keys the services answer with.
struct UserLocation {
    std::string IP;
    std::string CountryByIP;
    std::string Country;
    std::string CountryCode;
    std::string Currency;
    std::string CurrencyCode;
    std::string ip;
    std::string query;
    std::string country;
    std::string country_name;

    template <class B>
    static void Describe(B& b) {
        b.Field("IP", &UserLocation::IP);
        b.Field("CountryByIP", &UserLocation::CountryByIP);
        b.Field("Country", &UserLocation::Country);
        b.Field("CountryCode", &UserLocation::CountryCode);
        b.Field("Currency", &UserLocation::Currency);
        b.Field("CurrencyCode", &UserLocation::CurrencyCode);
        b.Field("ip", &UserLocation::ip);
        b.Field("query", &UserLocation::query);
        b.Field("country", &UserLocation::country);
        b.Field("country_name", &UserLocation::country_name);
    }
};

}  // namespace gorlanth
