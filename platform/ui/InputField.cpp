// SPDX-License-Identifier: MIT
#include "platform/ui/InputField.h"

#include "platform/engine/Engine.h"

namespace gorlanth {

namespace {

// In UTF-8 every byte after a character's first has the form 10xxxxxx, so counting the other bytes
// counts characters.
bool Continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

/// The byte length of the first `limit` characters of `s`.
std::size_t PrefixBytes(const std::string& s, std::size_t limit) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (Continuation(static_cast<unsigned char>(s[i]))) continue;
        // The cut falls on the first byte of the character past the limit, so no sequence is
        // split: for bytes 61 C3 A9 62 and limit 2 this returns 3.
        if (chars == limit) return i;
        ++chars;
    }
    return s.size();
}

}  // namespace

std::size_t InputField::Length() const {
    std::size_t n = 0;
    for (unsigned char c : text)
        if (!Continuation(c)) ++n;
    return n;
}

void InputField::SetText(std::string t) {
    if (characterLimit > 0) t.resize(PrefixBytes(t, static_cast<std::size_t>(characterLimit)));
    // Compared after the cut, so typing into a full field tells no listener.
    if (t == text) return;
    text = std::move(t);
    auto listeners = onValueChanged;
    for (auto& fn : listeners) GetEngine().Guard(this, "onValueChanged", [&] { fn(text); });
}

void InputField::Insert(const std::string& typed) {
    std::string line;
    for (char c : typed)
        if (c != '\n' && c != '\r') line += c;
    if (line.empty()) return;
    SetText(text + line);
}

void InputField::Backspace() {
    if (text.empty()) return;
    // Walks back to the sequence's first byte: for 61 C3 A9 `end` goes from 2 to 1, leaving 61.
    std::size_t end = text.size() - 1;
    while (end > 0 && Continuation(static_cast<unsigned char>(text[end]))) --end;
    SetText(text.substr(0, end));
}

}  // namespace gorlanth
