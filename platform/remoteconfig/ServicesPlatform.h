// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/online/PlatformTask.h"

namespace gorlanth {

/// Where the configuration a fetch reports came from.
enum class ConfigOrigin { None, Default, Cached, Remote };

/// What the fetch-completed notification carries.
struct ConfigResponse {
    ConfigOrigin origin = ConfigOrigin::None;
    /// "Success" or "Failed".
    std::string status;
};

/// The services platform: its initialisation, its own anonymous sign-in and its remote configuration. A
/// hosted provider could stand behind it; ours talks to the local services server. Main thread only; every
/// completion and notification comes from the frame loop's poll.
class ServicesPlatform {
  public:
    virtual ~ServicesPlatform() = default;

    /// Initialises the platform (no options).
    virtual PlatformTask Initialize() = 0;
    /// Anonymous sign-in (no options); raises the signed-in or the sign-in-failed notification before the
    /// task ends.
    virtual PlatformTask SignInAnonymously() = 0;
    /// The signed-in player's id ("" before sign-in).
    virtual std::string PlayerId() const = 0;
    /// The signed-in player's token ("" before sign-in), for requests that must show who sends them. A
    /// secret: never logged, dumped or sent anywhere but to the platform's own server.
    virtual std::string Token() const = 0;
    Notification<> SignedIn;
    /// With the failure's text.
    Notification<const std::string&> SignInFailed;

    /// Asks for the remote configuration with the given user and app attribute records (JSON objects). Its
    /// end raises FetchCompleted, also when the fetch failed (the configuration held before stays).
    virtual void FetchConfigs(const nlohmann::json& userAttributes, const nlohmann::json& appAttributes) = 0;
    Notification<const ConfigResponse&> FetchCompleted;

    /// Typed values of the configuration held now, by key. A text value is given as it is, any other JSON
    /// value as its JSON text; `fallback` for an absent key.
    std::string GetString(const std::string& key, const std::string& fallback) const;
    /// A whole number, or a text holding one; `fallback` for an absent key or any other value.
    std::int64_t GetInt(const std::string& key, std::int64_t fallback) const;
    bool HasKey(const std::string& key) const { return config_.contains(key); }
    /// The configuration held now (a JSON object).
    const nlohmann::json& Config() const { return config_; }

  protected:
    nlohmann::json config_ = nlohmann::json::object();
};

}  // namespace gorlanth
