// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace gorlanth {

/// The credentials of one anonymous account: whom it names and the token that signs in as it. The token
/// is a secret: it goes to the server that issued it and nowhere else (no log line, dump or event).
struct KeptAccount {
    std::string id;
    std::string token;
};

/// The two anonymous accounts of this device (the cloud's and the services platform's), kept in a file of
/// the profile so that the next start signs in as the same players. The file is JSON,
/// {"cloud": {"id", "token"}, "services": {"id", "token"}}, owner-only (0600), and follows the profile's
/// rules: a link, a pipe, a file of another user's or one with a second name is neither read nor replaced
/// (a warning says so once, and sign-ins are not kept for the run). A damaged file counts as none and is
/// replaced at the next sign-in. Main thread only.
class KeptAccounts {
  public:
    /// The file's name in the profile folder.
    static constexpr const char* kFileName = "accounts.json";
    /// A larger file is not read: two ids and two tokens take well under a kilobyte.
    static constexpr std::size_t kMaxBytes = 16 * 1024;

    enum class Kind { Cloud, Services };

    /// Reads `file` now; "" keeps nothing (every sign-in is a new account).
    explicit KeptAccounts(std::filesystem::path file);

    /// The account kept for `kind`, if any.
    std::optional<KeptAccount> Get(Kind kind) const;
    /// Keeps `account` for `kind` with the other kind's, replacing the file as a whole (a crash leaves the
    /// old file or the new one). False when it could not be written (a warning says why).
    bool Keep(Kind kind, const KeptAccount& account);
    /// Removes the file and both accounts, as the deletion of the cloud account wipes the profile.
    void Forget();

  private:
    void Load();
    bool Save();
    void Warn(const std::string& why);

    std::filesystem::path file_;
    std::optional<KeptAccount> cloud_;
    std::optional<KeptAccount> services_;
    /// The file may not be used (not ours, not a regular file): it is left as it is.
    bool refused_ = false;
};

}  // namespace gorlanth
