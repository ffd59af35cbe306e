#pragma once

#include <string>
#include <vector>

#include "platform/store/Preferences.h"

namespace gorlanth {

/// One parsed line of a scenario script. Which members are set depends on the kind.
struct ScenarioCommand {
    enum class Kind { Wait, Call, Press, Type, Slide, Choose, PrefSet, PrefDelete, Scene, Dump, Screenshot };

    Kind kind = Kind::Wait;
    /// 1-based line number in the script.
    int line = 0;
    /// The line as written, for messages.
    std::string source;
    /// call, press, type, slide, choose: the component class and its operation or field.
    std::string className;
    std::string member;
    /// call: the arguments as written.
    std::vector<std::string> args;
    /// type: the text; pref: the key; scene: the scene name; dump, screenshot: the file.
    std::string text;
    /// wait: game seconds; slide: the value; choose: the option index.
    double number = 0;
    /// pref set: the value with its type.
    PrefValue value;
};

}  // namespace gorlanth
