// SPDX-License-Identifier: MIT
#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/net/JsonMapError.h"
#include "platform/util/BoundedJson.h"

namespace gorlanth {

template <class R>
class JsonRecordReader;

/// A record the mapper can fill: it lists its fields with a `Describe` template, the same one the state dump
/// reads: `template <class B> static void Describe(B& b) { b.Field("UnixTimeStamp", &TimeT::UnixTimeStamp);
/// }`.
template <class R>
concept JsonMappable = requires(JsonRecordReader<R>& b) {
    R::Describe(b);
};

namespace json_detail {

/// A value type kept as a JSON text but held in a type of its own (a secret): `static T
/// FromJsonText(std::string)`.
template <class T>
concept FromJsonText = requires(std::string s) {
    { T::FromJsonText(std::move(s)) } -> std::same_as<T>;
};

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

/// The JSON type of `j` in words, for messages.
inline std::string Kind(const nlohmann::json& j) {
    switch (j.type()) {
        case nlohmann::json::value_t::null:
            return "null";
        case nlohmann::json::value_t::object:
            return "an object";
        case nlohmann::json::value_t::array:
            return "an array";
        case nlohmann::json::value_t::string:
            return "a text";
        case nlohmann::json::value_t::boolean:
            return "a boolean";
        case nlohmann::json::value_t::number_float:
            return "a decimal number";
        default:
            return "a whole number";
    }
}

template <class T>
void Read(const nlohmann::json& j, T& out, const std::string& key);

template <class R>
void ReadRecord(const nlohmann::json& j, R& out, const std::string& prefix);

template <class T>
void Read(const nlohmann::json& j, T& out, const std::string& key) {
    auto wrong = [&](const char* expected) {
        return JsonMapError(key, std::string("expected ") + expected + ", found " + Kind(j));
    };
    if constexpr (std::is_same_v<T, std::string>) {
        if (!j.is_string()) throw wrong("a text");
        out = j.get_ref<const std::string&>();
    } else if constexpr (FromJsonText<T>) {
        if (!j.is_string()) throw wrong("a text");
        out = T::FromJsonText(j.get<std::string>());
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!j.is_boolean()) throw wrong("true or false");
        out = j.get<bool>();
    } else if constexpr (std::is_integral_v<T>) {
        if (j.is_number_unsigned()) {
            const auto v = j.get<std::uint64_t>();
            if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
                throw JsonMapError(key, std::to_string(v) + " is out of range for this field");
            out = static_cast<T>(v);
        } else if (j.is_number_integer()) {
            const auto v = j.get<std::int64_t>();
            if constexpr (std::is_signed_v<T>) {
                if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
                    v > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
                    throw JsonMapError(key, std::to_string(v) + " is out of range for this field");
            } else {
                if (v < 0) throw JsonMapError(key, std::to_string(v) + " is out of range for this field");
            }
            out = static_cast<T>(v);
        } else {
            throw wrong("a whole number");
        }
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!j.is_number()) throw wrong("a number");
        const double v = j.get<double>();
        if (!std::isfinite(static_cast<T>(v)))
            throw JsonMapError(key, "the number is out of range for this field");
        out = static_cast<T>(v);
    } else if constexpr (IsVector<T>::value) {
        if (!j.is_array()) throw wrong("an array");
        T items;
        items.reserve(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            typename T::value_type item{};
            Read(j[i], item, key + "[" + std::to_string(i) + "]");
            items.push_back(std::move(item));
        }
        out = std::move(items);
    } else if constexpr (JsonMappable<T>) {
        if (!j.is_object()) throw wrong("an object");
        T record{};
        ReadRecord(j, record, key + ".");
        out = std::move(record);
    } else {
        static_assert(sizeof(T) == 0, "field type cannot be read from JSON");
    }
}

}  // namespace json_detail

/// Collects a record's fields for the mapper; built once per record type.
template <class R>
class JsonRecordReader {
  public:
    template <class F>
    void Field(std::string name, F R::*member) {
        fields_.push_back({std::move(name), [member](const nlohmann::json& j, R& r, const std::string& key) {
                               json_detail::Read(j, r.*member, key);
                           }});
    }
    static const JsonRecordReader& Of() {
        static const JsonRecordReader reader = [] {
            JsonRecordReader b;
            R::Describe(b);
            return b;
        }();
        return reader;
    }
    void Fill(const nlohmann::json& object, R& record, const std::string& prefix) const {
        for (const auto& f : fields_) {
            auto it = object.find(f.name);
            if (it != object.end()) f.read(*it, record, prefix + f.name);
        }
    }

  private:
    struct Entry {
        std::string name;
        std::function<void(const nlohmann::json&, R&, const std::string&)> read;
    };
    std::vector<Entry> fields_;
};

namespace json_detail {
template <class R>
void ReadRecord(const nlohmann::json& j, R& out, const std::string& prefix) {
    JsonRecordReader<R>::Of().Fill(j, out, prefix);
}
}  // namespace json_detail

/// The JSON object mapper: fills a record's fields from a JSON object by exact key name (letter case
/// included). A field whose key is absent keeps the value it had; keys the record does not know are
/// ignored. Throws JsonMapError for a text that is not a JSON object and for a value of the wrong type
/// (a text for a number, a decimal for a whole number, a number out of the field's range).
class JsonMapper {
  public:
    /// A fresh record (its fields at their defaults) filled from `text`.
    template <JsonMappable R>
    static R FromJson(std::string_view text) {
        R record{};
        FillFromJson(text, record);
        return record;
    }
    /// Fills `record` from `text`; on an error the record may be partly filled.
    template <JsonMappable R>
    static void FillFromJson(std::string_view text, R& record) {
        FillFromObject(Parse(text), record);
    }
    /// The same from parsed JSON.
    template <JsonMappable R>
    static void FillFromObject(const nlohmann::json& object, R& record) {
        if (!object.is_object())
            throw JsonMapError("", "not a JSON object: found " + json_detail::Kind(object));
        json_detail::ReadRecord(object, record, "");
    }
    /// Parses `text` as JSON; throws JsonMapError when it is not JSON at all.
    static nlohmann::json Parse(std::string_view text) {
        if (text.find_first_not_of(" \t\r\n") == std::string_view::npos)
            throw JsonMapError("", "not a JSON object: the text is empty");
        try {
            return ParseBoundedJson(text);
        } catch (const nlohmann::json::parse_error& e) {
            // Every syntax error has a place after the first byte; a document nested too deep has none.
            if (e.byte == 0)
                throw JsonMapError(
                    "", "not a JSON object: nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
            throw JsonMapError("", "not a JSON object: not valid JSON at byte " + std::to_string(e.byte));
        } catch (const nlohmann::json::exception&) {
            // A number beyond a double's range ("1e400") is the only other way parsing fails.
            throw JsonMapError("", "not a JSON object: a number in it is too large");
        }
    }
};

}  // namespace gorlanth
