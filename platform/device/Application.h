#pragma once

namespace gorlanth {

/// The application's version text (decimal digits and dots) and its store identifier.
inline constexpr const char* kApplicationVersion = "1.0.5";
inline constexpr const char* kApplicationId = "com.kelvarn.Gorlanth";

}  // namespace gorlanth
