#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace gorlanth {

class Component;
class Button;

/// The registered operation `op` of `target` with fixed arguments, resolved once. Throws
/// std::invalid_argument when the class has no such operation for that many arguments.
std::function<void()> BindOperation(Component& target, std::string_view op,
                                    std::vector<std::string> args = {});

/// A press of `button` runs the operation (the scene's "Class.Operation" binding).
void BindPress(Button& button, Component& target, std::string_view op, std::vector<std::string> args = {});

}  // namespace gorlanth
