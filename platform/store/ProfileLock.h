#pragma once

#include <filesystem>

namespace gorlanth {

/// An exclusive lock on the "prefs.lock" file of a profile folder, held for the object's lifetime, so one
/// profile has one Gorlanth process at a time. The kernel drops it when the process dies, however it dies.
class ProfileLock {
  public:
    /// Takes the lock without waiting. Throws ProfileLockedError when another holder has it, PreferencesError
    /// when the lock file cannot be made.
    explicit ProfileLock(const std::filesystem::path& folder);
    ~ProfileLock();

    ProfileLock(const ProfileLock&) = delete;
    ProfileLock& operator=(const ProfileLock&) = delete;

  private:
    int fd_ = -1;
};

}  // namespace gorlanth
