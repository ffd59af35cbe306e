// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <string>

namespace gorlanth {

/// Sends `state` ("READY=1", "STOPPING=1") as one datagram to the service manager's socket that
/// $NOTIFY_SOCKET names (a path, or "@name" for the abstract namespace), as systemd's Type=notify expects,
/// without its library. False when there is no such socket or the datagram did not go; nothing is said
/// then, as a server started by hand has nobody to tell.
bool NotifyServiceManager(const std::string& state, const std::function<const char*(const char*)>& getEnv);

}  // namespace gorlanth
