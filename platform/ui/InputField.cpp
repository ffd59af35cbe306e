#include "platform/ui/InputField.h"

#include "platform/engine/Engine.h"

namespace gorlanth {

void InputField::SetText(std::string t) {
    if (t == text) return;
    text = std::move(t);
    auto listeners = onValueChanged;
    for (auto& fn : listeners) GetEngine().Guard(this, "onValueChanged", [&] { fn(text); });
}

}  // namespace gorlanth
