// SPDX-License-Identifier: MIT
#pragma once

#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace gorlanth::server {

/// A remote configuration refused by the check of what the game reads, naming the field.
class ConfigFieldError : public std::invalid_argument {
  public:
    ConfigFieldError(std::string field, const std::string& message)
        : std::invalid_argument(field + ": " + message), field_(std::move(field)) {}
    /// Where it is: "game_payout_data.payout_country[2].NeedWatch", or a top-level key.
    const std::string& Field() const { return field_; }

  private:
    std::string field_;
};

/// Checks a configuration an operator sends against what the game reads of it: the price table
/// ("game_payout_data", its rows' Country, Min, Max, ToUSD and NeedWatch) and the promo codes
/// ("game_promocode": Name, Reward, Type, Ads) are required, each given as an object or a text holding one;
/// "game_version_Android" is optional. Types and ranges are the game's (32-bit whole numbers, a positive
/// single-precision factor, Min up to Max); a key the game does not read is refused, so that a misspelt one
/// is not silently lost. Returns the values as served; throws ConfigFieldError, or std::invalid_argument for
/// a text that is no JSON object.
nlohmann::json CheckConfigSchema(const std::string& text);

}  // namespace gorlanth::server
