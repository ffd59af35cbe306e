// SPDX-License-Identifier: MIT
#include "server/PayoutDesk.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cashout/Base64Error.h"
#include "cashout/ReportCipher.h"
#include "cashout/ReportPassPhrase.h"
#include "platform/util/BoundedJson.h"

namespace gorlanth::server {

namespace {

constexpr const char* kEmail = "emailAddress";
constexpr const char* kReport = "entry.785109500";
constexpr const char* kSystem = "entry.1417047358";
constexpr const char* kAccount = "entry.1143269957";

std::string Money(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", v);
    return text;
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string Trimmed(const std::string& s) {
    const auto a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

/// An account number as people write it: spaces, dashes and dots between its groups do not matter.
std::string AccountKey(const std::string& account) {
    std::string key;
    for (char c : account)
        if (c != ' ' && c != '-' && c != '.' && c != '\t') key += c;
    return Lower(key);
}

/// Every player of a local server posts from a loopback address: it tells them apart no more than nothing.
bool Telling(const std::string& address) {
    return !address.empty() && address != "::1" && address.rfind("127.", 0) != 0 &&
           address.rfind("::ffff:127.", 0) != 0;
}

nlohmann::json Ids(const std::vector<std::int64_t>& ids) {
    nlohmann::json a = nlohmann::json::array();
    for (auto id : ids) a.push_back(id);
    return a;
}

std::string IdList(const std::vector<std::int64_t>& ids) {
    std::string text;
    for (std::size_t i = 0; i < ids.size(); ++i) text += (i ? ", " : "") + std::to_string(ids[i]);
    return text;
}

}  // namespace

PayoutDesk::PayoutDesk(Storage& storage, const std::string& passPhrase) : storage_(storage) {
    if (!passPhrase.empty()) key_ = PassPhraseKey(passPhrase, "the server's pass phrase file");
}

std::string PayoutDesk::WhyUndecoded() const {
    if (CanDecode()) return "";
    return "the server was started without the report pass phrase (gorlanth-services --pass-phrase-file "
           "FILE), "
           "so reports are shown as they came, enciphered";
}

PayoutDesk::Decoded PayoutDesk::Decode(const StoredForm& form) const {
    Decoded d;
    if (!CanDecode()) {
        d.why = "no pass phrase";
        return d;
    }
    try {
        d.report = DecipherReport(key_, form.Field(kReport));
    } catch (const Base64Error& e) {
        d.why = std::string("the report is not valid Base64: ") + e.what();
        return d;
    }
    d.decoded = true;
    d.figures = ReadReportFigures(d.report, &d.why);
    return d;
}

PayoutDesk::Snapshot PayoutDesk::Take() const {
    Snapshot s;
    s.forms = storage_.Forms();
    s.decoded.reserve(s.forms.size());
    for (const auto& f : s.forms) s.decoded.push_back(Decode(f));
    return s;
}

std::string PayoutDesk::Masked(const std::string& account) {
    // Characters, not bytes: a multi-byte letter is hidden or shown whole.
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < account.size(); ++i)
        if ((static_cast<unsigned char>(account[i]) & 0xC0) != 0x80) starts.push_back(i);
    if (starts.size() <= 4) return std::string(starts.size(), '*');
    const std::size_t hidden = starts.size() - 4;
    return std::string(std::min<std::size_t>(hidden, 12), '*') + account.substr(starts[hidden]);
}

nlohmann::json PayoutDesk::Row(const Snapshot& all, std::size_t index) const {
    const StoredForm& f = all.forms[index];
    const Decoded& d = all.decoded[index];
    nlohmann::json row = {{"id", f.id},
                          {"received", f.received},
                          {"email", f.Field(kEmail)},
                          {"payment_system", f.Field(kSystem)},
                          {"status", PayoutStatusName(f.status)},
                          {"owned", !f.owner.empty()},
                          {"asked", nullptr},
                          {"asked_text", ""},
                          {"currency", ""},
                          {"covered", nullptr},
                          {"signs", Signs(all, index).size()}};
    if (d.figures) {
        row["asked"] = d.figures->money;
        row["asked_text"] = d.figures->moneyText;
        row["currency"] = d.figures->currencies;
        row["covered"] = d.figures->Covered();
    }
    return row;
}

nlohmann::json PayoutDesk::Signs(const Snapshot& all, std::size_t index) const {
    const StoredForm& f = all.forms[index];
    const Decoded& d = all.decoded[index];
    nlohmann::json signs = nlohmann::json::array();
    auto sign = [&](const char* kind, const std::string& text, const std::vector<std::int64_t>& ids = {}) {
        signs.push_back({{"kind", kind}, {"text", text}, {"requests", Ids(ids)}});
    };
    if (!d.decoded && CanDecode()) sign("undecoded", "The report cannot be decoded: " + d.why + ".");
    if (d.decoded && !d.figures)
        sign("unreadable", "The amounts of the report cannot be read: weigh it by hand.");
    if (d.figures && !d.figures->Covered())
        sign("not-covered", "The report's own advert revenue since the last payout (" +
                                d.figures->revenueSinceText + ") does not cover the " + d.figures->moneyText +
                                " asked.");

    // Others asking with the same device, address, e-mail or account.
    const std::string device = d.decoded ? ReportDeviceId(d.report) : "";
    const std::string address = d.decoded ? ReportAddress(d.report) : "";
    const std::string email = Lower(Trimmed(f.Field(kEmail)));
    const std::string account = AccountKey(f.Field(kAccount));
    std::vector<std::int64_t> sameDevice, sameAddress, sameEmail, sameAccount;
    for (std::size_t i = 0; i < all.forms.size(); ++i) {
        if (i == index) continue;
        const StoredForm& o = all.forms[i];
        const Decoded& od = all.decoded[i];
        if (!device.empty() && od.decoded && ReportDeviceId(od.report) == device) sameDevice.push_back(o.id);
        const bool sameReportAddress = !address.empty() && od.decoded && ReportAddress(od.report) == address;
        if (sameReportAddress || (Telling(f.client) && o.client == f.client)) sameAddress.push_back(o.id);
        if (!email.empty() && Lower(Trimmed(o.Field(kEmail))) == email) sameEmail.push_back(o.id);
        if (!account.empty() && AccountKey(o.Field(kAccount)) == account) sameAccount.push_back(o.id);
    }
    if (!sameDevice.empty())
        sign("same-device", "Same device id as request " + IdList(sameDevice) + ".", sameDevice);
    if (!sameAddress.empty())
        sign("same-address", "Same IP address as request " + IdList(sameAddress) + ".", sameAddress);
    if (!sameEmail.empty())
        sign("same-email", "Same e-mail as request " + IdList(sameEmail) + ".", sameEmail);
    if (!sameAccount.empty())
        sign("same-account", "Same account number as request " + IdList(sameAccount) + ".", sameAccount);

    // What the server itself recorded of the player.
    if (f.owner.empty()) {
        sign("no-player",
             "No player sign-in came with this request: the server has no record of the player's "
             "adverts or play time to check the report against.");
        return signs;
    }
    // The player's period: after their previous request, up to their next one (an impression's batch may
    // arrive after the request it paid for).
    // Events are placed by their sequence, not their time: a batch and a request within the same second
    // still fall on the right sides.
    std::int64_t after = 0;
    std::optional<std::int64_t> upTo;
    double starsAsked = 0;
    for (std::size_t i = 0; i < all.forms.size(); ++i) {
        const StoredForm& o = all.forms[i];
        if (o.owner != f.owner) continue;
        if (o.id < f.id) after = o.eventsBefore;
        if (o.id > f.id && !upTo) upTo = o.eventsBefore;
        if (o.id <= f.id && all.decoded[i].figures)
            starsAsked += all.decoded[i].figures->units * kStarsPerUnit;
    }
    double recorded = storage_.SumOfEvents(f.owner, "ad_impression", "value", after, upTo, 0);
    double seconds = storage_.SumOfEvents(f.owner, "DataUser_TimePlayed", "Value", 0, upTo, 1);
    // A player can send any number; a sum past what a double holds weighs as nothing recorded.
    if (!std::isfinite(recorded)) recorded = 0;
    if (!std::isfinite(seconds)) seconds = 0;

    if (d.figures) {
        // The report writes three decimals of a single-precision sum.
        const double slack = std::max(0.001, recorded * 0.01);
        if (d.figures->revenueSince > recorded + slack)
            sign("revenue-claimed", "The report claims " + d.figures->revenueSinceText +
                                        " of advert revenue since the last payout; the server recorded " +
                                        Money(recorded) + " from this player's adverts.");
        if (recorded < d.figures->money)
            sign("not-covered-recorded",
                 "The advert revenue the server recorded since the player's last request (" +
                     Money(recorded) + ") does not cover the " + d.figures->moneyText + " asked.");
        if (starsAsked > kStarsPerSecond * seconds) {
            char text[256];
            std::snprintf(
                text, sizeof text,
                "The player has asked for %.0f Stars in all; the %.0f s of play the server recorded can "
                "earn at most %.0f (110 a second).",
                starsAsked, seconds, kStarsPerSecond * seconds);
            sign("play-time", text);
        }
    }
    return signs;
}

nlohmann::json PayoutDesk::Detail(const Snapshot& all, std::size_t index) const {
    const StoredForm& f = all.forms[index];
    const Decoded& d = all.decoded[index];
    const std::string account = f.Field(kAccount);
    nlohmann::json j = Row(all, index);
    j["client"] = f.client;
    j["owner"] = f.owner.empty() ? nlohmann::json(nullptr) : nlohmann::json(f.owner);
    j["account_masked"] = Masked(account);
    j["reason"] = f.reason;
    j["reference"] = f.reference;

    nlohmann::json report = {{"decoded", d.decoded},
                             {"why", d.decoded ? "" : (CanDecode() ? d.why : WhyUndecoded())}};
    if (d.decoded) {
        nlohmann::json rows = nlohmann::json::array();
        for (const auto& r : ReportRows(d.report))
            rows.push_back({{"line", r.line}, {"label", r.label}, {"text", r.text}});
        report["rows"] = rows;
    } else {
        report["enciphered"] = f.Field(kReport);
    }
    j["report"] = report;

    nlohmann::json check = nlohmann::json::object();
    if (d.figures) {
        check = {{"units", d.figures->unitsText},
                 {"asked", d.figures->moneyText},
                 {"currency", d.figures->currencies},
                 {"revenue_since_payout", d.figures->revenueSinceText},
                 {"revenue_lifetime", d.figures->revenueText},
                 {"covered", d.figures->Covered()}};
    }
    j["check"] = check;
    j["signs"] = Signs(all, index);

    nlohmann::json history = nlohmann::json::array();
    for (const auto& c : storage_.History(f.id))
        history.push_back({{"at", c.at},
                           {"session", c.session},
                           {"from", PayoutStatusName(c.from)},
                           {"to", PayoutStatusName(c.to)},
                           {"note", c.note}});
    j["history"] = history;
    return j;
}

nlohmann::json PayoutDesk::ForPlayer(const StoredForm& form) const {
    const Decoded d = Decode(form);
    nlohmann::json j = {{"id", form.id},
                        {"received", form.received},
                        {"amount", nullptr},
                        {"currency", ""},
                        {"status", PayoutStatusName(form.status)},
                        {"reason", form.status == PayoutStatus::Refused ? nlohmann::json(form.reason)
                                                                        : nlohmann::json(nullptr)}};
    if (d.figures) {
        j["amount"] = d.figures->money;
        j["currency"] = d.figures->Currency();
    }
    return j;
}

int PayoutDesk::SetStatus(std::int64_t id, PayoutStatus to, const std::string& note,
                          const std::string& session, std::string& message) {
    const std::string text = Trimmed(note);
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) {
            message = "the reason or reference may not hold control characters";
            return 400;
        }
    if (to == PayoutStatus::Refused && (text.empty() || text.size() > kMaxReason)) {
        message = "a refusal needs a reason for the player (1 to " + std::to_string(kMaxReason) + " bytes)";
        return 400;
    }
    if (to == PayoutStatus::Paid && (text.empty() || text.size() > kMaxReference)) {
        message = "a payment needs its reference (1 to " + std::to_string(kMaxReference) + " bytes)";
        return 400;
    }
    if (to == PayoutStatus::Received) {
        message = "a request cannot go back to received";
        return 400;
    }
    auto form = storage_.FormById(id);
    if (!form) {
        message = "no request " + std::to_string(id);
        return 404;
    }
    const PayoutStatus from = form->status;
    // received -> approved or refused; approved -> paid or refused; refused and paid are final.
    const bool allowed = (from == PayoutStatus::Received && to != PayoutStatus::Paid) ||
                         (from == PayoutStatus::Approved && to != PayoutStatus::Approved);
    if (!allowed) {
        message = std::string("a request that is ") + PayoutStatusName(from) + " cannot become " +
                  PayoutStatusName(to);
        return 409;
    }
    if (!storage_.ChangeStatus(id, from, to, to == PayoutStatus::Approved ? "" : text, session)) {
        message = "the request was changed meanwhile; look again";
        return 409;
    }
    message = std::string("request ") + std::to_string(id) + " is " + PayoutStatusName(to);
    return 200;
}

PayoutDesk::Change PayoutDesk::SetStatusFromJson(std::int64_t id, std::string_view body,
                                                 const std::string& session) {
    Change change;
    const nlohmann::json j = ParseBoundedJson(body, false);
    const auto to = j.is_object() && j.contains("status") && j["status"].is_string()
                        ? PayoutStatusFromName(j["status"].get<std::string>())
                        : std::nullopt;
    if (!to) {
        change.message =
            "the body must be {\"status\": \"approved\" | \"refused\" | \"paid\", \"note\": TEXT}";
        return change;
    }
    change.to = *to;
    const std::string note = j.contains("note") && j["note"].is_string() ? j["note"].get<std::string>() : "";
    change.code = SetStatus(id, *to, note, session, change.message);
    return change;
}

std::optional<std::int64_t> PayoutDesk::RequestId(std::string_view text) {
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    const std::int64_t id = std::stoll(std::string(text));
    if (id < 1) return std::nullopt;
    return id;
}

}  // namespace gorlanth::server
