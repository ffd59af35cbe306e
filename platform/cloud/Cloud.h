// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/online/PlatformTask.h"

namespace gorlanth {

/// The result of the cloud's prerequisite check.
enum class DependencyStatus {
    Available,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailablePermission,
    UnavailableUpdateRequired,
    UnavailableUpdating,
    UnavailableOther,
};

/// The status's name as logs show it ("Available", "UnavailableInvalid", ...).
const char* DependencyStatusName(DependencyStatus status);

/// The signed-in cloud user.
struct CloudUser {
    std::string UserId;
    /// Empty for an anonymous user.
    std::string DisplayName;
};

/// The cloud services: prerequisite check, anonymous authentication and the realtime database. A hosted
/// provider could stand behind it; ours talks to the local services server. Main thread only; completions
/// come from the frame loop's poll.
class Cloud {
  public:
    virtual ~Cloud() = default;

    /// Checks the prerequisites; `done` runs later with the status.
    virtual void CheckDependencies(std::function<void(DependencyStatus)> done) = 0;
    /// Anonymous sign-in; on success CurrentUser holds the user.
    virtual PlatformTask SignInAnonymously() = 0;
    virtual std::optional<CloudUser> CurrentUser() const = 0;
    /// Deletes the signed-in user's account (not its database record).
    virtual PlatformTask DeleteUser() = 0;
    /// Writes a value at a database path ("users/ID/User/CurrencyStar"), with the signed-in user's token.
    /// Sent without waiting; the task ends once the database has stored the value (or a later one issued
    /// for the same path) and fails when it refused it or could not be reached. Callers may drop it.
    virtual PlatformTask SetText(const std::string& path, const std::string& value) = 0;
    virtual PlatformTask SetInt(const std::string& path, std::int64_t value) = 0;
};

}  // namespace gorlanth
