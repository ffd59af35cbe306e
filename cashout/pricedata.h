#pragma once

#include <cstdint>
#include <string>

namespace gorlanth {

/// One row of the payout price table ("payout_country" of the remote configuration "game_payout_data").
struct pricedata {
    /// Matched exactly with the stored country; a row named "Other" shows amounts in "USD".
    std::string Country;
    /// The withdrawal slider's range, in payout units.
    std::int32_t Min = 0;
    std::int32_t Max = 0;
    /// Money per payout unit.
    float ToUSD = 0;
    /// Adverts to be watched per payout unit before a payout may be asked for.
    std::int32_t NeedWatch = 0;

    /// The fields by their JSON names, for the state dump and the JSON mapper.
    template <class B>
    static void Describe(B& b) {
        b.Field("Country", &pricedata::Country);
        b.Field("Min", &pricedata::Min);
        b.Field("Max", &pricedata::Max);
        b.Field("ToUSD", &pricedata::ToUSD);
        b.Field("NeedWatch", &pricedata::NeedWatch);
    }
};

}  // namespace gorlanth
