// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <map>
#include <mutex>

#include "server/Storage.h"

struct sqlite3;
struct sqlite3_stmt;

namespace gorlanth::server {

/// Storage in one SQLite file in WAL mode: an answer is sent only after its write has committed, so what
/// was acknowledged survives the server being killed.
class SqliteStorage : public Storage {
  public:
    /// Opens (or makes) the database at `file` (never through a symbolic link); ":memory:" keeps it in
    /// memory. Past `maxBytes` (0: no cap) writes fail with StorageFull. With `verify`, every page of an
    /// existing file is checked first. Throws StorageDamaged for a file that is not a database or is
    /// damaged, std::runtime_error for other failures.
    explicit SqliteStorage(const std::string& file, std::uint64_t maxBytes = 0, bool verify = false);
    ~SqliteStorage() override;
    SqliteStorage(const SqliteStorage&) = delete;
    SqliteStorage& operator=(const SqliteStorage&) = delete;

    /// From now on the file is this process's alone: no other may open it until this storage goes, which
    /// spares each commit the locks and the shared index another process would need.
    void ForThisProcessOnly();
    /// From now on a commit returns once the operating system holds it, without waiting for the disk at
    /// checkpoints: what was acknowledged still survives the process being killed, but a crash of the
    /// operating system or a power cut may leave the file damaged. For the game's own stand-in server on
    /// the virtual clock, which commits every second of play, many thousand times a second of real time,
    /// and sets a damaged file aside at its next start.
    void WithoutDiskSyncs();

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
    std::pair<std::vector<ConfigVersion>, std::int64_t> ConfigVersions(std::size_t offset,
                                                                       std::size_t limit) override;
    std::optional<ConfigVersion> ConfigVersionOf(std::int64_t version) override;

  private:
    class Statement;
    void Exec(const char* sql);
    void SetUp(std::uint64_t maxBytes, bool verify);
    /// The statement for `sql` (a string literal), prepared on first use and kept until the storage goes.
    sqlite3_stmt* Kept(const char* sql);
    /// Adds `column` (with its declaration) to `table` when a database of an older version lacks it.
    void AddColumn(const char* table, const char* column, const char* declaration);
    /// The forms matching `where` (a condition on f, with one optional bound text), oldest first.
    std::vector<StoredForm> SelectForms(const char* where, const std::string* value, std::int64_t id = 0);

    /// Appends to the audit log inside the caller's transaction (the mutex held).
    void InsertAudit(const AuditEntry& entry);
    std::vector<OperatorAccount> SelectOperators(const std::string* name);

    std::mutex mutex_;
    sqlite3* db_ = nullptr;
    std::map<const char*, sqlite3_stmt*> kept_;
};

}  // namespace gorlanth::server
