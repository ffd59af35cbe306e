// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <string>

#include "platform/store/PreferencesError.h"

namespace gorlanth {

/// Another process holds the profile folder's lock; nothing in the folder was touched.
class ProfileLockedError : public PreferencesError {
  public:
    explicit ProfileLockedError(const std::filesystem::path& folder)
        : PreferencesError("profile " + folder.string() + " is in use by another Gorlanth process"),
          folder_(folder) {}

    const std::filesystem::path& Folder() const { return folder_; }

  private:
    std::filesystem::path folder_;
};

}  // namespace gorlanth
