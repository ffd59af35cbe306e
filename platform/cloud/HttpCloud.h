// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include "platform/cloud/Cloud.h"
#include "platform/net/WebClient.h"
#include "platform/online/KeptAccounts.h"
#include "platform/online/RequestPump.h"

namespace gorlanth {

/// The cloud on the services server's HTTP interface under `address`: GET "/status" (answers {"status":
/// a status name}), POST "/auth/anonymous" (answers {"user_id", "token", "display_name"}), POST
/// "/auth/token" with a kept token (the same answer for the same user, 401 when the server no longer knows
/// it), POST "/auth/delete" and PUT "/db/PATH" with the value as a JSON body, both with the user's token.
///
/// The anonymous account lasts on the device as a hosted platform's does: with `kept`, a sign-in first
/// signs in again as the kept user, and makes a new one (and keeps it) only when there is none or the
/// server no longer knows it; any other failure fails the sign-in, so an unreachable server never costs the
/// player the account. Deleting the account forgets what `kept` holds.
class HttpCloud : public Cloud {
  public:
    /// `kept` (not owned, may be null: every sign-in is a new user) must outlive this.
    HttpCloud(WebClient& web, RequestPump& pump, std::string address, KeptAccounts* kept = nullptr);

    void CheckDependencies(std::function<void(DependencyStatus)> done) override;
    PlatformTask SignInAnonymously() override;
    std::optional<CloudUser> CurrentUser() const override { return user_; }
    PlatformTask DeleteUser() override;
    PlatformTask SetText(const std::string& path, const std::string& value) override;
    PlatformTask SetInt(const std::string& path, std::int64_t value) override;

    /// The database address of `path`: each segment percent-encoded, so no segment can change the address.
    std::string DatabaseUrl(const std::string& path) const;

    /// Writes waiting for their turn.
    std::size_t QueuedWrites() const { return queue_.size(); }

  private:
    void SignInAfresh(const PlatformTask& task);
    /// Takes a sign-in answer: true when it named a user and a token.
    bool TakeAnswer(const WebResponse& r, const PlatformTask& task);
    WebRequest Send(std::string method, const std::string& url, std::string body);
    PlatformTask Write(const std::string& path, std::string jsonValue);
    void SendNextWrite();

    struct PendingWrite {
        std::string path;
        std::string body;
        /// The tasks of this write and of the earlier ones it replaced: all end with its answer.
        std::vector<PlatformTask> tasks;
    };
    /// Writes go one at a time, in the order they were issued: on parallel connections a later value could
    /// land first and an older one stay. A queued write to a path replaces an earlier queued one to it.
    std::vector<PendingWrite> queue_;
    bool writing_ = false;
    WebClient& web_;
    RequestPump& pump_;
    std::string address_;
    std::optional<CloudUser> user_;
    std::string token_;
    KeptAccounts* kept_ = nullptr;
};

}  // namespace gorlanth
