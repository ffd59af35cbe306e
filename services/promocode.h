// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

namespace gorlanth {

/// One promo code of the remote configuration.
struct promocode {
    std::string Name;
    int Reward = 0;
    std::string Type;
    std::string Ads;

    template <class B>
    static void Describe(B& b) {
        b.Field("Name", &promocode::Name);
        b.Field("Reward", &promocode::Reward);
        b.Field("Type", &promocode::Type);
        b.Field("Ads", &promocode::Ads);
    }
};

/// The promo code list of "game_promocode".
struct List_PromoCode {
    std::vector<gorlanth::promocode> promocode;

    template <class B>
    static void Describe(B& b) {
        b.Field("promocode", &List_PromoCode::promocode);
    }
};

}  // namespace gorlanth
