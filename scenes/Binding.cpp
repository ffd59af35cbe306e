/*
 * Looks an operation up by name and argument count while the scene is being wired, so a wrong name
 * throws then and not at the first press.
 */
#include "scenes/Binding.h"

#include <stdexcept>

#include "platform/engine/ClassInfo.h"
#include "platform/engine/Component.h"
#include "platform/ui/Button.h"

namespace gorlanth {

std::function<void()> BindOperation(Component& target, std::string_view op, std::vector<std::string> args) {
    const OperationInfo* info = target.Class().FindOperation(op, args.size());
    if (!info)
        throw std::invalid_argument(std::string(target.ClassName()) + " has no operation " + std::string(op) +
                                    " taking " + std::to_string(args.size()) + " arguments");
    // The closure owns its arguments but holds bare pointers to the target and its OperationInfo,
    // so both must outlive it.
    Component* t = &target;
    return [t, info, args = std::move(args)] { info->invoke(*t, args); };
}

void BindPress(Button& button, Component& target, std::string_view op, std::vector<std::string> args) {
    button.AddListener(BindOperation(target, op, std::move(args)));
}

}  // namespace gorlanth
