// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "localization/LocalizationManager.h"

namespace gorlanth {

/// The current language's text of `key` with its "{N}" filled, or "" when the table has no such text yet.
/// Unlike a plain lookup it never reloads the table, logs or throws: what a view shows must leave the
/// game's log and state as they are.
std::string ViewText(std::string_view key, const std::vector<LocalizeArgument>& arguments = {});

}  // namespace gorlanth
