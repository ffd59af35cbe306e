// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "cashout/ReportFigures.h"
#include "server/Storage.h"

namespace gorlanth::server {

/// The operator's side of payout requests: decodes their reports, weighs them against what the server
/// itself recorded of the player, and moves them through their statuses. Shared by the console, the
/// operator endpoints and the player's own list, so that all of them say the same.
class PayoutDesk {
  public:
    /// Stars in one payout unit, and the most Stars a second of play can earn (an auto-click with both
    /// boosts pays 102).
    static constexpr double kStarsPerUnit = 2'000'000;
    static constexpr double kStarsPerSecond = 110;
    static constexpr std::size_t kMaxReason = 500;
    static constexpr std::size_t kMaxReference = 200;

    /// `passPhrase` "" : reports are not decoded. Throws PassPhraseError for one that is not usable.
    PayoutDesk(Storage& storage, const std::string& passPhrase);

    bool CanDecode() const { return !key_.empty(); }
    /// Why reports are shown undecoded; "" when they are not.
    std::string WhyUndecoded() const;

    struct Decoded {
        bool decoded = false;
        std::string report;
        /// Why there is no report or no figures.
        std::string why;
        std::optional<ReportFigures> figures;
    };
    Decoded Decode(const StoredForm& form) const;

    /// Every stored request with its decoded report, oldest first: what the signs are weighed against.
    struct Snapshot {
        std::vector<StoredForm> forms;
        std::vector<Decoded> decoded;
    };
    Snapshot Take() const;

    /// A row of the queue: date, e-mail, payment system, money asked, whether the report's advert revenue
    /// covers it, the status and how many warning signs there are.
    nlohmann::json Row(const Snapshot& all, std::size_t index) const;
    /// Everything the console shows of one request (the account masked but for its last four characters).
    nlohmann::json Detail(const Snapshot& all, std::size_t index) const;
    /// A request as its player sees it: date, amount and currency, status, the refusal reason.
    nlohmann::json ForPlayer(const StoredForm& form) const;
    /// The warning signs of one request, each {"kind", "text", "requests": [ids]}.
    nlohmann::json Signs(const Snapshot& all, std::size_t index) const;

    /// Moves request `id` to `to` for `session`; `note` is the reason of a refusal or the reference of a
    /// payment. Returns an HTTP status (200, 400 a bad note, 404 no such request, 409 not from its status)
    /// and sets `message`.
    int SetStatus(std::int64_t id, PayoutStatus to, const std::string& note, const std::string& session,
                  std::string& message);

    /// The outcome of a change asked for as JSON: the HTTP status, what to say, and the status asked for.
    struct Change {
        int code = 400;
        std::string message;
        PayoutStatus to = PayoutStatus::Received;
    };
    /// Applies the change a console or an operator asked for as {"status": ..., "note": ...}; as SetStatus,
    /// with 400 for a body of another shape.
    Change SetStatusFromJson(std::int64_t id, std::string_view body, const std::string& session);

    /// The id of a request as a path writes it: 1 to 18 digits, nothing else.
    static std::optional<std::int64_t> RequestId(std::string_view text);

    /// The account number as the queue shows it: all but its last four characters hidden.
    static std::string Masked(const std::string& account);

  private:
    Storage& storage_;
    std::vector<std::uint8_t> key_;
};

}  // namespace gorlanth::server
