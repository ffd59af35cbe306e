// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace gorlanth {

/// The deepest nesting of arrays and objects taken from outside (answers, files, forms). The game's own
/// documents stay far below it; a deeper one would overflow the stack when it is written out or copied.
inline constexpr int kMaxJsonDepth = 64;

/// Parses `text` like nlohmann::json::parse, except that a document nesting deeper than `maxDepth` fails as
/// malformed text does: nlohmann::json::parse_error, or with `allowExceptions` false a discarded value.
/// The parser itself does not recurse, so the deep part is skipped without being built.
inline nlohmann::json ParseBoundedJson(std::string_view text, bool allowExceptions = true,
                                       int maxDepth = kMaxJsonDepth) {
    using Json = nlohmann::json;
    bool tooDeep = false;
    // `depth` counts the containers around the one starting, so the outermost one starts at 0.
    Json::parser_callback_t keep = [&](int depth, Json::parse_event_t event, Json&) {
        if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
            depth >= maxDepth) {
            tooDeep = true;
            return false;
        }
        return true;
    };
    Json value = Json::parse(text.begin(), text.end(), keep, allowExceptions);
    if (!tooDeep) return value;
    if (!allowExceptions) return Json(Json::value_t::discarded);
    throw Json::parse_error::create(
        101, 0, "syntax error: nesting deeper than " + std::to_string(maxDepth) + " levels", nullptr);
}

}  // namespace gorlanth
