// SPDX-License-Identifier: MIT
#include "platform/device/LinuxDeviceIdentity.h"

#include <fstream>

namespace gorlanth {

namespace {
// Answers identifier queries from the first line of a text file, without a trailing carriage
// return; the telephony query always throws. A blank first line gives an empty string, while an
// unopened or empty file gives nullopt.
std::optional<std::string> FirstLine(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    std::string line;
    if (!std::getline(in, line)) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}
}  // namespace

std::optional<std::string> LinuxDeviceIdentity::TelephonyDeviceId() {
    throw DeviceIdUnavailable("telephony device id is not available on this device");
}

std::optional<std::string> LinuxDeviceIdentity::SecureId() {
    auto line = FirstLine(machineIdPath_);
    // Here a missing line becomes an empty string, so the result always holds a value.
    return line ? line : std::optional<std::string>(std::string());
}

std::optional<std::string> LinuxDeviceIdentity::AddressFileFirstLine() {
    return FirstLine(addressPath_);
}

}  // namespace gorlanth
