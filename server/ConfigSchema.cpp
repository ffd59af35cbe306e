// SPDX-License-Identifier: MIT
#include "server/ConfigSchema.h"

#include <cmath>
#include <limits>
#include <set>

#include "platform/util/BoundedJson.h"
#include "server/RemoteConfigFile.h"

namespace gorlanth::server {

namespace {

using nlohmann::json;

constexpr long long kMaxInt = std::numeric_limits<std::int32_t>::max();
// Counted in bytes: a Cyrillic letter takes two in UTF-8, so 50 of them fill the limit.
constexpr std::size_t kMaxText = 100;

/// A list given as an object or as a text holding one, as the game maps it.
json ListOf(const json& value, const std::string& key) {
    if (value.is_object()) return value;
    if (value.is_string()) {
        try {
            json inner = ParseBoundedJson(value.get<std::string>());
            // Text that parses to something else, such as an array, falls through to the same
            // error as text that does not parse.
            if (inner.is_object()) return inner;
        } catch (const json::exception&) {
        }
        throw ConfigFieldError(key, "the text does not hold a JSON object");
    }
    throw ConfigFieldError(key, "expected an object (or a text holding one)");
}

// Throws at the first key outside `known`, naming its full path, for example
// `game_payout_data.payout_country[2].Mn`; with an empty `where` the key stands alone.
void Only(const json& object, const std::set<std::string>& known, const std::string& where) {
    for (const auto& [k, v] : object.items())
        if (!known.contains(k))
            throw ConfigFieldError(where.empty() ? k : std::string(where).append(".").append(k),
                                   "the game does not read this key (misspelt?)");
}

// Returns the checked number so that a caller can use it as the bound of another field.
long long WholeNumber(const json& row, const std::string& key, const std::string& where, long long least) {
    const std::string field = where + "." + key;
    // Checked before the lookup, since `[]` on a const object requires the key to exist.
    if (!row.contains(key)) throw ConfigFieldError(field, "missing");
    const json& v = row[key];
    // The type test comes first and refuses 5.0, which is parsed as a float. Unsigned values too
    // large for `long long` turn negative in the conversion, and fall below `least`, which every
    // caller keeps at 0 or more.
    if (!v.is_number_integer() || v.get<long long>() < least || v.get<long long>() > kMaxInt)
        throw ConfigFieldError(field, "expected a whole number from " + std::to_string(least) + " to " +
                                          std::to_string(kMaxInt));
    return v.get<long long>();
}

// An optional text may be absent or empty, but if the key is there its value must be a string:
// null is refused.
void Text(const json& row, const std::string& key, const std::string& where, bool required) {
    const std::string field = where + "." + key;
    if (!row.contains(key)) {
        if (required) throw ConfigFieldError(field, "missing");
        return;
    }
    const json& v = row[key];
    if (!v.is_string()) throw ConfigFieldError(field, "expected a text");
    const std::size_t n = v.get<std::string>().size();
    if ((required && n == 0) || n > kMaxText)
        throw ConfigFieldError(field, "expected a text of " + std::string(required ? "1" : "0") + " to " +
                                          std::to_string(kMaxText) + " bytes");
}

// An empty list passes here; whether that is acceptable is left to the caller.
json Rows(const json& list, const std::string& key, const std::string& where) {
    Only(list, {key}, where);
    if (!list.contains(key)) throw ConfigFieldError(where + "." + key, "missing");
    if (!list[key].is_array()) throw ConfigFieldError(where + "." + key, "expected a list of rows");
    // Returned as a copy because callers pass the temporary made by `ListOf`, which is gone once
    // their statement ends.
    return list[key];
}

void PriceTable(const json& value) {
    const std::string where = "game_payout_data";
    const json rows = Rows(ListOf(value, where), "payout_country", where);
    if (rows.empty())
        throw ConfigFieldError(where + ".payout_country", "the price table needs at least one row");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string at = where + ".payout_country[" + std::to_string(i) + "]";
        const json& row = rows[i];
        if (!row.is_object()) throw ConfigFieldError(at, "expected an object");
        Only(row, {"Country", "Min", "Max", "ToUSD", "NeedWatch"}, at);
        Text(row, "Country", at, true);
        // The row's own `Min` becomes the lower bound of `Max`: with `Min` 50, a `Max` of 50
        // passes and 40 is refused.
        const long long least = WholeNumber(row, "Min", at, 0);
        WholeNumber(row, "Max", at, least);
        if (!row.contains("ToUSD")) throw ConfigFieldError(at + ".ToUSD", "missing");
        // Whole numbers pass as well as fractions; 1e39 is refused, being above the largest float,
        // about 3.4e38.
        const json& factor = row["ToUSD"];
        // The game keeps it in single precision.
        if (!factor.is_number() || !std::isfinite(factor.get<double>()) || factor.get<double>() <= 0 ||
            factor.get<double>() > std::numeric_limits<float>::max())
            throw ConfigFieldError(at + ".ToUSD", "expected a number above 0");
        WholeNumber(row, "NeedWatch", at, 0);
    }
}

// Unlike the price table, the list may be empty, and a row may leave out `Type` and `Ads`.
void PromoCodes(const json& value) {
    const std::string where = "game_promocode";
    const json rows = Rows(ListOf(value, where), "promocode", where);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string at = where + ".promocode[" + std::to_string(i) + "]";
        const json& row = rows[i];
        if (!row.is_object()) throw ConfigFieldError(at, "expected an object");
        Only(row, {"Name", "Reward", "Type", "Ads"}, at);
        Text(row, "Name", at, true);
        WholeNumber(row, "Reward", at, 0);
        Text(row, "Type", at, false);
        Text(row, "Ads", at, false);
    }
}

}  // namespace

// Stops at the first fault by throwing, so one call reports one field. The value of
// `game_version_Android` is neither required nor looked into here.
json CheckConfigSchema(const std::string& text) {
    // The served form first: valid JSON, an object, within the bounds a file is held to.
    const json j = RemoteConfigFile::Parse(text);
    json served = RemoteConfigFile::Served(j);
    // Runs before the checks for missing keys, so a misspelt `game_promocod` is reported under its
    // own name and not as a missing `game_promocode`.
    Only(j, {"game_promocode", "game_payout_data", "game_version_Android"}, "");
    if (!j.contains("game_payout_data"))
        throw ConfigFieldError("game_payout_data", "missing: the price table is required");
    if (!j.contains("game_promocode"))
        throw ConfigFieldError("game_promocode", "missing: the promo code list is required");
    PriceTable(j["game_payout_data"]);
    PromoCodes(j["game_promocode"]);
    // The checks work on `j` and on copies of its lists, so unwrapping a list given as text does
    // not alter what is returned.
    return served;
}

}  // namespace gorlanth::server
