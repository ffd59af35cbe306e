#pragma once

#include <cstdint>

namespace gorlanth {

/// The build number the player report prints beside the version. It belongs to the remote configuration's
/// component (as its class-wide `GameBundleVersion`); it lives here until that component does.
inline constexpr std::int32_t kGameBundleVersion = 265;

}  // namespace gorlanth
