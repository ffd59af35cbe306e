// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>

#include "platform/device/DeviceIdentity.h"

namespace gorlanth {

/// Linux: no telephony (the query raises), the secure id is the first line of the machine-id file, and the
/// address file is the Wi-Fi interface's. Both paths are settings so tests can point them at fixtures.
class LinuxDeviceIdentity : public DeviceIdentity {
  public:
    LinuxDeviceIdentity(std::filesystem::path machineIdPath = "/etc/machine-id",
                        std::filesystem::path addressPath = "/sys/class/net/wlan0/address")
        : machineIdPath_(std::move(machineIdPath)), addressPath_(std::move(addressPath)) {}

    std::optional<std::string> TelephonyDeviceId() override;
    std::optional<std::string> SecureId() override;
    std::optional<std::string> AddressFileFirstLine() override;

  private:
    std::filesystem::path machineIdPath_;
    std::filesystem::path addressPath_;
};

}  // namespace gorlanth
