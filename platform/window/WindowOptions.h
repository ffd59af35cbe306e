// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <optional>

namespace gorlanth {

/// What the command line says about drawing: the window and the screenshots.
struct WindowOptions {
    /// The font file (default: the back end's own).
    std::optional<std::filesystem::path> font;
};

}  // namespace gorlanth
