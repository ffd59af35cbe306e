// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "platform/net/WebClient.h"
#include "platform/online/KeptAccounts.h"
#include "platform/online/RequestPump.h"
#include "platform/remoteconfig/ServicesPlatform.h"

namespace gorlanth {

/// The services platform on the services server's HTTP interface under `address`: POST "/init", POST
/// "/signin" (answers {"player_id", "token"}), POST "/signin/token" with a kept token (the same answer for
/// the same player, 401 when the server no longer knows it), GET "/config" with the sign-in's token
/// (answers {"values": the configuration as a JSON object}).
///
/// With `kept`, the anonymous player lasts on the device: a sign-in first signs in again as the kept
/// player, and makes a new one (and keeps it) only when there is none or the server no longer knows it.
/// Either way the signed-in or the sign-in-failed notification is raised once.
class HttpServicesPlatform : public ServicesPlatform {
  public:
    /// `kept` (not owned, may be null: every sign-in is a new player) must outlive this.
    HttpServicesPlatform(WebClient& web, RequestPump& pump, std::string address,
                         KeptAccounts* kept = nullptr);

    PlatformTask Initialize() override;
    PlatformTask SignInAnonymously() override;
    std::string PlayerId() const override { return playerId_; }
    std::string Token() const override { return token_; }
    void FetchConfigs(const nlohmann::json& userAttributes, const nlohmann::json& appAttributes) override;

  private:
    WebRequest Post(const std::string& path, const WebForm& form);
    void SignInAfresh(const PlatformTask& task);
    /// Takes a sign-in answer; the failure's text, or "" when it named a player.
    std::string TakeAnswer(const WebResponse& r);
    void Finish(const PlatformTask& task, const std::string& failure);

    WebClient& web_;
    RequestPump& pump_;
    std::string address_;
    std::string playerId_;
    std::string token_;
    KeptAccounts* kept_ = nullptr;
};

/// Why a request failed, in one line: the error text, and the status for an HTTP error.
std::string DescribeFailure(const WebResponse& r);

}  // namespace gorlanth
