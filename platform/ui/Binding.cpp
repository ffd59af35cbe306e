// SPDX-License-Identifier: MIT
#include "platform/ui/Binding.h"

#include <stdexcept>

#include "platform/engine/ClassInfo.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Button.h"

namespace gorlanth {

std::function<void()> BindOperation(Component& target, std::string_view op, std::vector<std::string> args) {
    const OperationInfo* info = target.Class().FindOperation(op, args.size());
    if (!info)
        throw std::invalid_argument(std::string(target.ClassName()) + " has no operation " + std::string(op) +
                                    " taking " + std::to_string(args.size()) + " arguments");
    // The target may go before the control that calls it (a kept button, a destroyed panel): then the
    // press does nothing.
    Ref<Component> t = &target;
    return [t, info, args = std::move(args)] {
        if (Component* c = t; c && !c->IsDestroyed()) info->invoke(*c, args);
    };
}

void BindPress(Button& button, Component& target, std::string_view op, std::vector<std::string> args) {
    button.AddListener(BindOperation(target, op, std::move(args)));
}

}  // namespace gorlanth
