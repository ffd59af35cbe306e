// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

namespace gorlanth {

/// One row of the payout price table: a country's slider range, money factor and adverts per unit.
struct pricedata {
    std::string Country;
    int Min = 0;
    int Max = 0;
    float ToUSD = 0;
    int NeedWatch = 0;

    template <class B>
    static void Describe(B& b) {
        b.Field("Country", &pricedata::Country);
        b.Field("Min", &pricedata::Min);
        b.Field("Max", &pricedata::Max);
        b.Field("ToUSD", &pricedata::ToUSD);
        b.Field("NeedWatch", &pricedata::NeedWatch);
    }
};

/// The payout price table of "game_payout_data".
struct List_PayoutCountry {
    std::vector<pricedata> payout_country;

    template <class B>
    static void Describe(B& b) {
        b.Field("payout_country", &List_PayoutCountry::payout_country);
    }
};

}  // namespace gorlanth
