// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gorlanth::server {

/// Where a payout request stands. Received at first; an operator approves or refuses it (with a reason for
/// the player), then marks an approved one paid (with the payment's reference).
enum class PayoutStatus { Received, Approved, Refused, Paid };

/// "received", "approved", "refused", "paid".
const char* PayoutStatusName(PayoutStatus status);
std::optional<PayoutStatus> PayoutStatusFromName(std::string_view name);

/// A payout form as received: its fields in the order they were sent.
struct StoredForm {
    std::int64_t id = 0;
    /// UTC, "YYYY-MM-DDTHH:MM:SSZ".
    std::string received;
    std::vector<std::pair<std::string, std::string>> fields;
    /// The services player whose sign-in token came with the post; "" when none did.
    std::string owner;
    /// The address the post came from.
    std::string client;
    PayoutStatus status = PayoutStatus::Received;
    /// The reason given to the player for a refusal, the operator's reference of a payment.
    std::string reason;
    std::string reference;
    /// The sequence number of the last analytics event stored before it: where the player's events before
    /// and after the request part.
    std::int64_t eventsBefore = 0;

    /// The value of the field `name`, "" when it was not sent.
    std::string Field(std::string_view name) const {
        for (const auto& [n, v] : fields)
            if (n == name) return v;
        return "";
    }
};

/// One change of a payout request's status; the history only grows.
struct PayoutChange {
    /// UTC, "YYYY-MM-DDTHH:MM:SSZ".
    std::string at;
    /// Who made it: the operator's console session or the operator token.
    std::string session;
    /// The operator's name, or "operator token"; "" for changes recorded before names were kept.
    std::string by;
    PayoutStatus from = PayoutStatus::Received;
    PayoutStatus to = PayoutStatus::Received;
    /// The reason or reference that went with it.
    std::string note;
};

/// One node value of the cloud database: a text or an integer.
struct CloudValue {
    bool isText = true;
    std::string text;
    std::int64_t number = 0;
};

/// One analytics event; (device, id) identifies it, so a batch sent twice counts once.
struct StoredEvent {
    std::string device;
    std::string id;
    std::string name;
    /// The event's parameters as a JSON object text.
    std::string params;
    /// The services player whose sign-in token came with the batch; "" when none did.
    std::string owner;
    /// UTC, "YYYY-MM-DDTHH:MM:SSZ"; set by the storage.
    std::string received;
    /// Its place among all events stored, from 1; set by the storage.
    std::int64_t seq = 0;
};

/// The remote configuration as a storage shared by instances keeps it: the operator's text and its version,
/// which changes with every replace.
struct StoredConfig {
    std::int64_t version = 0;
    std::string text;
};

/// One line of the audit log: who did what, when and from where. The log only grows.
struct AuditEntry {
    std::int64_t id = 0;
    /// UTC, "YYYY-MM-DDTHH:MM:SSZ"; set by the storage.
    std::string at;
    /// The operator's name, or "operator token".
    std::string who;
    /// The address the call came from.
    std::string client;
    /// What was done: "status", "signin", "signin-failed", "reveal-account", "config", ...
    std::string action;
    /// What it was done to: a request's id, an operator's name, a configuration version; "" for none.
    std::string target;
    /// The particulars as a JSON object text.
    std::string detail = "{}";
};

/// Which lines of the audit log to list, newest first; "" leaves a condition out.
struct AuditQuery {
    std::string who;
    std::string action;
    std::string target;
    /// UTC dates "YYYY-MM-DD", both included.
    std::string from;
    std::string to;
    std::size_t offset = 0;
    std::size_t limit = 25;
};

/// A named operator of the console. Only the password's Argon2id hash is kept.
struct OperatorAccount {
    std::string name;
    /// "viewer", "payer" or "admin".
    std::string role;
    std::string passwordHash;
    /// The second factor's secret (raw bytes as hex); "" while none is set up.
    std::string totpSecret;
    /// A secret being set up, not yet confirmed with a code.
    std::string totpPending;
    /// The last time step whose code was accepted: a code is taken once.
    std::int64_t totpStep = 0;
    bool disabled = false;
    std::string created;
    std::string createdBy;
};

/// One kept version of the remote configuration.
struct ConfigVersion {
    std::int64_t version = 0;
    std::string text;
    std::string savedAt;
    std::string savedBy;
    /// The text's length in bytes (a list of versions leaves the texts out).
    std::int64_t bytes = 0;
};

/// What the desk reads once from a payout request and keeps beside it, so that the queue is searched,
/// filtered, sorted and exported in the database rather than by decoding every request at every call.
struct FormFacts {
    std::string email;
    /// The e-mail trimmed and in lower case; the account without spaces, dashes and dots, in lower case.
    std::string emailKey;
    std::string paymentSystem;
    std::string account;
    std::string accountKey;
    /// The report's device id and IP address; "" when it is not decoded.
    std::string device;
    std::string address;
    std::optional<double> asked;
    std::optional<double> units;
    std::string askedText;
    std::string currencies;
    std::optional<bool> covered;
    /// How many warning signs, and their texts joined by a space.
    std::int64_t signs = 0;
    std::string signsText;
};

/// Which requests the queue shows, in which order, and which page of them.
struct FormQuery {
    std::optional<PayoutStatus> status;
    /// Matched against the request id (all digits), the e-mail (a part of it, any case), the account's last
    /// characters, the device id and the player id; "" matches all.
    std::string text;
    /// UTC dates "YYYY-MM-DD", both included; "" for no bound.
    std::string from;
    std::string to;
    std::optional<double> min;
    std::optional<double> max;
    std::optional<bool> hasSigns;
    std::optional<bool> covered;
    /// "id", "received", "email", "payment_system", "asked", "covered", "signs" or "status".
    std::string sort = "id";
    bool ascending = false;
    std::size_t offset = 0;
    std::size_t limit = 25;
};

/// A request as the queue and the export show it, read from its kept facts.
struct QueueRow {
    std::int64_t id = 0;
    std::string received;
    std::string email;
    std::string paymentSystem;
    std::string account;
    PayoutStatus status = PayoutStatus::Received;
    bool owned = false;
    std::optional<double> asked;
    std::string askedText;
    std::string currencies;
    std::optional<bool> covered;
    std::int64_t signs = 0;
    std::string signsText;
    std::string reason;
    std::string reference;
};

/// One of a player's requests, as the weighing of the next one needs it.
struct OwnerForm {
    std::int64_t id = 0;
    std::int64_t eventsBefore = 0;
    std::optional<double> units;
};

/// Whom a token belongs to. The services platform and the cloud keep separate anonymous accounts.
enum class AccountKind { Services, Cloud };

/// How failed console sign-ins from one address are slowed down: after the n-th failure in a row the next
/// attempt waits firstWait * 2^(n-1), at most longestWait (real milliseconds); at most `clients` addresses
/// are remembered, the one whose wait ended first forgotten first.
struct SignInBackoff {
    std::int64_t firstWaitMs = 1000;
    std::int64_t longestWaitMs = 30000;
    std::size_t clients = 10000;
};

/// A token bucket: `capacity` tokens when full, refilled at `perMs` tokens a millisecond.
struct Allowance {
    double capacity = 0;
    double perMs = 0;
};

/// A write refused because the storage has no more room: its cap, the disk, a quota or the file-size
/// limit. Nothing of the write was kept.
class StorageFull : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// The stored data cannot be read: the file is not a database, or it is damaged. Only a fresh file or a
/// restored one mends it.
class StorageDamaged : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// The storage cannot be reached now (a database server restarting or gone); nothing of the call was
/// kept, and a later call tries again.
class StorageUnavailable : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// Where the services server keeps what it is sent. SQLite in one process, or a PostgreSQL database that
/// several instances share.
/// Every call is safe from any thread and each is atomic; one that finds no room throws StorageFull, one
/// that cannot reach the storage StorageUnavailable.
class Storage {
  public:
    virtual ~Storage() = default;

    /// A new anonymous account with the digest of its token.
    virtual void AddAccount(AccountKind kind, const std::string& userId, const std::string& tokenDigest) = 0;
    /// The user id of a live account holding the token of this digest.
    virtual std::optional<std::string> AccountOf(AccountKind kind, const std::string& tokenDigest) = 0;
    /// Closes the account; its token no longer works. What it wrote stays.
    virtual bool CloseAccount(AccountKind kind, const std::string& userId) = 0;

    /// Sets the node at `path` ("users/ID/User/CurrencyStar"), replacing what was under it and any value
    /// stored at a node above it. False, with nothing changed, when the node `account` ("users/ID", above
    /// `path`) would then hold more than `accountLimit` bytes of paths and values (0: no limit).
    virtual bool WriteCloud(const std::string& path, const CloudValue& value, const std::string& account,
                            std::uint64_t accountLimit) = 0;
    /// Every stored node, in path order.
    virtual std::vector<std::pair<std::string, CloudValue>> CloudNodes() = 0;

    /// Stores a payout form as received, with the player it came from ("" for none); returns its id.
    virtual std::int64_t AddForm(const std::vector<std::pair<std::string, std::string>>& fields,
                                 const std::string& owner = "", const std::string& client = "") = 0;
    /// Every payout form, oldest first.
    virtual std::vector<StoredForm> Forms() = 0;
    virtual std::optional<StoredForm> FormById(std::int64_t id) = 0;
    /// The forms whose owner is `owner`, oldest first.
    virtual std::vector<StoredForm> FormsOf(const std::string& owner) = 0;
    /// Moves form `id` from `from` to `to` and appends the change to its history, in one transaction; `note`
    /// becomes the reason (refused) or the reference (paid). False, and nothing written, when the form is
    /// missing or no longer in `from`.
    /// `audit`, when given, is recorded in the same transaction (its `who` also names the change's maker).
    virtual bool ChangeStatus(std::int64_t id, PayoutStatus from, PayoutStatus to, const std::string& note,
                              const std::string& session, const AuditEntry* audit = nullptr) = 0;
    /// Keeps what the desk read of form `id`; the form counts as up to date until marked stale again.
    virtual void SetFormFacts(std::int64_t id, const FormFacts& facts) = 0;
    /// Up to `limit` forms whose facts were never read or have gone stale, oldest first.
    virtual std::vector<std::int64_t> FormsNeedingFacts(std::size_t limit) = 0;
    /// The open requests of `owner` have new events to be weighed against: their facts are stale.
    virtual void MarkFactsStale(const std::string& owner) = 0;
    /// The ids of the forms other than `except` whose `key` ("email", "account", "device", "address" or
    /// "client") is `value`, oldest first.
    virtual std::vector<std::int64_t> FormsSharing(const std::string& key, const std::string& value,
                                                   std::int64_t except) = 0;
    /// The forms of `owner`, oldest first.
    virtual std::vector<OwnerForm> OwnerForms(const std::string& owner) = 0;
    /// Brings the database's statistics of the forms up to date after many of their facts were written, so
    /// that the queue's filters and orders take the index that suits them.
    virtual void AnalyzeForms() {}
    /// The page of forms `query` asks for, from their kept facts, and how many match in all.
    virtual std::pair<std::vector<QueueRow>, std::int64_t> QueryForms(const FormQuery& query) = 0;
    /// The changes of form `id`, oldest first.
    virtual std::vector<PayoutChange> History(std::int64_t id) = 0;

    /// Stores the events not seen before; returns how many were new.
    virtual std::size_t AddEvents(const std::vector<StoredEvent>& events) = 0;
    virtual std::vector<StoredEvent> Events() = 0;
    /// The sum of the number parameter `param` ("value") over the events named `name` of player `owner`
    /// whose sequence number is above `after` and, when given, at most `upTo`; an event without that number
    /// counts `otherwise`.
    virtual double SumOfEvents(const std::string& owner, const std::string& name, const std::string& param,
                               std::int64_t after, std::optional<std::int64_t> upTo, double otherwise) = 0;
    /// Events received per name.
    virtual std::map<std::string, std::int64_t> EventCounts() = 0;

    /// The remote configuration kept for every instance sharing this storage, when its version is not
    /// `known`; nullopt when it is, or when none is kept. A storage of one instance keeps none (its file
    /// does).
    virtual std::optional<StoredConfig> ConfigUnless(std::int64_t /*known*/) {
        throw std::logic_error("storage: this storage keeps no remote configuration");
    }
    /// Keeps `text` (checked by the caller) as that configuration under a new version, which it returns; with
    /// `onlyFirst`, only when none is kept yet (0 when one was).
    virtual std::int64_t KeepConfig(const std::string& /*text*/, bool /*onlyFirst*/) {
        throw std::logic_error("storage: this storage keeps no remote configuration");
    }
    /// As KeepConfig (a replace), and the text becomes a version of the history (saved by `by`, with `audit`)
    /// in the same transaction; returns the served version.
    virtual std::int64_t KeepConfigRecorded(const std::string& /*text*/, const std::string& /*by*/,
                                            const AuditEntry* /*audit*/) {
        throw std::logic_error("storage: this storage keeps no remote configuration");
    }
    // What the instances sharing a database must agree on besides the data: the operator's console, the
    // operator token and the rate limits. Times are Unix milliseconds of the caller's clock.

    /// Opens a console session kept as the digest of its id: sessions unused for `idleMs` are dropped
    /// first, and the least recently used ones until fewer than `most` are left.
    /// `account` is the operator it belongs to ("" for one opened with the operator token).
    virtual void OpenConsoleSession(const std::string& digest, const std::string& label, std::int64_t now,
                                    std::int64_t idleMs, std::size_t most,
                                    const std::string& account = "") = 0;
    /// The label of the session of `digest` used within `idleMs` before `now`, which counts as used now;
    /// `account`, when given, is set to the operator it belongs to.
    virtual std::optional<std::string> UseConsoleSession(const std::string& digest, std::int64_t now,
                                                         std::int64_t idleMs,
                                                         std::string* account = nullptr) = 0;
    virtual void CloseConsoleSession(const std::string& digest) = 0;

    /// A console sign-in attempt from `client` at `now`. When the wait after its last failure is over, the
    /// attempt counts as the next failure in a row at once (so that attempts racing at several instances
    /// each count) and 0 is returned; SignInSucceeded undoes it. Otherwise the milliseconds still to wait.
    virtual std::int64_t StartSignIn(const std::string& client, std::int64_t now,
                                     const SignInBackoff& backoff) = 0;
    /// Forgets the failures of `client`.
    virtual void SignInSucceeded(const std::string& client) = 0;

    /// The digest of the operator token; nothing before one was kept.
    virtual std::optional<std::string> OperatorDigest() = 0;
    /// What the data takes, as last measured for its cap; nothing when it was not measured.
    virtual std::optional<std::uint64_t> DataBytes() { return std::nullopt; }
    /// Keeps `digest` as the operator token's when none is kept yet, or in any case with `replace`;
    /// returns the digest kept now. A change of the token ends every console session.
    virtual std::string KeepOperatorDigest(const std::string& digest, bool replace) = 0;

    /// Takes `cost` tokens from the bucket `kind` of `client` (full at first), in one step however many
    /// instances spend from it at once. It is taken when the bucket holds at least min(cost, capacity): a
    /// cost above the whole capacity is taken from a full bucket, which then owes the rest. Nothing when
    /// taken; else what the bucket holds at `now`, and nothing is taken.
    virtual std::optional<double> Spend(const std::string& kind, const std::string& client,
                                        const Allowance& allowance, double cost, std::int64_t now) = 0;
    /// Forgets the buckets of `kind` that are full again at `now`: they are as good as new.
    virtual void ForgetFullBuckets(const std::string& kind, const Allowance& allowance, std::int64_t now) = 0;

    // The console's named operators and the audit log of what people did. Every instance on one database
    // shares them; each change to an account is recorded with `audit` in its own transaction.

    /// Adds the account; false, and nothing written, when the name is taken.
    virtual bool AddOperator(const OperatorAccount& account, const AuditEntry& audit) = 0;
    virtual std::optional<OperatorAccount> OperatorByName(const std::string& name) = 0;
    /// Every account, by name.
    virtual std::vector<OperatorAccount> Operators() = 0;
    /// Writes the account's role, hash, secrets and whether it is disabled; with `endSessions` its console
    /// sessions end in the same transaction. False when there is no such account.
    virtual bool UpdateOperator(const OperatorAccount& account, bool endSessions,
                                const AuditEntry* audit) = 0;
    /// Takes time step `step` of the account's codes: false when that step or a later one was taken already,
    /// so a code seen by someone else cannot be used again.
    virtual bool TakeTotpStep(const std::string& name, std::int64_t step) = 0;
    /// Appends a line to the audit log.
    virtual void Audit(const AuditEntry& entry) = 0;
    /// The lines matching `query`, newest first, and how many match in all.
    virtual std::pair<std::vector<AuditEntry>, std::int64_t> AuditLog(const AuditQuery& query) = 0;

    /// Keeps `text` as a new version of the remote configuration's history (saved by `by`, with `audit` in
    /// the same transaction); returns its number.
    virtual std::int64_t AddConfigVersion(const std::string& text, const std::string& by,
                                          const AuditEntry* audit) = 0;
    /// The versions newest first (texts left out), and how many there are.
    virtual std::pair<std::vector<ConfigVersion>, std::int64_t> ConfigVersions(std::size_t offset,
                                                                               std::size_t limit) = 0;
    virtual std::optional<ConfigVersion> ConfigVersionOf(std::int64_t version) = 0;
};

}  // namespace gorlanth::server
