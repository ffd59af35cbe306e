// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "platform/engine/Registered.h"
#include "platform/ui/Label.h"

namespace gorlanth {

/// The player profile's owner in the game scene: first-start values, the Stars balance, start counters,
/// time played, the player's name, registration date and device identifier.
class UserData : public Registered<UserData> {
  public:
    static constexpr const char* kClassName = "UserData";
    static void Describe(ClassBuilder<UserData>& c);

    void OnCreate() override;
    void OnFirstRun() override;

    /// Adds `Amount` Stars (read from the store, sum written back; held at the 32-bit range's ends).
    void CurrencyPlus(int Amount);
    /// Subtracts `Amount` Stars; a deduction stops at zero (a balance already below zero stays as it is).
    void CurrencyMinus(int Amount);
    /// Writes the balance into `TCoin` ("1.234.567").
    void UpdateCurrency();
    /// One second of play: both time counters +1, and their analytics events.
    void UpdateTimePlayed();
    /// The device identifier: MD5 of the telephony id, else the secure id, else the network address.
    std::string generateDeviceUniqueIdentifier(bool oldBehavior);
    /// 32 lower-case hex digits of the MD5 of `input`; "" for an empty input.
    static std::string getMd5Hash(const std::string& input);

    Ref<Label> TCoin;

  private:
    void WriteFirstStartValues();
};

}  // namespace gorlanth
