// SPDX-License-Identifier: MIT
#pragma once

#include <stdexcept>
#include <string>

namespace gorlanth {

/// The settings file cannot be used. The message names the file, the key (when one is at fault) and the
/// problem; it never holds the value of a secret.
class SettingsError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace gorlanth
