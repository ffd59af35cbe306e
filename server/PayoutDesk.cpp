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

// Turns stored payout forms into what an operator and a player are shown, and moves a form from
// one status to the next. Decode opens the report and reads its figures; SignsFor weighs these
// against other forms and against the events the server recorded. RefreshFacts keeps the results
// in storage, and because SignsFor finds related forms by those kept keys, Take and DetailOf
// refresh before they read. Every status change here ends in Decide, which checks it and then
// writes only if the status is still the expected one.
constexpr const char* kEmail = "emailAddress";
constexpr const char* kReport = "entry.785109500";
constexpr const char* kSystem = "entry.1417047358";
constexpr const char* kAccount = "entry.1143269957";

std::string Money(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", v);
    return text;
}

// Changes ASCII letters alone, whatever the locale, so the bytes of a multi-byte letter stay
// whole. BuildFormQuery lowers a search text by the same rule before it compares it with kept
// keys; a change here must be made there too.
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
    // "DE12 3456-78" becomes "de12345678". The search in FormQuerySql.cpp reduces its text in the
    // same way, and the two must agree or accounts are no longer found.
    std::string key;
    for (char c : account)
        if (c != ' ' && c != '-' && c != '.' && c != '\t') key += c;
    return Lower(key);
}

/// Every player of a local server posts from a loopback address: it tells them apart no more than nothing.
bool Telling(const std::string& address) {
    // rfind from position 0 can match at the very start alone, so a 127 further on in an address
    // does not count as loopback. The last test is for IPv4 loopback written as a mapped IPv6
    // address.
    return !address.empty() && address != "::1" && address.rfind("127.", 0) != 0 &&
           address.rfind("::ffff:127.", 0) != 0;
}

nlohmann::json Ids(const std::vector<std::int64_t>& ids) {
    // Made an array at once, so that no ids give [] and not null; RefreshFacts walks this list.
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

// There are three outcomes: no report, with the reason in `why`; a report without figures; or a
// report with figures. Callers must test `decoded` before they use the report and `figures` before
// they use an amount. Only a Base64 error is caught here; any other exception goes on to the
// caller.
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
    // `decoded` stays true when the figures cannot be read: SignsFor then reports "unreadable"
    // instead of "undecoded", and the report's rows can still be shown.
    d.figures = ReadReportFigures(d.report, &d.why);
    return d;
}

// forms[i] and decoded[i] belong together, and the methods that take an index rely on it. This
// loads and decodes every form, so its cost grows with the whole table; DetailOf shows how to do
// with one.
PayoutDesk::Snapshot PayoutDesk::Take() const {
    RefreshFacts();
    Snapshot s;
    s.forms = storage_.Forms();
    s.decoded.reserve(s.forms.size());
    for (const auto& f : s.forms) s.decoded.push_back(Decode(f));
    return s;
}

std::string PayoutDesk::Masked(const std::string& account) {
    // Characters, not bytes: a multi-byte letter is hidden or shown whole.
    std::vector<std::size_t> starts;
    // In UTF-8 the bytes after the first of a letter have the form 10xxxxxx; each other byte
    // starts a character, and its position is kept.
    for (std::size_t i = 0; i < account.size(); ++i)
        if ((static_cast<unsigned char>(account[i]) & 0xC0) != 0x80) starts.push_back(i);
    // Showing the last four of so short an account would show all of it.
    if (starts.size() <= 4) return std::string(starts.size(), '*');
    const std::size_t hidden = starts.size() - 4;
    // "12345678" becomes "****5678". The stars stop at twelve, so an account of 16 characters and
    // one of 30 look equally long.
    return std::string(std::min<std::size_t>(hidden, 12), '*') + account.substr(starts[hidden]);
}

// Weighs the signs afresh, at the price of several lookups for each row, where RowOf uses the kept
// count. The two give the same fields, and a field added to one belongs in the other.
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
                          {"signs", SignsFor(f, d).size()}};
    row["currency_code"] = "";
    // Stands when the figures could not be read, so that an unknown amount is not taken for zero.
    row["asked_display"] = "?";
    if (d.figures) {
        row["asked"] = d.figures->money;
        row["asked_text"] = d.figures->moneyText;
        row["currency"] = d.figures->currencies;
        row["currency_code"] = d.figures->Currency();
        row["asked_display"] = d.figures->moneyText + " " + d.figures->Currency();
        row["covered"] = d.figures->Covered();
    }
    return row;
}

nlohmann::json PayoutDesk::Signs(const Snapshot& all, std::size_t index) const {
    return SignsFor(all.forms[index], all.decoded[index]);
}

// Looks first at the report itself, then at other forms that share a key, then at what the server
// recorded of the player. Each sign carries the ids of the requests it names, and RefreshFacts
// uses these to decide which older requests to weigh again.
nlohmann::json PayoutDesk::SignsFor(const StoredForm& f, const Decoded& d) const {
    nlohmann::json signs = nlohmann::json::array();
    auto sign = [&](const char* kind, const std::string& text, const std::vector<std::int64_t>& ids = {}) {
        signs.push_back({{"kind", kind}, {"text", text}, {"requests", Ids(ids)}});
    };
    // Without a key no report can be decoded, and a sign on every request would set none apart.
    if (!d.decoded && CanDecode()) sign("undecoded", "The report cannot be decoded: " + d.why + ".");
    if (d.decoded && !d.figures)
        sign("unreadable", "The amounts of the report cannot be read: weigh it by hand.");
    // Uses only what the report claims about itself; the same amount is held against the server's
    // own record further down.
    if (d.figures && !d.figures->Covered())
        sign("not-covered", "The report's own advert revenue since the last payout (" +
                                d.figures->revenueSinceText + ") does not cover the " + d.figures->moneyText +
                                " asked.");

    // Others asking with the same device, address, e-mail or account: looked up by their kept keys.
    const std::string device = d.decoded ? ReportDeviceId(d.report) : "";
    const std::string address = d.decoded ? ReportAddress(d.report) : "";
    // This key and the account's are built as FactsOf builds the kept ones. If they differed, the
    // lookups below would miss forms that do match.
    const std::string email = Lower(Trimmed(f.Field(kEmail)));
    const std::string account = AccountKey(f.Field(kAccount));
    auto sharing = [&](const char* key, const std::string& value) {
        // An empty value is not looked up: it would tie together all the forms that lack this
        // fact.
        return value.empty() ? std::vector<std::int64_t>{} : storage_.FormsSharing(key, value, f.id);
    };
    const std::vector<std::int64_t> sameDevice = sharing("device", device);
    std::vector<std::int64_t> sameAddress = sharing("address", address);
    if (Telling(f.client)) {
        for (auto id : sharing("client", f.client)) sameAddress.push_back(id);
        // The report's address and the connection's can lead to the same request. Sorting first is
        // needed because unique drops only neighbouring duplicates: 3, 7 and 3 become 3 and 7.
        std::sort(sameAddress.begin(), sameAddress.end());
        sameAddress.erase(std::unique(sameAddress.begin(), sameAddress.end()), sameAddress.end());
    }
    const std::vector<std::int64_t> sameEmail = sharing("email", email);
    const std::vector<std::int64_t> sameAccount = sharing("account", account);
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
        // The checks below sum events by owner, so without one the signs end here.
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
    // Relies on ascending ids: the last earlier request sets `after`, the first later one sets
    // `upTo`. For request 9 among 4, 9 and 12 the period runs from the events before 4 was
    // followed by to those before 12: `after` comes from 4 and `upTo` from 12.
    for (const OwnerForm& o : storage_.OwnerForms(f.owner)) {
        if (o.id < f.id) after = o.eventsBefore;
        if (o.id > f.id && !upTo) upTo = o.eventsBefore;
        if (o.id < f.id && o.units) starsAsked += *o.units * kStarsPerUnit;
    }
    // The loop added earlier requests only, so this one is not counted twice.
    if (d.figures) starsAsked += d.figures->units * kStarsPerUnit;
    double recorded = storage_.SumOfEvents(f.owner, "ad_impression", "value", after, upTo, 0);
    // Play time is summed from the first event, unlike the revenue above, because `starsAsked`
    // also adds up all requests so far.
    double seconds = storage_.SumOfEvents(f.owner, "DataUser_TimePlayed", "Value", 0, upTo, 1);
    // A player can send any number; a sum past what a double holds weighs as nothing recorded.
    if (!std::isfinite(recorded)) recorded = 0;
    if (!std::isfinite(seconds)) seconds = 0;

    if (d.figures) {
        // The report writes three decimals of a single-precision sum.
        const double slack = std::max(0.001, recorded * 0.01);
        // With 2.000 recorded the slack is 0.020, so a claim of 2.015 passes and 2.030 gives a
        // sign. Below 0.100 recorded, one per cent would be less than the last decimal written,
        // and the floor of 0.001 applies.
        if (d.figures->revenueSince > recorded + slack)
            sign("revenue-claimed", "The report claims " + d.figures->revenueSinceText +
                                        " of advert revenue since the last payout; the server recorded " +
                                        Money(recorded) + " from this player's adverts.");
        if (recorded < d.figures->money)
            sign("not-covered-recorded",
                 "The advert revenue the server recorded since the player's last request (" +
                     Money(recorded) + ") does not cover the " + d.figures->moneyText + " asked.");
        // At the 110 Stars a second the text names, 3600 s of play allow 396000. The text holds
        // that rate as a literal, so it must change together with kStarsPerSecond.
        if (starsAsked > kStarsPerSecond * seconds) {
            // Very large sums can print hundreds of digits; snprintf then cuts the text at the
            // buffer's end.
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

// Leaves out the signs, which need the other forms' keys; `weigh` in RefreshFacts adds them. What
// depends on the report or its figures keeps FormFacts' defaults when these could not be read.
FormFacts PayoutDesk::FactsOf(const StoredForm& f, const Decoded& d) const {
    FormFacts facts;
    facts.email = f.Field(kEmail);
    facts.emailKey = Lower(Trimmed(facts.email));
    facts.paymentSystem = f.Field(kSystem);
    facts.account = f.Field(kAccount);
    facts.accountKey = AccountKey(facts.account);
    if (d.decoded) {
        facts.device = ReportDeviceId(d.report);
        facts.address = ReportAddress(d.report);
    }
    if (d.figures) {
        facts.asked = d.figures->money;
        facts.units = d.figures->units;
        facts.askedText = d.figures->moneyText;
        facts.currencies = d.figures->currencies;
        facts.covered = d.figures->Covered();
    }
    return facts;
}

// Works in three rounds: store keys, weigh the new requests, then weigh the older ones they
// affect. Suppose 9 and 10 are new and share a device with 5. Both keys are stored first, so 9
// names 5 and 10, and 10 names 5 and 9. The third round then has 5 and 9 on its list, skips 9 as
// already weighed and weighs 5. `most` is handed to storage to bound the batch.
void PayoutDesk::RefreshFacts(std::size_t most) const {
    const auto ids = storage_.FormsNeedingFacts(most);
    if (ids.empty()) return;
    // First every one's keys, so that requests read together find each other without being weighed again;
    // then their signs. A report is decoded in each pass: that is cheaper than holding them all.
    for (auto id : ids) {
        auto form = storage_.FormById(id);
        if (form) storage_.SetFormFacts(id, FactsOf(*form, Decode(*form)));
    }
    auto weigh = [&](const StoredForm& form, const Decoded& d) {
        FormFacts facts = FactsOf(form, d);
        nlohmann::json signs = SignsFor(form, d);
        // Count and text come from one list, so the number a queue row shows fits the sentences
        // kept beside it.
        facts.signs = static_cast<std::int64_t>(signs.size());
        for (const auto& s : signs)
            facts.signsText.append(facts.signsText.empty() ? "" : " ").append(s["text"].get<std::string>());
        storage_.SetFormFacts(form.id, facts);
        return signs;
    };
    std::vector<std::int64_t> again;
    for (auto id : ids) {
        auto form = storage_.FormById(id);
        if (!form) continue;
        const nlohmann::json signs = weigh(*form, Decode(*form));
        // Those it names now name it too, and the player's previous request now has an end; a crowd sharing
        // one key (a carrier's address) keeps the count it has, as weighing each of them again at every new
        // request would grow with their square.
        std::vector<std::int64_t> named;
        for (const auto& s : signs)
            for (const auto& other : s["requests"]) named.push_back(other.get<std::int64_t>());
        // A request that shares both device and e-mail is named by two signs and counts twice
        // towards this limit. Only requests with a lower id than the form's are put on the list.
        if (named.size() <= kMostReweighed)
            for (auto other : named)
                if (other < form->id) again.push_back(other);
        if (!form->owner.empty()) {
            const auto mine = storage_.OwnerForms(form->owner);
            // Starts at 1 because the player's first request has none before it. Like SignsFor, it
            // relies on OwnerForms giving ascending ids.
            for (std::size_t i = 1; i < mine.size(); ++i)
                if (mine[i].id == form->id) again.push_back(mine[i - 1].id);
        }
    }
    // Several new requests can point to the same older one; without duplicates it is weighed once.
    std::sort(again.begin(), again.end());
    again.erase(std::unique(again.begin(), again.end()), again.end());
    std::vector<std::int64_t> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    for (auto id : again) {
        // Weighed in this pass already, with every other one's keys there.
        if (std::binary_search(sorted.begin(), sorted.end(), id)) continue;
        auto form = storage_.FormById(id);
        // The signs returned are not followed further, so one new request cannot set off a chain
        // through all that are related to it.
        if (form) weigh(*form, Decode(*form));
    }
    // A database from before, read at once: the planner learns what its new columns hold.
    if (ids.size() >= 1000) storage_.AnalyzeForms();
}

// Builds the row from kept facts alone, without opening a report. The currency code is the part
// before the slash, so "EUR/EUR" gives "EUR"; with no slash find returns npos and substr keeps the
// whole text.
nlohmann::json PayoutDesk::RowOf(const QueueRow& r) {
    nlohmann::json row = {{"id", r.id},
                          {"received", r.received},
                          {"email", r.email},
                          {"payment_system", r.paymentSystem},
                          {"status", PayoutStatusName(r.status)},
                          {"owned", r.owned},
                          {"asked", nullptr},
                          {"asked_text", r.askedText},
                          {"currency", r.currencies},
                          {"currency_code", r.currencies.substr(0, r.currencies.find('/'))},
                          {"asked_display", "?"},
                          {"covered", nullptr},
                          {"signs", r.signs}};
    if (r.asked) {
        row["asked"] = *r.asked;
        row["asked_display"] = r.askedText + " " + row["currency_code"].get<std::string>();
    }
    if (r.covered) row["covered"] = *r.covered;
    return row;
}

// Gives JSON null when there is no such request. A snapshot of one form is enough for Detail,
// because signs look up the related forms in storage and not in the snapshot.
nlohmann::json PayoutDesk::DetailOf(std::int64_t id) const {
    RefreshFacts();
    auto form = storage_.FormById(id);
    if (!form) return nullptr;
    Snapshot one;
    one.forms.push_back(std::move(*form));
    one.decoded.push_back(Decode(one.forms[0]));
    return Detail(one, 0);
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

    // A missing key gets the long explanation from WhyUndecoded, which names the option to set;
    // otherwise the reason is the one Decode found for this report.
    nlohmann::json report = {{"decoded", d.decoded},
                             {"why", d.decoded ? "" : (CanDecode() ? d.why : WhyUndecoded())}};
    if (d.decoded) {
        nlohmann::json rows = nlohmann::json::array();
        for (const auto& r : ReportRows(d.report))
            rows.push_back({{"line", r.line}, {"label", r.label}, {"text", r.text}});
        report["rows"] = rows;
    } else {
        // The field as it was posted, so that the operator still has what the player sent.
        report["enciphered"] = f.Field(kReport);
    }
    j["report"] = report;

    // Stays an empty object when the figures cannot be read, so a reader must look for its members
    // before using them.
    nlohmann::json check = nlohmann::json::object();
    if (d.figures) {
        // One unit, not "1 units"; one currency code, not the report's "EUR/EUR".
        const bool one = d.figures->units == 1;
        const std::string summary = "Asked " + d.figures->moneyText + " " + d.figures->Currency() + " for " +
                                    d.figures->unitsText + (one ? " unit" : " units") +
                                    "; the report's advert revenue since the last payout is " +
                                    d.figures->revenueSinceText + " USD.";
        check = {{"summary", summary},
                 {"units", d.figures->unitsText},
                 {"asked", d.figures->moneyText},
                 {"currency", d.figures->currencies},
                 {"revenue_since_payout", d.figures->revenueSinceText},
                 {"revenue_lifetime", d.figures->revenueText},
                 {"covered", d.figures->Covered()}};
    }
    j["check"] = check;
    // Replaces the number Row put under the same name with the list itself.
    j["signs"] = Signs(all, index);

    j["language"] = d.decoded ? ReportLanguage(d.report) : "";
    nlohmann::json history = nlohmann::json::array();
    j["changed_by"] = nullptr;
    j["changed_at"] = nullptr;
    for (const auto& c : storage_.History(f.id)) {
        // Overwritten at each step, so the last entry wins: this counts on History giving the
        // oldest change first, as CurrentState does with back(). Where no name was kept, the
        // session stands in for it.
        j["changed_by"] = c.by.empty() ? c.session : c.by;
        j["changed_at"] = c.at;
        history.push_back({{"at", c.at},
                           {"session", c.session},
                           {"by", c.by.empty() ? c.session : c.by},
                           {"from", PayoutStatusName(c.from)},
                           {"to", PayoutStatusName(c.to)},
                           {"note", c.note}});
    }
    j["history"] = history;
    return j;
}

// Holds back what is meant for the operator: the signs, the client address and the history stay
// out. The reason is given for a refusal alone. The amount is null when the report cannot be
// opened or read.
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

namespace {
/// received -> approved or refused; approved -> paid or refused; refused and paid are final.
bool Allowed(PayoutStatus from, PayoutStatus to) {
    // Each line lists what is ruled out, so a status added to the enum could be reached from
    // received and approved until it is excluded here.
    return (from == PayoutStatus::Received && to != PayoutStatus::Paid && to != PayoutStatus::Received) ||
           (from == PayoutStatus::Approved && to != PayoutStatus::Approved && to != PayoutStatus::Received);
}
}  // namespace

// Sets no expected status, so Decide takes the one it reads itself: a change made before the call
// is not reported as a conflict unless it makes the step impossible. The session also serves as
// the name in the audit entry.
int PayoutDesk::SetStatus(std::int64_t id, PayoutStatus to, const std::string& note,
                          const std::string& session, std::string& message) {
    Decision d;
    d.to = to;
    d.note = note;
    AuditEntry who;
    who.who = session;
    const Change c = Decide(id, d, session, who);
    message = c.message;
    return c.code;
}

nlohmann::json PayoutDesk::CurrentState(std::int64_t id) const {
    const auto form = storage_.FormById(id);
    if (!form) return nullptr;
    nlohmann::json j = {
        {"id", id}, {"status", PayoutStatusName(form->status)}, {"by", nullptr}, {"at", nullptr}};
    // A request nobody has decided on has no history and keeps null for both fields.
    const auto history = storage_.History(id);
    if (!history.empty()) {
        const PayoutChange& last = history.back();
        j["by"] = last.by.empty() ? last.session : last.by;
        j["at"] = last.at;
    }
    return j;
}

// Takes a snapshot of all forms to weigh one, which is costly, so Decide calls it only when a
// confirmation is due. An unknown id gives the same empty list as a request without signs; Decide
// has found the form by then.
nlohmann::json PayoutDesk::SignsOf(std::int64_t id) const {
    const Snapshot all = Take();
    for (std::size_t i = 0; i < all.forms.size(); ++i)
        if (all.forms[i].id == id) return Signs(all, i);
    return nlohmann::json::array();
}

// Checks run from cheap to costly: the text (400), whether the request exists (404), whether it
// has moved or may make this step (409), the confirmation (428). Only then is anything written,
// and code 200 is set after the write alone.
PayoutDesk::Change PayoutDesk::Decide(std::int64_t id, const Decision& decision, const std::string& session,
                                      const AuditEntry& who) {
    Change change;
    change.to = decision.to;
    const PayoutStatus to = decision.to;
    const std::string text = Trimmed(decision.note);
    // Returns a copy of `change`, so whatever belongs in `extra` must be set before this is
    // called.
    auto fail = [&](int code, std::string message) {
        change.code = code;
        change.message = std::move(message);
        return change;
    };
    // Trimming has removed line breaks at the ends, so this catches those inside. Read as
    // unsigned, the bytes of multi-byte letters are 0x80 and up and pass; as signed chars they
    // would be negative and fall below 0x20.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F)
            return fail(400, "the reason or reference may not hold control characters");
    // The text is trimmed, so a reason of blanks counts as none. The limit is in bytes: a letter
    // of two bytes uses up two.
    if (to == PayoutStatus::Refused && (text.empty() || text.size() > kMaxReason))
        return fail(
            400, "a refusal needs a reason for the player (1 to " + std::to_string(kMaxReason) + " bytes)");
    if (to == PayoutStatus::Paid && (text.empty() || text.size() > kMaxReference))
        return fail(400, "a payment needs its reference (1 to " + std::to_string(kMaxReference) + " bytes)");
    if (to == PayoutStatus::Received) return fail(400, "a request cannot go back to received");
    auto form = storage_.FormById(id);
    if (!form) return fail(404, "no request " + std::to_string(id));

    // What the operator acted on is no longer there: say what is, and change nothing.
    auto conflict = [&]() {
        // Read afresh, since the form loaded above may be out of date when the write has failed.
        const nlohmann::json current = CurrentState(id);
        std::string message = "changed since you opened it: now ";
        if (current.is_null()) return fail(404, "no request " + std::to_string(id));
        message += current["status"].get<std::string>();
        if (current["by"].is_string())
            message += " by " + current["by"].get<std::string>() + " at " + current["at"].get<std::string>();
        change.extra = {{"conflict", true}, {"current", current}};
        return fail(409, message);
    };
    const PayoutStatus from = decision.expected.value_or(form->status);
    // Tested before the step itself: an operator who saw "received" and refuses a request that was
    // paid meanwhile learns who paid it, not merely that paid cannot become refused.
    if (form->status != from) return conflict();
    if (!Allowed(from, to)) {
        change.extra = {{"conflict", true}, {"current", CurrentState(id)}};
        return fail(409, std::string("a request that is ") + PayoutStatusName(from) + " cannot become " +
                             PayoutStatusName(to));
    }
    // The signs are weighed at this moment, not taken from the kept count. A caller that gets 428
    // sends the same decision again with its confirmation, and this block is then skipped.
    if (decision.askConfirm && to == PayoutStatus::Approved && !decision.confirmed) {
        const std::size_t signs = SignsOf(id).size();
        if (signs > 0) {
            change.extra = {{"needs_confirm", true}, {"signs", signs}};
            return fail(428, "request " + std::to_string(id) + " has " + std::to_string(signs) +
                                 " warning sign" + (signs == 1 ? "" : "s") + ": confirm to approve it");
        }
    }
    AuditEntry audit = who;
    audit.action = "status";
    audit.target = std::to_string(id);
    // An approval's note is kept here alone, as ChangeStatus is given an empty text for it. With
    // `replace`, bytes that are not valid UTF-8 become a replacement character; the default would
    // throw.
    audit.detail =
        nlohmann::json{{"from", PayoutStatusName(from)}, {"to", PayoutStatusName(to)}, {"note", text}}.dump(
            -1, ' ', false, nlohmann::json::error_handler_t::replace);
    // The status the operator saw is the condition of the write: of two decisions on one request, at one
    // instance or two, the second finds it moved and is told so.
    if (!storage_.ChangeStatus(id, from, to, to == PayoutStatus::Approved ? "" : text, session, &audit))
        return conflict();
    change.code = 200;
    change.message = std::string("request ") + std::to_string(id) + " is " + PayoutStatusName(to);
    return change;
}

std::optional<PayoutDesk::Decision> PayoutDesk::DecisionFromJson(std::string_view body, bool console,
                                                                 std::string& why) {
    const nlohmann::json j = ParseBoundedJson(body, false);
    const auto to = j.is_object() && j.contains("status") && j["status"].is_string()
                        ? PayoutStatusFromName(j["status"].get<std::string>())
                        : std::nullopt;
    // One answer for every unusable body: not an object, no status, a status that is not text, or
    // an unknown name.
    if (!to) {
        why =
            "the body must be {\"status\": \"approved\" | \"refused\" | \"paid\", \"note\": TEXT, "
            "\"expected\": STATUS}";
        return std::nullopt;
    }
    Decision d;
    d.to = *to;
    // A note that is not text counts as empty, and Decide then turns down a refusal or a payment
    // for want of one.
    d.note = j.contains("note") && j["note"].is_string() ? j["note"].get<std::string>() : "";
    if (j.contains("expected")) {
        d.expected =
            j["expected"].is_string() ? PayoutStatusFromName(j["expected"].get<std::string>()) : std::nullopt;
        // An unknown name is refused and not ignored: ignoring it would quietly drop the check
        // against a status that has moved.
        if (!d.expected) {
            why = "\"expected\" is the status you saw: received, approved, refused or paid";
            return std::nullopt;
        }
    } else if (console) {
        // Outside the console the field may be missing, and Decide then goes by the status it
        // reads.
        why = "say which status you saw (\"expected\")";
        return std::nullopt;
    }
    d.askConfirm = console;
    // Only the JSON value true confirms; the text "true" or the number 1 does not.
    d.confirmed = j.contains("confirm") && j["confirm"].is_boolean() && j["confirm"].get<bool>();
    return d;
}

PayoutDesk::Change PayoutDesk::SetStatusFromJson(std::int64_t id, std::string_view body,
                                                 const std::string& session, const AuditEntry& who,
                                                 bool console) {
    std::string why;
    const auto decision = DecisionFromJson(body, console, why);
    if (!decision) {
        Change change;
        // Decide is not reached, so the code stays the one a new Change starts with.
        change.message = why;
        return change;
    }
    return Decide(id, *decision, session, who);
}

std::optional<std::int64_t> PayoutDesk::RequestId(std::string_view text) {
    // Eighteen digits always fit a signed 64-bit number, so stoll cannot throw for range. Signs
    // and blanks are refused here too.
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    const std::int64_t id = std::stoll(std::string(text));
    // "007" gives 7, while "0" and "000" are refused.
    if (id < 1) return std::nullopt;
    return id;
}

}  // namespace gorlanth::server
