// SPDX-License-Identifier: MIT
#pragma once

#include <charconv>
#include <concepts>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/ClassInfo.h"

namespace gorlanth {

// Turns C++ values into JSON for state dumps, and argument text back into typed values. ToJson
// picks one branch per type at compile time and recurses through pointers, lists and records. A
// record's Describe fills a RecordBuilder once per type, and the stored entries call ToJson again
// for each field, so the two templates need each other. FromArgument handles only texts, booleans
// and numbers, and throws ArgumentError for text it cannot convert whole.
template <class R>
class RecordBuilder;

/// Plain records (`EnemyData`, ...) describe their fields with `static void Describe(RecordBuilder<R>&)`.
template <class R>
concept DescribedRecord = requires(RecordBuilder<R>& b) {
    R::Describe(b);
};

// DumpState must be callable on a const object; a non-const one does not match, and the type falls
// through to the later branches of ToJson.
template <class T>
concept HasDumpState = requires(const T& t) {
    { t.DumpState() } -> std::convertible_to<nlohmann::json>;
};

template <class T>
concept HasName = requires(const T& t) {
    { t.name } -> std::convertible_to<std::string>;
};

// Declared ahead of its body because RecordBuilder::Field calls it, while the body needs
// RecordBuilder.
template <class T>
nlohmann::json ToJson(const T& value);

/// A float as the double with the same shortest decimal text, so 0.9f dumps as 0.9, not 0.8999999761581421.
inline double FloatForJson(float value) {
    char text[32];
    auto written = std::to_chars(text, text + sizeof text, value);
    // Starts as the plain widened value, which stays if the text cannot be read back.
    double d = value;
    std::from_chars(text, written.ptr, d);
    return d;
}

template <class R>
class RecordBuilder {
  public:
    template <class F>
    void Field(std::string name, F R::*member) {
        // The member pointer is kept, not a value, so one entry serves every record of type R.
        fields_.push_back({std::move(name), [member](const R& r) { return ToJson(r.*member); }});
    }
    nlohmann::json Dump(const R& r) const {
        // Starts as an object so that a record with no fields dumps as {} and not as null.
        nlohmann::json j = nlohmann::json::object();
        for (const auto& f : fields_) j[f.name] = f.dump(r);
        return j;
    }
    // Describe runs once, on the first call for R, so the field list cannot depend on a particular
    // record.
    static const RecordBuilder& Of() {
        static const RecordBuilder builder = [] {
            RecordBuilder b;
            R::Describe(b);
            return b;
        }();
        return builder;
    }

  private:
    struct Entry {
        std::string name;
        std::function<nlohmann::json(const R&)> dump;
    };
    std::vector<Entry> fields_;
};

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};

/// A field's value as JSON: numbers, booleans and texts as themselves; controls and objects as their
/// visible state; other components by their object's name; records as objects; lists as arrays.
template <class T>
nlohmann::json ToJson(const T& value) {
    // Must come before the arithmetic test, which is also true for float and would skip the
    // shortest-text conversion.
    if constexpr (std::is_same_v<T, float>) {
        return FloatForJson(value);
    } else if constexpr (std::is_same_v<T, bool> || std::is_arithmetic_v<T> ||
                         std::is_same_v<T, std::string>) {
        return value;
    } else if constexpr (std::is_pointer_v<T>) {
        using P = std::remove_cv_t<std::remove_pointer_t<T>>;
        if (!value) return nullptr;
        // Behind a pointer DumpState wins over Describe; for a plain value further down, Describe
        // is tried first. A type with both dumps differently in the two cases.
        if constexpr (HasDumpState<P>) {
            return value->DumpState();
        } else if constexpr (DescribedRecord<P>) {
            return RecordBuilder<P>::Of().Dump(*value);
        } else if constexpr (requires(const P& p) { p.ReferenceName(); }) {
            return value->ReferenceName();
        } else {
            // The condition depends on P, so it fails only when a type really reaches this branch.
            static_assert(sizeof(P) == 0, "field type cannot be dumped");
        }
    } else if constexpr (requires { typename T::RefTarget; }) {
        // A safe reference: null once its object is gone.
        return ToJson(value.Get());
    } else if constexpr (IsSharedPtr<T>::value) {
        if (!value) return nullptr;
        // The pointee takes the value branches, so ReferenceName is not considered here.
        return ToJson(*value);
    } else if constexpr (IsVector<T>::value) {
        nlohmann::json arr = nlohmann::json::array();
        for (const auto& v : value) arr.push_back(ToJson(v));
        return arr;
    } else if constexpr (DescribedRecord<T>) {
        return RecordBuilder<T>::Of().Dump(value);
    } else if constexpr (HasDumpState<T>) {
        return value.DumpState();
    } else if constexpr (HasName<T>) {
        return value.name;
    } else {
        static_assert(sizeof(T) == 0, "field type cannot be dumped");
    }
}

/// Converts an argument text of the scenario driver or a scene binding to an operation's parameter type.
template <class T>
T FromArgument(const std::string& text) {
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, std::string> || std::is_same_v<U, std::string_view>) {
        // For a string_view the result points into `text`, which must outlive it.
        return text;
    } else if constexpr (std::is_same_v<U, bool>) {
        if (text == "true" || text == "True" || text == "1") return true;
        if (text == "false" || text == "False" || text == "0") return false;
        throw ArgumentError("not a boolean: " + text);
    } else if constexpr (std::is_integral_v<U>) {
        U v{};
        auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        // The end check rejects partly read text: "12x" stops at x and throws. "300" for an 8-bit
        // type throws as out of range.
        if (ec != std::errc() || p != text.data() + text.size() || text.empty())
            throw ArgumentError("not a whole number in range: " + text);
        return v;
    } else if constexpr (std::is_floating_point_v<U>) {
        U v{};
        auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        if (ec != std::errc() || p != text.data() + text.size() || text.empty())
            throw ArgumentError("not a number: " + text);
        return v;
    } else {
        static_assert(sizeof(U) == 0, "parameter type cannot be given as text");
    }
}

}  // namespace gorlanth
