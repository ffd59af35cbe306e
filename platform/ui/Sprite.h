// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <string>

namespace gorlanth {

/// A picture. The drawing back end finds its pixels by name; `width` and `height` are its natural size.
struct Sprite {
    std::string name;
    int width = 0;
    int height = 0;
};
using SpriteRef = std::shared_ptr<const Sprite>;

}  // namespace gorlanth
