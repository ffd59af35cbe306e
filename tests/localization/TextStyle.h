// SPDX-License-Identifier: MIT
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace gorlanth::testing {

/// `text` with its Cyrillic capitals in lower case (the rest as it is).
inline std::string CyrillicLower(std::string_view text) {
    std::string out(text);
    for (std::size_t i = 0; i + 1 < out.size(); ++i) {
        auto& a = reinterpret_cast<unsigned char&>(out[i]);
        auto& b = reinterpret_cast<unsigned char&>(out[i + 1]);
        if (a == 0xD0 && b >= 0x90 && b <= 0x9F) {
            b += 0x20;  // А-П to а-п
        } else if (a == 0xD0 && b >= 0xA0 && b <= 0xAF) {
            a = 0xD1;  // Р-Я to р-я
            b -= 0x20;
        } else if (a == 0xD0 && b == 0x81) {
            a = 0xD1;  // Ё to ё
            b = 0x91;
        }
    }
    return out;
}

/// The words of `text`: runs of letters (ASCII or two-byte UTF-8), in lower case.
inline std::vector<std::string> Words(std::string_view text) {
    const std::string lower = CyrillicLower(text);
    std::vector<std::string> out;
    std::string word;
    for (std::size_t i = 0; i <= lower.size(); ++i) {
        const auto c = static_cast<unsigned char>(i < lower.size() ? lower[i] : ' ');
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            word += static_cast<char>(c | 0x20);
        } else if ((c == 0xD0 || c == 0xD1) && i + 1 < lower.size()) {
            word += lower.substr(i, 2);
            ++i;
        } else if (!word.empty()) {
            out.push_back(std::move(word));
            word.clear();
        }
    }
    return out;
}

/// Where a Russian text falls short of how a native writer puts it: a word of the familiar "ты" (the game
/// speaks to the player as "вы"), a Latin quote where «» belong, three dots for "…", a hyphen where a dash
/// belongs, a plain space between a number and its unit.
inline std::vector<std::string> RussianStyleFaults(std::string_view text) {
    // The pronoun and the familiar imperatives of the verbs a game speaks to its player with.
    static const std::set<std::string> kFamiliar = {
        "ты",      "тебя",     "тебе",    "тобой",     "твой",    "твоя",    "твоё",    "твое",
        "твои",    "твоих",    "твоим",   "твою",      "твоего",  "бей",     "нажми",   "жми",
        "собирай", "собери",   "смотри",  "посмотри",  "заполни", "выбери",  "проверь", "попробуй",
        "обнови",  "введи",    "забери",  "активируй", "сохрани", "закрой",  "получи",  "выведи",
        "возьми",  "тапай",    "кликай",  "играй",     "жди",     "подожди", "открой",  "отправь",
        "вставь",  "скопируй", "повтори", "нажимай",   "убей",    "копи",    "трать",   "купи",
    };
    static const std::set<std::string> kUnits = {"с",      "сек",   "мин",    "ч",       "дн",      "дней",
                                                 "дня",    "день",  "секунд", "секунды", "секунду", "минут",
                                                 "минуты", "часов", "часа",   "знаков",  "знака"};
    std::vector<std::string> faults;
    for (const std::string& w : Words(text))
        if (kFamiliar.contains(w)) faults.push_back("the familiar \"" + w + "\"");
    if (text.find('"') != std::string_view::npos) faults.push_back("a Latin quote");
    if (text.find("...") != std::string_view::npos) faults.push_back("three dots");
    if (text.find(" - ") != std::string_view::npos) faults.push_back("a hyphen for a dash");
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        const auto digit = [](char c) { return c >= '0' && c <= '9'; };
        if (text[i] == '-' && digit(text[i - 1]) && digit(text[i + 1]))
            faults.push_back("a hyphen in a range");
        if (text[i] == ' ' && (digit(text[i - 1]) || text[i - 1] == '}')) {
            const std::vector<std::string> next = Words(text.substr(i + 1));
            if (!next.empty() && kUnits.contains(next.front()) &&
                CyrillicLower(text.substr(i + 1, next.front().size())) == next.front())
                faults.push_back("a plain space before \"" + next.front() + "\"");
        }
    }
    return faults;
}

}  // namespace gorlanth::testing
