// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "server/Storage.h"

struct pg_conn;

namespace gorlanth::server {

/// Storage in a PostgreSQL database that several server instances may share: every call is one
/// transaction, committed before it returns, so what one instance acknowledged every other one sees.
/// Connections come from a small pool; one lost with the database server is made anew on the next call.
class PgStorage : public Storage {
  public:
    /// The schema version this server writes; a database at a later one is refused.
    static constexpr int kSchemaVersion = 7;
    /// How long a measured size of the data stands before it is measured again.
    static constexpr std::chrono::seconds kMeasureEvery{1};

    /// Connects to `url` ("postgresql://user@host/db" or "host=... dbname=..."; a password belongs in
    /// the password file libpq reads, never here) and brings the schema up to date. At most
    /// `connections` are open at once. Past `maxBytes` (0: no cap) of data in the schema's tables, writes
    /// that add data fail with StorageFull (see MakeRoom for how close it holds). Throws StorageUnavailable
    /// when the database cannot be reached, std::runtime_error for a database that is newer than this server
    /// or any other failure.
    explicit PgStorage(const std::string& url, std::size_t connections = 8, std::uint64_t maxBytes = 0);
    ~PgStorage() override;
    PgStorage(const PgStorage&) = delete;
    PgStorage& operator=(const PgStorage&) = delete;

    /// "database D on H as U": what a log line may say of `url`, without its password. Throws
    /// std::invalid_argument for a text libpq cannot read.
    static std::string Describe(const std::string& url);
    /// True when `url` names a password itself.
    static bool HasPassword(const std::string& url);

    void AddAccount(AccountKind kind, const std::string& userId, const std::string& tokenDigest) override;
    std::optional<std::string> AccountOf(AccountKind kind, const std::string& tokenDigest) override;
    bool CloseAccount(AccountKind kind, const std::string& userId) override;
    bool WriteCloud(const std::string& path, const CloudValue& value, const std::string& account,
                    std::uint64_t accountLimit) override;
    std::vector<std::pair<std::string, CloudValue>> CloudNodes() override;
    std::int64_t AddForm(const std::vector<std::pair<std::string, std::string>>& fields,
                         const std::string& owner = "", const std::string& client = "") override;
    std::vector<StoredForm> Forms() override;
    std::optional<StoredForm> FormById(std::int64_t id) override;
    std::vector<StoredForm> FormsOf(const std::string& owner) override;
    bool ChangeStatus(std::int64_t id, PayoutStatus from, PayoutStatus to, const std::string& note,
                      const std::string& session, const AuditEntry* audit = nullptr) override;
    std::vector<PayoutChange> History(std::int64_t id) override;
    void SetFormFacts(std::int64_t id, const FormFacts& facts) override;
    std::vector<std::int64_t> FormsNeedingFacts(std::size_t limit) override;
    void MarkFactsStale(const std::string& owner) override;
    std::vector<std::int64_t> FormsSharing(const std::string& key, const std::string& value,
                                           std::int64_t except) override;
    std::vector<OwnerForm> OwnerForms(const std::string& owner) override;
    std::pair<std::vector<QueueRow>, std::int64_t> QueryForms(const FormQuery& query) override;
    void AnalyzeForms() override;
    std::size_t AddEvents(const std::vector<StoredEvent>& events) override;
    std::vector<StoredEvent> Events() override;
    double SumOfEvents(const std::string& owner, const std::string& name, const std::string& param,
                       std::int64_t after, std::optional<std::int64_t> upTo, double otherwise) override;
    std::map<std::string, std::int64_t> EventCounts() override;
    std::optional<StoredConfig> ConfigUnless(std::int64_t known) override;
    std::int64_t KeepConfig(const std::string& text, bool onlyFirst) override;
    void OpenConsoleSession(const std::string& digest, const std::string& label, std::int64_t now,
                            std::int64_t idleMs, std::size_t most, const std::string& account = "") override;
    std::optional<std::string> UseConsoleSession(const std::string& digest, std::int64_t now,
                                                 std::int64_t idleMs,
                                                 std::string* account = nullptr) override;
    void CloseConsoleSession(const std::string& digest) override;
    std::int64_t StartSignIn(const std::string& client, std::int64_t now,
                             const SignInBackoff& backoff) override;
    void SignInSucceeded(const std::string& client) override;
    std::optional<std::string> OperatorDigest() override;
    std::string KeepOperatorDigest(const std::string& digest, bool replace) override;
    std::optional<double> Spend(const std::string& kind, const std::string& client,
                                const Allowance& allowance, double cost, std::int64_t now) override;
    void ForgetFullBuckets(const std::string& kind, const Allowance& allowance, std::int64_t now) override;
    bool AddOperator(const OperatorAccount& account, const AuditEntry& audit) override;
    std::optional<OperatorAccount> OperatorByName(const std::string& name) override;
    std::vector<OperatorAccount> Operators() override;
    bool UpdateOperator(const OperatorAccount& account, bool endSessions, const AuditEntry* audit) override;
    bool TakeTotpStep(const std::string& name, std::int64_t step) override;
    void Audit(const AuditEntry& entry) override;
    std::pair<std::vector<AuditEntry>, std::int64_t> AuditLog(const AuditQuery& query) override;
    std::int64_t AddConfigVersion(const std::string& text, const std::string& by,
                                  const AuditEntry* audit) override;
    std::int64_t KeepConfigRecorded(const std::string& text, const std::string& by,
                                    const AuditEntry* audit) override;
    std::pair<std::vector<ConfigVersion>, std::int64_t> ConfigVersions(std::size_t offset,
                                                                       std::size_t limit) override;
    std::optional<ConfigVersion> ConfigVersionOf(std::int64_t version) override;

    class Session;

  private:
    pg_conn* Connect();
    pg_conn* Take();
    void Give(pg_conn* conn, bool healthy);
    /// Runs `work` in one transaction on a pooled connection. A connection found broken when the
    /// transaction begins (the database restarted since it was last used) is replaced once, as nothing
    /// of the work was sent yet.
    template <typename Work>
    auto Transaction(Work&& work);
    void Migrate();
    /// Throws StorageFull when a write adding about `bytes` would take the data past its cap. The size is
    /// measured (every table, index and TOAST of the schema, in whole pages) at most every kMeasureEvery and
    /// grown by what this instance adds in between; what other instances added since the last measure is
    /// not in it, so the data may pass the cap by that much.
    void MakeRoom(Session& s, std::size_t bytes);

  public:
    std::optional<std::uint64_t> DataBytes() override {
        std::lock_guard lock(sizeMutex_);
        if (!everMeasured_) return std::nullopt;
        return size_;
    }

  private:
    /// The forms `where` (a condition on f, the form, with $1... bound to `params`) picks, oldest first.
    std::vector<StoredForm> SelectForms(const std::string& where, const std::vector<std::string>& params);
    /// Appends to the audit log, or to the configuration's history, in the caller's transaction.
    static void InsertAudit(Session& s, const AuditEntry& entry);
    static std::int64_t InsertConfigVersion(Session& s, const std::string& text, const std::string& by,
                                            const AuditEntry* audit);

    std::string url_;
    std::size_t maxConnections_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<pg_conn*> idle_;
    std::size_t open_ = 0;

    std::uint64_t maxBytes_;
    std::mutex sizeMutex_;
    std::uint64_t size_ = 0;
    std::chrono::steady_clock::time_point measured_{};
    bool everMeasured_ = false;
};

}  // namespace gorlanth::server
