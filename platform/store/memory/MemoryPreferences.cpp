// SPDX-License-Identifier: MIT
#include "platform/store/memory/MemoryPreferences.h"

#include "platform/store/PrefValueAccess.h"

namespace gorlanth {

// Keeps preferences in one hash map: reads go through Find, which gives null for an absent key,
// while the setters write through Slot, which adds it.
const PrefValue* MemoryPreferences::Find(std::string_view key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

PrefValue& MemoryPreferences::Slot(std::string_view key) {
    auto it = values_.find(key);
    // A std::string is built only for a new key; the lookup above works on the view itself.
    if (it == values_.end()) it = values_.emplace(std::string(key), PrefValue()).first;
    return it->second;
}

std::int32_t MemoryPreferences::GetInt(std::string_view key) const {
    return IntOf(Find(key));
}
float MemoryPreferences::GetFloat(std::string_view key) const {
    return FloatOf(Find(key));
}
std::string MemoryPreferences::GetString(std::string_view key) const {
    return StringOf(Find(key));
}

void MemoryPreferences::SetInt(std::string_view key, std::int32_t value) {
    // Replaces the held type too: a key that held a string holds an int afterwards.
    Slot(key) = value;
}
void MemoryPreferences::SetFloat(std::string_view key, float value) {
    Slot(key) = value;
}
void MemoryPreferences::SetString(std::string_view key, std::string_view value) {
    AssignString(Slot(key), value);
}

bool MemoryPreferences::HasKey(std::string_view key) const {
    return Find(key) != nullptr;
}

void MemoryPreferences::DeleteKey(std::string_view key) {
    auto it = values_.find(key);
    // Erasing by iterator needs no std::string made from the view; an absent key changes nothing.
    if (it != values_.end()) values_.erase(it);
}

void MemoryPreferences::DeleteAll() {
    values_.clear();
}

std::map<std::string, PrefValue> MemoryPreferences::Snapshot() const {
    // Copying into a std::map sorts the entries by key, and later writes leave the copy unchanged.
    return std::map<std::string, PrefValue>(values_.begin(), values_.end());
}

}  // namespace gorlanth
