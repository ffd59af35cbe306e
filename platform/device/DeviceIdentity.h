// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace gorlanth {

/// The device-id query is not available (no permission, or no telephony on this device).
class DeviceIdUnavailable : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// The device facilities behind the player's device identifier.
class DeviceIdentity {
  public:
    virtual ~DeviceIdentity() = default;
    /// The telephony device id; throws DeviceIdUnavailable when the query raises.
    virtual std::optional<std::string> TelephonyDeviceId() = 0;
    /// The secure device id, or nullopt when there is none.
    virtual std::optional<std::string> SecureId() = 0;
    /// The first line of the network address file, or nullopt when it cannot be opened, read, or has no line.
    virtual std::optional<std::string> AddressFileFirstLine() = 0;
};

}  // namespace gorlanth
