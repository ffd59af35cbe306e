// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace gorlanth {

/// An exclusive lock on the profile folder itself, held for the object's lifetime, so one profile has one
/// Gorlanth process at a time. Nothing inside the folder (a file deleted or replaced while a game runs)
/// can lose it; the kernel drops it when the process dies, however it dies.
class ProfileLock {
  public:
    /// Checks the folder belongs to this user, takes the lock without waiting, then narrows the folder to
    /// 0700 when group or others may write in it (one line in `warnings`). Throws ProfileLockedError when
    /// another holder has it (nothing is changed), PreferencesError when the folder is not this user's or
    /// cannot be opened, locked or narrowed.
    ProfileLock(const std::filesystem::path& folder, std::vector<std::string>& warnings);
    ~ProfileLock();

    ProfileLock(const ProfileLock&) = delete;
    ProfileLock& operator=(const ProfileLock&) = delete;

  private:
    int fd_ = -1;
};

}  // namespace gorlanth
