// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace gorlanth {

/// The origin of an http or https address: "scheme://host:port", scheme and host lowered, the port always
/// written (80 or 443 when the address gives none). None for anything else, and for an address with user
/// details before its host ("http://a@b/"), whose host a reader could mistake.
std::optional<std::string> OriginOf(std::string_view url);

/// Whether both addresses have an origin and it is the same one: where a secret of one may go to the other.
bool SameOrigin(std::string_view a, std::string_view b);

}  // namespace gorlanth
