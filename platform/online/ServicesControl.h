// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace gorlanth {

/// What a scenario may do to the network and the services server of a run (`net`, `services`) and read
/// back for the state dump. The player's game never calls it. Each control throws std::invalid_argument for
/// what it cannot do.
class ServicesControl {
  public:
    virtual ~ServicesControl() = default;

    /// Every request fails with a connection error while off.
    virtual void SetNetworkOff(bool off) = 0;
    /// `services fault NAME KIND [TEXT]`.
    virtual void SetFault(const std::string& name, const std::string& kind, const std::string& text) = 0;
    virtual void SetGeo(const std::string& country, const std::string& ip) = 0;
    virtual void SetTime(std::optional<std::int64_t> unixTime) = 0;
    virtual void SetConfig(const std::string& text) = 0;
    /// {"forms", "cloud", "config", "analytics"} of the services server, for the state dump; null when no
    /// server runs in the game.
    virtual nlohmann::json Dump() = 0;
};

}  // namespace gorlanth
