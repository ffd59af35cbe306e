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
    virtual bool ChangeStatus(std::int64_t id, PayoutStatus from, PayoutStatus to, const std::string& note,
                              const std::string& session) = 0;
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
    // What the instances sharing a database must agree on besides the data: the operator's console, the
    // operator token and the rate limits. Times are Unix milliseconds of the caller's clock.

    /// Opens a console session kept as the digest of its id: sessions unused for `idleMs` are dropped
    /// first, and the least recently used ones until fewer than `most` are left.
    virtual void OpenConsoleSession(const std::string& digest, const std::string& label, std::int64_t now,
                                    std::int64_t idleMs, std::size_t most) = 0;
    /// The label of the session of `digest` used within `idleMs` before `now`, which counts as used now.
    virtual std::optional<std::string> UseConsoleSession(const std::string& digest, std::int64_t now,
                                                         std::int64_t idleMs) = 0;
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
};

}  // namespace gorlanth::server
