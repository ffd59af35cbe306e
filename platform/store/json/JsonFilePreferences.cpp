// SPDX-License-Identifier: MIT
#include "platform/store/json/JsonFilePreferences.h"

#include <cerrno>
#include <ctime>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <system_error>

#include "platform/util/BoundedJson.h"
#include "platform/util/SmallFile.h"
#include "platform/util/WholeFile.h"

namespace gorlanth {

namespace {

// Keeps the profile in memory and saves it as one JSON file. The constructor loads the file into
// values_, or moves a damaged one aside and starts empty, leaving the result in report_. Setters
// change only values_ and set dirty_; WriteBack turns the whole of values_ into text and replaces
// the file's contents. Tick does this at most once per interval, Flush at once, and the destructor
// makes a last attempt. Tick and Flush keep a failure's message for TakeWriteError and tell the
// listener how the period ended.
std::string Stamp() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

/// Throws std::runtime_error naming what is wrong with a profile text.
void Read(const std::string& text, MemoryPreferences& into) {
    const nlohmann::json doc = ParseBoundedJson(text, false);
    if (doc.is_discarded() || !doc.is_object()) throw std::runtime_error("it is not a JSON object");
    const auto prefs = doc.find("prefs");
    if (prefs == doc.end() || !prefs->is_object()) throw std::runtime_error("it has no \"prefs\" object");
    for (const auto& [key, entry] : prefs->items()) {
        // Checked first because operator[] on a const JSON object requires the key to exist.
        if (!entry.is_object() || !entry.contains("type") || !entry.contains("value"))
            throw std::runtime_error("the key \"" + key + "\" has no type and value");
        const auto& type = entry["type"];
        const auto& value = entry["value"];
        if (type == "int" && value.is_number_integer()) {
            // Read as 64 bits so that 2147483648, one above INT32_MAX, is rejected instead of
            // wrapping to a negative number.
            const auto v = value.get<std::int64_t>();
            if (v < INT32_MIN || v > INT32_MAX)
                throw std::runtime_error("the key \"" + key + "\" is out of range");
            into.SetInt(key, static_cast<std::int32_t>(v));
        } else if (type == "float" && value.is_number()) {
            // A whole number such as 2 is accepted for a float, whereas 2.0 is refused for an int.
            into.SetFloat(key, value.get<float>());
        } else if (type == "string" && value.is_string()) {
            into.SetString(key, value.get<std::string>());
        } else {
            throw std::runtime_error("the key \"" + key + "\" has a value that is not its type");
        }
    }
}

}  // namespace

JsonFilePreferences::JsonFilePreferences(const std::filesystem::path& folder, Clock clock,
                                         std::function<void()> written)
    : file_(folder / kFileName), clock_(std::move(clock)), written_(std::move(written)) {
    if (!clock_) clock_ = [] { return std::chrono::steady_clock::now(); };
    // Starts the first period now, so the first Tick that can write comes a full interval after
    // opening.
    lastWrite_ = clock_();
    Load();
}

// An exception leaving a destructor would end the process, so a failure is dropped here. WriteBack
// also calls written_, so whatever that callback uses must still be alive.
JsonFilePreferences::~JsonFilePreferences() {
    if (dirty_) {
        try {
            WriteBack();
        } catch (...) {  // NOLINT(bugprone-empty-catch): nobody is left to tell
        }
    }
}

void JsonFilePreferences::Load() {
    std::error_code ec;
    if (!std::filesystem::exists(file_, ec)) {
        report_.created = true;
        return;
    }
    std::string text;
    try {
        text = ReadSmallFile(file_, kMaxFileBytes);
        Read(text, values_);
        return;
    } catch (const std::runtime_error& e) {
        // Read stores entries as it goes, so a failure at the third key leaves two behind; they
        // must not leak into the new profile.
        values_.DeleteAll();
        const std::filesystem::path aside = file_.string() + ".damaged-" + Stamp();
        std::filesystem::rename(file_, aside, ec);
        // Opening fails here, because going on would let the next write-back replace the only copy
        // of the old profile.
        if (ec)
            throw std::runtime_error("the profile " + file_.string() + " is damaged (" + e.what() +
                                     ") and could not be moved aside: " + ec.message());
        report_.created = true;
        report_.recovered = true;
        report_.message = "The profile " + file_.string() + " was damaged (" + e.what() +
                          "); it was moved to " + aside.string() + " and a new profile was started";
    }
}

void JsonFilePreferences::SetInt(std::string_view key, std::int32_t value) {
    values_.SetInt(key, value);
    dirty_ = true;
}
void JsonFilePreferences::SetFloat(std::string_view key, float value) {
    values_.SetFloat(key, value);
    dirty_ = true;
}
void JsonFilePreferences::SetString(std::string_view key, std::string_view value) {
    values_.SetString(key, value);
    dirty_ = true;
}
void JsonFilePreferences::DeleteKey(std::string_view key) {
    // Deleting an absent key leaves dirty_ as it was, so it causes no write.
    if (!values_.HasKey(key)) return;
    values_.DeleteKey(key);
    dirty_ = true;
}
void JsonFilePreferences::DeleteAll() {
    values_.DeleteAll();
    dirty_ = true;
}

void JsonFilePreferences::WriteBack() {
    nlohmann::json prefs = nlohmann::json::object();
    for (const auto& [key, value] : values_.Snapshot()) {
        if (const auto* i = std::get_if<std::int32_t>(&value))
            prefs[key] = {{"type", "int"}, {"value", *i}};
        else if (const auto* f = std::get_if<float>(&value))
            prefs[key] = {{"type", "float"}, {"value", *f}};
        else
            prefs[key] = {{"type", "string"}, {"value", std::get<std::string>(value)}};
    }
    // Strings the game stores are the player's; bad UTF-8 is kept as replacement characters, not refused.
    const std::string text =
        nlohmann::json{{"prefs", prefs}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    WriteWholeFile(file_, text);
    // Reached only when the write did not throw; after a failure dirty_ stays set and a later Tick
    // or Flush tries again.
    dirty_ = false;
    if (written_) written_();
}

void JsonFilePreferences::Tick() {
    const auto now = clock_();
    if (now - lastWrite_ < kWriteBackInterval) return;
    // Set before the attempt, so a failing disk is retried once per interval and not on every
    // frame.
    lastWrite_ = now;
    bool ok = true;
    bool noSpace = false;
    if (dirty_) {
        try {
            WriteBack();
        } catch (const std::exception& e) {
            ok = false;
            // Replaces an earlier message not yet taken; a later successful write does not clear
            // it.
            writeError_ = e.what();
            noSpace = std::string(e.what()).find("space") != std::string::npos;
        }
    }
    if (listener_) listener_({ok, noSpace});
}

void JsonFilePreferences::Flush() {
    bool ok = true;
    bool noSpace = false;
    if (dirty_) {
        try {
            WriteBack();
        } catch (const std::exception& e) {
            ok = false;
            writeError_ = e.what();
            noSpace = std::string(e.what()).find("space") != std::string::npos;
        }
    }
    // Restarts the period, so the next Tick write-back is a full interval away, even if this one
    // failed.
    lastWrite_ = clock_();
    if (listener_) listener_({ok, noSpace});
}

std::optional<std::string> JsonFilePreferences::TakeWriteError() {
    auto e = std::move(writeError_);
    // A moved-from optional still holds a value, so without the reset the next call would report
    // an error again.
    writeError_.reset();
    return e;
}

}  // namespace gorlanth
