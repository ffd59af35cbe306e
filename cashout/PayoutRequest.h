// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

#include "platform/net/WebRequestInfo.h"
#include "services/pricedata.h"

namespace gorlanth {

class Preferences;

/// What a payout request reads from and writes to the profile: the stored payment details, the adverts it
/// needs, the form it posts, and what an accepted request resets.
class PayoutRequest {
  public:
    /// Reads and writes `prefs`, which must outlive this.
    explicit PayoutRequest(Preferences& prefs) : prefs_(prefs) {}

    /// Whether the stored details will do for a request: an e-mail address of at least 4 characters with "@"
    /// and ".", a payment system, an account of at least 2 characters. Lengths here and in SaveDetails
    /// count characters, not bytes: a Cyrillic letter is one.
    bool DetailsComplete() const;
    /// Checks the details as typed and stores them; returns the message that says what to fix instead, else
    /// an empty text. `system` is the drop-down's choice ("Null": none), `systemIndex` its position.
    std::string SaveDetails(const std::string& email, int systemIndex, const std::string& system,
                            const std::string& number);

    /// The adverts still to watch before `units` under `row` are paid: `NeedWatch` for each whole unit, less
    /// `rewardedWatched` and one for every 4 interstitials shown; none when `waived`. May be 0 or less.
    std::int64_t AdvertsMissing(float units, const pricedata& row, std::int32_t rewardedWatched,
                                bool waived) const;
    /// Keeps the last payout date as the one before and stamps `now` as the last.
    void StampPayoutDate(const std::string& now);
    /// The fields posted to the payout form with the enciphered report.
    WebForm Form(const std::string& encodedReport) const;
    /// The form post to `url`: the fields of `Form`, and the services sign-in `token` only when the form is
    /// on the services server itself (the origin of `servicesAddress`), which then knows whose request it
    /// is. A form anywhere else never sees the token.
    WebRequestInfo FormPost(const std::string& url, const std::string& encodedReport,
                            const std::string& servicesAddress, const std::string& token) const;
    /// Resets the counters that start again after every accepted request.
    void ClearCounters();

  private:
    Preferences& prefs_;
};

}  // namespace gorlanth
