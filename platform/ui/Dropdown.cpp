// SPDX-License-Identifier: MIT
#include "platform/ui/Dropdown.h"

#include <stdexcept>

#include "platform/engine/Engine.h"

namespace gorlanth {

// Listeners run over a copy, so one may add or remove listeners; each call reads `value` afresh,
// so after a nested Choose later listeners get the newer index.
void Dropdown::Choose(int index) {
    if (index < 0 || index >= static_cast<int>(options.size()))
        throw std::out_of_range("drop-down has no option " + std::to_string(index));
    if (index == value) return;
    value = index;
    auto listeners = onValueChanged;
    for (auto& fn : listeners) GetEngine().Guard(this, "onValueChanged", [&] { fn(value); });
}

}  // namespace gorlanth
