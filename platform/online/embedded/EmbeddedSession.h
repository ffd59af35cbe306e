// SPDX-License-Identifier: MIT
#pragma once

#include "platform/online/OnlineSession.h"

namespace gorlanth {

/// The session of a played game: libcurl web requests and, when the settings name it, the services server
/// started inside the process on 127.0.0.1 with free ports, its data under the profile folder. Its controls
/// switch the network off and set what that server answers.
OpenedSession OpenEmbeddedSession(Settings& settings, const std::string& settingsFile,
                                  const std::filesystem::path& profile,
                                  const std::filesystem::path& analyticsQueue);

}  // namespace gorlanth
