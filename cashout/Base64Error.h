// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace gorlanth {

/// A text that is not Base64: a character outside the alphabet, padding out of place, or a wrong length.
/// `what()` says which, in words for the operator; `Position()` is the offending character's index in the
/// text (0-based), or the text's length when the length is at fault.
class Base64Error : public std::runtime_error {
  public:
    Base64Error(const std::string& message, std::size_t position)
        : std::runtime_error(message), position_(position) {}
    std::size_t Position() const { return position_; }

  private:
    std::size_t position_;
};

}  // namespace gorlanth
