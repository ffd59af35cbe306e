#pragma once

#include <string>

#include "platform/net/WebClient.h"
#include "platform/online/RequestPump.h"
#include "platform/remoteconfig/ServicesPlatform.h"

namespace gorlanth {

/// The services platform on the services server's HTTP interface under `address`: POST "/init", POST
/// "/signin" (answers {"player_id", "token"}), GET "/config" with the sign-in's token (answers {"values":
/// the configuration as a JSON object}).
class HttpServicesPlatform : public ServicesPlatform {
  public:
    HttpServicesPlatform(WebClient& web, RequestPump& pump, std::string address);

    PlatformTask Initialize() override;
    PlatformTask SignInAnonymously() override;
    std::string PlayerId() const override { return playerId_; }
    std::string Token() const override { return token_; }
    void FetchConfigs(const nlohmann::json& userAttributes, const nlohmann::json& appAttributes) override;

  private:
    WebRequest Post(const std::string& path, const WebForm& form);

    WebClient& web_;
    RequestPump& pump_;
    std::string address_;
    std::string playerId_;
    std::string token_;
};

/// Why a request failed, in one line: the error text, and the status for an HTTP error.
std::string DescribeFailure(const WebResponse& r);

}  // namespace gorlanth
