// SPDX-License-Identifier: MIT
#include "cashout/PayoutHistory.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cashout/UIGem.h"
#include "localization/LocalizationManager.h"
#include "localization/ShownText.h"
#include "platform/engine/Engine.h"
#include "platform/net/WebClient.h"
#include "platform/online/OnlineFacilities.h"
#include "platform/remoteconfig/ServicesPlatform.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Label.h"
#include "platform/util/BoundedJson.h"

namespace gorlanth {

namespace {

using Json = nlohmann::json;

// {"payouts": [{...}]}: the entries' objects are the deepest containers an answer needs.
constexpr int kAnswerDepth = 3;

// Between the date, the money and the status of a row.
constexpr const char* kSeparator = " \xC2\xB7 ";

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

/// "YYYY-MM-DD" from the start of a UTC time, or "" when it does not start with one.
std::string DateOf(const Json& value) {
    if (!value.is_string()) return "";
    // get_ref avoids a copy but throws on any other type, so the string check has to come first.
    const std::string& text = value.get_ref<const std::string&>();
    if (text.size() < 10) return "";
    // Only the shape is checked, hyphens at 4 and 7 and digits elsewhere, not the calendar:
    // "0000-99-99" passes.
    for (int i = 0; i < 10; ++i)
        if (i == 4 || i == 7 ? text[i] != '-' : !IsDigit(text[i])) return "";
    return text.substr(0, 10);
}

/// A three-letter code of capitals, or "".
std::string CurrencyOf(const Json& value) {
    if (!value.is_string()) return "";
    const std::string& text = value.get_ref<const std::string&>();
    if (text.size() != 3) return "";
    for (char c : text)
        if (c < 'A' || c > 'Z') return "";
    return text;
}

// Lets through only the words StatusText can translate. Anything else becomes "", which the row
// shows as "?".
std::string StatusOf(const Json& value) {
    if (!value.is_string()) return "";
    const std::string& text = value.get_ref<const std::string&>();
    for (const char* known : {"received", "approved", "refused", "paid"})
        if (text == known) return text;
    return "";
}

/// The text with every control character made a space, cut after `maxChars` characters (whole UTF-8
/// sequences; the parser has checked they are valid) with "…" to show it was cut.
std::string Clean(const std::string& text, std::size_t maxChars) {
    std::string out;
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte alone gives the length of the sequence, which is why the text must already
        // be valid UTF-8.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // Tested before a character is added, so text of exactly `maxChars` stays whole: with a
        // limit of 3, "abc" is unchanged and "abcd" becomes "abc…".
        if (chars == maxChars) return out + "\xE2\x80\xA6";
        if (lead < 0x20 || lead == 0x7F)
            out += ' ';
        else
            out.append(text, i, length);
        // C1 controls (U+0080 to U+009F), and the direction overrides (U+202A to U+202E, U+2066 to
        // U+2069) that would turn the rest of the row around.
        const auto byte = [&](std::size_t k) {
            // Reads past the end give 0, which matches none of the ranges below.
            return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0;
        };
        if ((lead == 0xC2 && byte(1) < 0xA0) ||
            (lead == 0xE2 && ((byte(1) == 0x80 && byte(2) >= 0xAA && byte(2) <= 0xAE) ||
                              (byte(1) == 0x81 && byte(2) >= 0xA6 && byte(2) <= 0xA9)))) {
            // The sequence was already appended, so its bytes are taken back and one space put in
            // their place. It still counts as one character.
            out.resize(out.size() - length);
            out += ' ';
        }
        i += length;
        ++chars;
    }
    return out;
}

std::string StatusText(const std::string& status) {
    if (status == "received") return Shown(shown::kPayoutReceived);
    if (status == "approved") return Shown(shown::kPayoutApproved);
    if (status == "refused") return Shown(shown::kPayoutRefused);
    if (status == "paid") return Shown(shown::kPayoutPaid);
    return "?";
}

}  // namespace

// An empty result means the answer as a whole is unusable, and Fetch reports it as a failure. An
// empty list is a valid answer. Within a list, items that are not objects are skipped, and a bad
// field only leaves its part of the entry blank.
std::optional<std::vector<PayoutEntry>> ParsePayoutList(std::string_view body) {
    if (body.size() > PayoutHistory::kMaxAnswerBytes) return std::nullopt;
    const Json answer = ParseBoundedJson(body, false, kAnswerDepth);
    if (!answer.is_object() || !answer.contains("payouts") || !answer["payouts"].is_array())
        return std::nullopt;
    // Holds the full time beside the entry, which keeps only the day, so payouts of the same day
    // can still be ordered. Times are compared as text, and the empty string sorts below every
    // real one.
    struct Dated {
        PayoutEntry entry;
        std::string received;
    };
    std::vector<Dated> dated;
    for (const Json& item : answer["payouts"]) {
        // The limit applies to entries kept, in the order received and before sorting; skipped
        // items do not use it up.
        if (dated.size() == PayoutHistory::kMaxEntries) break;
        if (!item.is_object()) continue;
        Dated d;
        // Stands in for a missing field. It is null, so each type check below fails without a
        // separate test for absence, and it must outlive the references that `field` returns.
        const Json none;
        const auto field = [&](const char* name) -> const Json& {
            const auto it = item.find(name);
            return it == item.end() ? none : *it;
        };
        d.entry.date = DateOf(field("received"));
        // A time that is not one sorts last.
        if (!d.entry.date.empty()) d.received = field("received").get<std::string>();
        // Amounts from 0 up to but not including 1e12 are kept. This bound also keeps the "%.2f"
        // text in Show well inside its 32 bytes.
        const Json& amount = field("amount");
        if (amount.is_number() && std::isfinite(amount.get<double>()) && amount.get<double>() >= 0 &&
            amount.get<double>() < 1e12) {
            d.entry.hasAmount = true;
            d.entry.amount = amount.get<double>();
        }
        d.entry.currency = CurrencyOf(field("currency"));
        d.entry.status = StatusOf(field("status"));
        if (d.entry.status == "refused" && field("reason").is_string())
            d.entry.reason = Clean(field("reason").get<std::string>(), PayoutHistory::kMaxReasonChars);
        dated.push_back(std::move(d));
    }
    // The server sends them newest first; the game does not rely on it. Equal times keep their order.
    std::stable_sort(dated.begin(), dated.end(),
                     [](const Dated& a, const Dated& b) { return a.received > b.received; });
    std::vector<PayoutEntry> out;
    out.reserve(dated.size());
    for (auto& d : dated) out.push_back(std::move(d.entry));
    return out;
}

void PayoutHistory::Describe(ClassBuilder<PayoutHistory>& c) {
    c.Field("Gem", &PayoutHistory::Gem)
        .Field("Rows", &PayoutHistory::Rows)
        .Field("Reasons", &PayoutHistory::Reasons)
        .Field("tMessage", &PayoutHistory::tMessage)
        .Field("Entries", &PayoutHistory::Entries)
        .Field("Loaded", &PayoutHistory::Loaded)
        .Field("Failed", &PayoutHistory::Failed)
        .Field("Busy", &PayoutHistory::Busy)
        .Op("Refresh", &PayoutHistory::Refresh)
        .Op("Show", &PayoutHistory::Show);
}

// Fetches when the panel goes from closed to open, and again every kRefreshSeconds while it stays
// open. A closed panel fetches nothing, but a language change redraws the labels either way.
void PayoutHistory::OnFrame(float) {
    const bool open = Gem && Gem->OpenUI;
    const double now = GetEngine().RealTime();
    if (open && (!wasOpen_ || now - fetchedAt_ >= kRefreshSeconds)) Refresh();
    wasOpen_ = open;
    if (shownLanguage_ != LocalizationManager::NowLanguage) Show();
}

// Busy allows one fetch at a time and is set before the sequence starts, because Fetch clears it
// on every way out. The time is noted at the start, so a failed fetch also waits the full interval
// unless the panel is reopened.
void PayoutHistory::Refresh() {
    if (Busy) return;
    Busy = true;
    fetchedAt_ = GetEngine().RealTime();
    StartSequence("Fetch", Fetch());
}

// Runs as a coroutine: it checks that there is a web client, settings and a token, sends the
// request, waits for the answer across frames, and then stores the result and redraws.
Sequence PayoutHistory::Fetch() {
    const OnlineFacilities* online = GetEngine().Online();
    const std::string token = online && online->services ? online->services->Token() : "";
    if (!online || !online->web || !online->settings || token.empty()) {
        // Nothing to ask with: the list cannot be had, as if offline.
        Busy = false;
        Failed = true;
        Show();
        co_return;
    }
    WebRequestInfo info;
    info.url = online->settings->services_address + "/payouts";
    info.headers.push_back("Authorization: Bearer " + token);
    WebRequest request = online->web->Send(info);
    // Suspends here until the response has come, while the game goes on drawing. The request lives
    // in the coroutine's frame, so it survives the wait.
    const WebResponse r = co_await request;
    Busy = false;
    std::optional<std::vector<PayoutEntry>> list;
    if (r.Ok()) list = ParsePayoutList(r.body);
    // Only a usable list replaces Entries. After a failure the last good rows stay visible
    // together with the failure message.
    if (list) {
        Entries = std::move(*list);
        Loaded = true;
        Failed = false;
    } else {
        Failed = true;
    }
    Show();
}

void PayoutHistory::Show() {
    // Noting the language first stops OnFrame from calling Show again on every frame after a
    // change.
    shownLanguage_ = LocalizationManager::NowLanguage;
    // The number of labels decides how many entries are visible. Rows without an entry are set to
    // empty text, so a shorter list leaves nothing behind from a longer one, and Reasons may be
    // shorter than Rows.
    for (std::size_t i = 0; i < Rows.size(); ++i) {
        Label* row = Rows[i];
        Label* reason = i < Reasons.size() ? Reasons[i].Get() : nullptr;
        const PayoutEntry* e = i < Entries.size() ? &Entries[i] : nullptr;
        if (row) {
            std::string text;
            if (e) {
                text = e->date.empty() ? std::string("?") : e->date;
                // An unknown amount drops the whole money part, currency included. An amount of
                // 12.5 with USD reads "12.50 USD".
                if (e->hasAmount) {
                    char money[32];
                    std::snprintf(money, sizeof money, "%.2f", e->amount);
                    text += kSeparator + std::string(money) + (e->currency.empty() ? "" : " " + e->currency);
                }
                text += kSeparator + StatusText(e->status);
            }
            row->SetText(std::move(text));
        }
        if (reason)
            reason->SetText(e && !e->reason.empty() ? Shown(shown::kPayoutReason) + " " + e->reason
                                                    : std::string());
    }
    if (tMessage) {
        // Failure takes precedence over an empty list. Before the first answer neither applies,
        // and the label is cleared.
        std::string message;
        if (Failed)
            message = Shown(shown::kPayoutsFailed);
        else if (Loaded && Entries.empty())
            message = Shown(shown::kPayoutsNone);
        tMessage->SetText(std::move(message));
    }
}

}  // namespace gorlanth
