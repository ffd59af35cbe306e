// SPDX-License-Identifier: MIT
#pragma once

#include <stdexcept>
#include <string>

namespace gorlanth {

/// A text that the JSON object mapper cannot turn into a record: not a JSON object, or a value of the wrong
/// type. The message names the key ("payout_country[2].ToUSD") and the problem.
class JsonMapError : public std::runtime_error {
  public:
    JsonMapError(std::string key, const std::string& problem)
        : std::runtime_error(key.empty() ? problem : "key \"" + key + "\": " + problem),
          key_(std::move(key)),
          problem_(problem) {}
    /// The key at fault, "" when the text as a whole is.
    const std::string& Key() const { return key_; }
    /// What is wrong, without the key.
    const std::string& Problem() const { return problem_; }

  private:
    std::string key_;
    std::string problem_;
};

}  // namespace gorlanth
