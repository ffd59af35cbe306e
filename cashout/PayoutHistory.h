// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Registered.h"

namespace gorlanth {

class Label;
class UIGem;

/// One of the player's payout requests as the services server tells it, already cleaned for showing: a
/// date "YYYY-MM-DD" (or ""), the money asked with its currency code when the server knows them, the
/// status ("received", "approved", "refused", "paid", or "" for one the game does not know) and, for a
/// refused one, the reason (no control characters, cut to `kMaxReasonChars`).
struct PayoutEntry {
    std::string date;
    bool hasAmount = false;
    double amount = 0;
    std::string currency;
    std::string status;
    std::string reason;

    template <class B>
    static void Describe(B& b) {
        b.Field("date", &PayoutEntry::date);
        b.Field("hasAmount", &PayoutEntry::hasAmount);
        b.Field("amount", &PayoutEntry::amount);
        b.Field("currency", &PayoutEntry::currency);
        b.Field("status", &PayoutEntry::status);
        b.Field("reason", &PayoutEntry::reason);
    }
};

/// The answer of the player's payout list ({"payouts": [...]}) as entries, newest first; none when the
/// answer is not one (too long, too deep, not that shape). Entries that are not objects are skipped; at
/// most `kMaxEntries` are kept.
std::optional<std::vector<PayoutEntry>> ParsePayoutList(std::string_view body);

/// The cash-out panel's "My payouts": the player's own requests, asked of the services server with the
/// player's sign-in token when the panel opens and every `kRefreshSeconds` while it stays open. When the
/// list cannot be had (offline, no sign-in, a bad answer) it says so and keeps showing the last one.
class PayoutHistory : public Registered<PayoutHistory> {
  public:
    static constexpr const char* kClassName = "PayoutHistory";
    static void Describe(ClassBuilder<PayoutHistory>& c);

    static constexpr double kRefreshSeconds = 30;
    static constexpr std::size_t kMaxAnswerBytes = 64 * 1024;
    static constexpr std::size_t kMaxEntries = 50;
    static constexpr std::size_t kMaxReasonChars = 90;

    void OnFrame(float dt) override;

    /// Asks for the list now, unless a request for it is under way.
    void Refresh();
    /// Writes the entries, and what is known of the list, into the labels in the current language.
    void Show();

    /// The panel's opener: the list is asked for while it is open.
    Ref<UIGem> Gem;
    /// One label per request shown (date, amount, status) and one under it for a refusal's reason.
    std::vector<Ref<Label>> Rows;
    std::vector<Ref<Label>> Reasons;
    /// "No requests yet", "Could not load", or nothing.
    Ref<Label> tMessage;

    std::vector<PayoutEntry> Entries;
    /// The list has been had at least once this run.
    bool Loaded = false;
    /// The last try to have it failed.
    bool Failed = false;
    bool Busy = false;

  private:
    Sequence Fetch();

    bool wasOpen_ = false;
    double fetchedAt_ = 0;
    std::string shownLanguage_;
};

}  // namespace gorlanth
