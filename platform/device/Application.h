#pragma once

namespace gorlanth {

/// The application's version text (decimal digits and dots), the build's, and its store identifier.
inline constexpr const char* kApplicationVersion = GORLANTH_VERSION;
inline constexpr const char* kApplicationId = "com.kelvarn.Gorlanth";

}  // namespace gorlanth
