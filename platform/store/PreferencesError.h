// SPDX-License-Identifier: MIT
#pragma once

#include <stdexcept>
#include <string>

namespace gorlanth {

/// The preferences store cannot be opened or its folder cannot be found or made (I/O error, permissions,
/// no home folder). Raised at open; a store that is open never raises.
class PreferencesError : public std::runtime_error {
  public:
    explicit PreferencesError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace gorlanth
