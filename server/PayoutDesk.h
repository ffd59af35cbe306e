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
    /// The most requests one new request names that are weighed again with it.
    static constexpr std::size_t kMostReweighed = 100;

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
    /// The same for one request and its decoded report, weighed against the others through the storage's
    /// kept facts and the player's recorded events: no other request is decoded.
    nlohmann::json SignsFor(const StoredForm& form, const Decoded& decoded) const;
    /// What the queue and the export read of a request, kept beside it.
    FormFacts FactsOf(const StoredForm& form, const Decoded& decoded) const;
    /// Reads the facts of the requests that have none or stale ones (new, older than the columns, or with
    /// new events of their player), at most `most`; each one's new neighbours (same e-mail, account, device
    /// or address) and the player's previous request are weighed again with it.
    void RefreshFacts(std::size_t most = 1'000'000) const;
    /// A queue row from its kept facts, in the shape of Row.
    static nlohmann::json RowOf(const QueueRow& row);
    /// Everything the console shows of request `id`; null when there is none.
    nlohmann::json DetailOf(std::int64_t id) const;

    /// Moves request `id` to `to` for `session`; `note` is the reason of a refusal or the reference of a
    /// payment. Returns an HTTP status (200, 400 a bad note, 404 no such request, 409 not from its status)
    /// and sets `message`.
    int SetStatus(std::int64_t id, PayoutStatus to, const std::string& note, const std::string& session,
                  std::string& message);

    /// A decision as the operator made it: the move, and what the operator saw when making it.
    struct Decision {
        PayoutStatus to = PayoutStatus::Received;
        std::string note;
        /// The status the operator's page showed: applied only while the request is still in it. Nothing
        /// takes the status the request is in now (scripts that do not say).
        std::optional<PayoutStatus> expected;
        /// Whether approving a request that has warning signs was confirmed; only asked when `askConfirm`.
        bool confirmed = false;
        bool askConfirm = false;
    };
    /// The outcome of a change: the HTTP status, what to say, the status asked for, and what an error
    /// answer carries besides its message (the request's current state after a conflict).
    struct Change {
        int code = 400;
        std::string message;
        PayoutStatus to = PayoutStatus::Received;
        nlohmann::json extra = nlohmann::json::object();
    };
    /// Applies `decision` to request `id` for `session`; `who` (its `who` and `client`) is recorded in the
    /// audit log with the change, in one transaction. 200; 400 a bad note; 404 no such request; 409 the
    /// request is no longer in the status the operator saw (or cannot move from it), with `extra.current`;
    /// 428 an approval of a request with warning signs that was not confirmed.
    Change Decide(std::int64_t id, const Decision& decision, const std::string& session,
                  const AuditEntry& who);
    /// Reads a decision from {"status", "note", "expected", "confirm"}; nothing for a body of another shape,
    /// with `why`. With `console`, "expected" is required and an approval with warning signs asks to confirm.
    static std::optional<Decision> DecisionFromJson(std::string_view body, bool console, std::string& why);
    /// Applies the change a console or an operator asked for as JSON (DecisionFromJson, then Decide).
    Change SetStatusFromJson(std::int64_t id, std::string_view body, const std::string& session,
                             const AuditEntry& who, bool console);
    /// The request's status and its last change ({"id", "status", "by", "at"}), null when there is no such
    /// request.
    nlohmann::json CurrentState(std::int64_t id) const;
    /// The warning signs of one request, weighed against every other request.
    nlohmann::json SignsOf(std::int64_t id) const;

    /// The id of a request as a path writes it: 1 to 18 digits, nothing else.
    static std::optional<std::int64_t> RequestId(std::string_view text);

    /// The account number as the queue shows it: all but its last four characters hidden.
    static std::string Masked(const std::string& account);

  private:
    Storage& storage_;
    std::vector<std::uint8_t> key_;
};

}  // namespace gorlanth::server
