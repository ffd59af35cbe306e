// SPDX-License-Identifier: MIT
#pragma once

#include <stdexcept>
#include <string>

namespace gorlanth {

/// A lookup of a language or a key that the language tables do not hold. Its message is the game's own:
/// "Language not found: <language>" or "Translation not found#1: <key>".
class KeyNotFoundError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace gorlanth
