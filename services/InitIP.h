// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "platform/engine/Registered.h"
#include "services/AllCountry.h"
#include "services/UserLocation.h"

namespace gorlanth {

/// Finds the player's public IP address and country from up to three geolocation services in turn, maps
/// the country to its currency through the country table and writes the result to the profile.
class InitIP : public Registered<InitIP> {
  public:
    static constexpr const char* kClassName = "InitIP";
    static void Describe(ClassBuilder<InitIP>& c);

    void OnCreate() override;
    void OnDestroy() override;

    /// The lookup at service 1; run on this component.
    Sequence SetCountry();
    Sequence SetCountry2();
    /// The last service, with the fallback "NotFindIP" / "Other".
    Sequence SetCountry3();
    /// Takes the currency from the country table and writes the profile keys.
    void LoadAndSaveUserData();

    static inline Ref<InitIP> Instance;
    std::vector<AllCountry> DataCountry;
    gorlanth::UserLocation UserLocation;

  private:
    /// The address of service `n` from the settings ("" without settings).
    std::string ServiceUrl(int n) const;
    /// Asks service `n`; true when its answer named the IP or the country (then the result is saved).
    /// A failed request or a body that is not a JSON object passes the turn for services 1 and 2 (logged);
    /// at service 3 it ends the lookup with nothing written.
    Sequence Ask(int n, bool& found, bool& stop);
};

}  // namespace gorlanth
