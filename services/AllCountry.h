// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace gorlanth {

/// One row of the country table: a country as the geolocation services spell it and its currency.
struct AllCountry {
    std::string Country;
    std::string CountryCode;
    std::string Currency;
    std::string CurrencyCode;

    template <class B>
    static void Describe(B& b) {
        b.Field("Country", &AllCountry::Country);
        b.Field("CountryCode", &AllCountry::CountryCode);
        b.Field("Currency", &AllCountry::Currency);
        b.Field("CurrencyCode", &AllCountry::CurrencyCode);
    }
};

}  // namespace gorlanth
