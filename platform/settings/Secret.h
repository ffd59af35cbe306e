// SPDX-License-Identifier: MIT
#pragma once

#include <ostream>
#include <string>

namespace gorlanth {

/// A setting that must never reach the log or a dump (the report pass phrase, the ad key). It prints as
/// "(hidden)"; the value comes out only through Reveal().
class Secret {
  public:
    Secret() = default;
    explicit Secret(std::string value) : value_(std::move(value)) {}
    static Secret FromJsonText(std::string value) { return Secret(std::move(value)); }

    const std::string& Reveal() const { return value_; }
    bool Empty() const { return value_.empty(); }
    bool operator==(const Secret&) const = default;

    static constexpr const char* kShown = "(hidden)";

  private:
    std::string value_;
};

inline std::ostream& operator<<(std::ostream& out, const Secret&) {
    return out << Secret::kShown;
}

}  // namespace gorlanth
