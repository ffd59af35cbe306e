#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace gorlanth::server {

/// A payout form as received: its fields in the order they were sent.
struct StoredForm {
    std::int64_t id = 0;
    /// UTC, "YYYY-MM-DDTHH:MM:SSZ".
    std::string received;
    std::vector<std::pair<std::string, std::string>> fields;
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
};

/// Whom a token belongs to. The services platform and the cloud keep separate anonymous accounts.
enum class AccountKind { Services, Cloud };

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

/// Where the services server keeps what it is sent. SQLite here; a database server could take its place.
/// Every call is safe from any thread and each is atomic; one that finds no room throws StorageFull.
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

    virtual std::int64_t AddForm(const std::vector<std::pair<std::string, std::string>>& fields) = 0;
    virtual std::vector<StoredForm> Forms() = 0;

    /// Stores the events not seen before; returns how many were new.
    virtual std::size_t AddEvents(const std::vector<StoredEvent>& events) = 0;
    virtual std::vector<StoredEvent> Events() = 0;
    /// Events received per name.
    virtual std::map<std::string, std::int64_t> EventCounts() = 0;
};

}  // namespace gorlanth::server
