// SPDX-License-Identifier: MIT
#pragma once

#include <stdexcept>

namespace gorlanth {

/// The report pass phrase could not be had or is not usable. The message names where it was looked for (a
/// file, a settings key) and what is wrong, and never holds the phrase or a piece of it.
class PassPhraseError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace gorlanth
