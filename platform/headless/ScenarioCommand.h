// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/store/Preferences.h"

namespace gorlanth {

/// One parsed line of a scenario script. Which members are set depends on the kind.
struct ScenarioCommand {
    enum class Kind {
        Wait,
        Call,
        Press,
        Type,
        Slide,
        Choose,
        PrefSet,
        PrefDelete,
        Scene,
        Dump,
        Net,
        ServicesFault,
        ServicesGeo,
        ServicesTime,
        ServicesConfig,
        Ads,
        Screenshot,
        Tap,
        Key,
    };

    Kind kind = Kind::Wait;
    /// 1-based line number in the script.
    int line = 0;
    /// The line as written, for messages.
    std::string source;
    /// call, press, type, slide, choose: the component class and its operation or field.
    std::string className;
    std::string member;
    /// call: the arguments as written; ads: the action ("available", "finish", "close", "impression",
    /// "banner fail", "banner load") in `member` and its arguments here.
    std::vector<std::string> args;
    /// type: the text; pref: the key; scene: the scene name; dump, screenshot, services config: the file;
    /// services fault: the body of `json`; services geo: the country; services time: "real" or the Unix time.
    std::string text;
    /// services fault: the service (className) and the kind (member); services geo: the IP (member).
    /// net: 1 for off, 0 for on.
    /// wait: game seconds; slide: the value; choose: the option index.
    double number = 0;
    /// key: the key, by its name as KeyNamed reads it, in `text`.
    /// tap: the point on the canvas (y up from the bottom-left corner).
    double x = 0, y = 0;
    /// pref set: the value with its type.
    PrefValue value;
    /// ads impression: the revenue and the lifetime revenue as read, nullopt for `none`.
    std::optional<double> revenue;
    std::optional<double> lifetimeRevenue;
    /// services time: the Unix time, nullopt for `real`.
    std::optional<std::int64_t> unixTime;
};

}  // namespace gorlanth
