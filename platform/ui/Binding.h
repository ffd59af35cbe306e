// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Button.h"

namespace gorlanth {

/// The member operation `op` of `target` with its arguments fixed now (converted to the operation's
/// parameter types at once, so nothing the caller passed is kept by reference). A misspelt operation or
/// arguments that do not fit are compile errors. The target may go before the control that calls it (a
/// kept button, a destroyed panel): once it is destroyed, or its object freed, a call does nothing.
template <class T, class R, class... Params, class... Args>
requires std::is_base_of_v<Component, T> &&
    std::is_constructible_v<std::tuple<std::remove_cvref_t<Params>...>, Args &&...>
        std::function<void()> BindOperation(std::type_identity_t<T>& target, R (T::*op)(Params...),
                                            Args&&... args) {
    Ref<T> t = &target;
    return [t, op, bound = std::tuple<std::remove_cvref_t<Params>...>(std::forward<Args>(args)...)] {
        T* c = t;
        if (!c || c->IsDestroyed()) return;
        // Each call gets its own copy of the arguments, as a call by name converts them afresh.
        auto call = bound;
        std::apply([&](auto&... a) { (c->*op)(a...); }, call);
    };
}

/// A press of `button` runs `op` on `target` (see BindOperation); a failure is logged as the button's.
template <class T, class R, class... Params, class... Args>
requires std::is_base_of_v<Component, T> &&
    std::is_constructible_v<std::tuple<std::remove_cvref_t<Params>...>, Args &&...> void
    BindPress(Button& button, std::type_identity_t<T>& target, R (T::*op)(Params...), Args&&... args) {
    button.AddListener(BindOperation<T>(target, op, std::forward<Args>(args)...));
}

/// The registered operation `op` of `target` by name, with arguments as text converted at each call, resolved
/// once: the form for names that come from outside the code. Throws std::invalid_argument when the class has
/// no such operation for that many arguments.
std::function<void()> BindOperation(Component& target, std::string_view op,
                                    std::vector<std::string> args = {});

/// A press of `button` runs the operation named `op` (see the named BindOperation).
void BindPress(Button& button, Component& target, std::string_view op, std::vector<std::string> args = {});

}  // namespace gorlanth
