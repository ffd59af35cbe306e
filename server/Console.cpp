// SPDX-License-Identifier: MIT
#include "server/Console.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "platform/util/BoundedJson.h"
#include "server/ConfigSchema.h"
#include "server/ConsoleAssets.h"
#include "server/OperatorSecrets.h"
#include "server/RemoteConfigFile.h"
#include "server/Tokens.h"

namespace gorlanth::server {

namespace {

// Answers the operator console's HTTP requests: static pages, sign-in, the payout queue and its
// CSV export, the audit log, operator accounts and the remote configuration. Handle adds the
// protective headers to whatever Route returns, and Route passes a request through its gates in a
// fixed order: assets, sign-in, session, CSRF token, second factor, role. The gates build an
// Actor, which the later handlers use for permission checks and audit lines. Accounts, audit
// entries and configuration versions live in the shared Storage, while sessions_ holds the sign-in
// state. Some audit lines may be lost without stopping the action, but an export or an account
// reveal is recorded first and does not happen if that fails.
constexpr auto kReplace = nlohmann::json::error_handler_t::replace;

/// Nothing but this server's own files runs, styles or loads here, and no other page may frame it.
constexpr const char* kPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; connect-src 'self'; "
    "form-action 'self'; base-uri 'none'; frame-ancestors 'none'";

// Dumps compactly with the replacing error handler: bytes that are not valid UTF-8, which can come
// from submitted text, turn into U+FFFD. With the library's default handler, dump would throw and
// the whole answer would be lost.
HttpReply Json(int status, const nlohmann::json& j) {
    return HttpReply::Json(status, j.dump(-1, ' ', false, kReplace));
}

// Walks the header pair by pair and returns the first match, or "" when the header or the cookie
// is absent. Browsers separate pairs with "; ", hence the stripping of leading spaces.
std::string CookieValue(const HttpRequest& r, const std::string& name) {
    const std::string* header = r.Header("cookie");
    if (!header) return "";
    std::string_view rest(*header);
    while (!rest.empty()) {
        auto semi = rest.find(';');
        std::string_view pair = rest.substr(0, semi);
        // When no semicolon is left, `rest` becomes empty and this turn of the loop is the last.
        // Otherwise it starts just past the semicolon, so the walk moves on even over an empty
        // pair.
        rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
        while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
        // The size test comes first so that pair[name.size()] stays in range. Requiring '=' right
        // after the name keeps a longer cookie name that merely begins with this one from
        // matching.
        if (pair.size() > name.size() && pair.compare(0, name.size(), name) == 0 && pair[name.size()] == '=')
            return std::string(pair.substr(name.size() + 1));
    }
    return "";
}

// Builds the Set-Cookie value for both opening and ending a session. The name and Path have to be
// the same in both cases, since a browser replaces or deletes a cookie only when they match.
// HttpOnly keeps it from page scripts, and SameSite=Strict keeps it off requests that other sites
// start.
std::string SessionCookie(const std::string& value, bool secure, bool end) {
    std::string c =
        std::string(Console::kCookie) + "=" + value + "; Path=/console; HttpOnly; SameSite=Strict";
    if (secure) c += "; Secure";
    // Max-Age=0 makes the browser drop the cookie at once. Without it the cookie would stay, with
    // an empty value.
    if (end) c += "; Max-Age=0";
    return c;
}

/// The filter of the queue: "" for every status.
bool StatusFilter(const HttpRequest& r, std::optional<PayoutStatus>& status) {
    auto it = r.query.find("status");
    if (it == r.query.end() || it->second.empty() || it->second == "all") return true;
    // An unknown name yields an empty optional and so false, which the caller turns into an error.
    // For "all" or an absent filter, the function has already returned true with `status`
    // untouched.
    status = PayoutStatusFromName(it->second);
    return status.has_value();
}

/// A spreadsheet runs a cell that begins with one of these as a formula; a leading apostrophe keeps it text.
std::string CsvCell(const std::string& text) {
    // The apostrophe goes in before quoting, so it ends up inside the quotes: =1+1 becomes
    // "'=1+1". Only the first character matters for this.
    std::string cell = text;
    if (!cell.empty() && std::string_view("=+-@\t\r").find(cell.front()) != std::string_view::npos)
        cell = "'" + cell;
    std::string out = "\"";
    for (char c : cell) {
        // Inside a quoted CSV field a quote is written twice, so say "hi" comes out as "say
        // ""hi""". Commas and line breaks need nothing more, because the cell is always quoted.
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// Orders the roles so that permission checks are comparisons: below 1 may only look, below 2 may
// not manage operators or the configuration. A role text it does not know ranks with viewer, the
// least powerful.
int Rank(const std::string& role) {
    if (role == "admin") return 2;
    if (role == "payer") return 1;
    return 0;
}

HttpReply Forbidden(const Console::Actor& actor) {
    return HttpReply::Error(403, "your role (" + actor.role + ") may not do this");
}

/// An error answer with more than its message: {"error": message, ...extra}.
HttpReply ErrorWith(int status, const std::string& message, const nlohmann::json& extra) {
    // Extra that is not an object, such as null, is replaced by an empty one, because assigning a
    // string key to an array or a number would throw. "error" is set last and so wins over a key
    // of that name in `extra`.
    nlohmann::json j = extra.is_object() ? extra : nlohmann::json::object();
    j["error"] = message;
    return Json(status, j);
}

nlohmann::json BodyOf(const HttpRequest& r) {
    return ParseBoundedJson(r.body, false);
}

// Absent key, wrong type and a body that is no object all give "", so callers cannot tell them
// apart. They rely on their own checks of name, role, password or code to turn the empty text
// down.
std::string StringField(const nlohmann::json& j, const char* key) {
    return j.is_object() && j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : "";
}

/// A whole number from `least` to `most` in the query's `key`, `fallback` when absent; nothing when bad.
std::optional<long> QueryNumber(const HttpRequest& r, const char* key, long fallback, long least, long most) {
    auto it = r.query.find(key);
    if (it == r.query.end() || it->second.empty()) return fallback;
    char* end = nullptr;
    const long v = std::strtol(it->second.c_str(), &end, 10);
    // Trailing characters leave `end` short of the terminator, so "25x" is refused rather than
    // read as 25. An overflowing number is clamped by strtol and then fails the range or the
    // length test.
    if (*end != '\0' || v < least || v > most || it->second.size() > 12) return std::nullopt;
    return v;
}

std::string QueryText(const HttpRequest& r, const char* key) {
    auto it = r.query.find(key);
    return it == r.query.end() ? "" : it->second;
}

// Tests the shape alone: ten bytes, dashes at positions 4 and 7, digits elsewhere. Empty passes
// and means that this end of the range is open. The length test comes first, which keeps the
// indexing in range.
bool GoodDate(const std::string& d) {
    if (d.empty()) return true;
    if (d.size() != 10 || d[4] != '-' || d[7] != '-') return false;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (d[i] < '0' || d[i] > '9') return false;
    return true;
}

// The view of an account that leaves the server. It says whether a second factor is set, but
// carries neither the secret nor the password hash; keep it so when adding fields.
nlohmann::json AccountJson(const OperatorAccount& a) {
    return {{"name", a.name},         {"role", a.role},       {"totp", !a.totpSecret.empty()},
            {"disabled", a.disabled}, {"created", a.created}, {"created_by", a.createdBy}};
}

/// A hash that no password matches, checked against when the name is unknown, so that the answer takes as
/// long for an unknown name as for a wrong password.
const std::string& DecoyHash() {
    // A function-local static: made on the first call, under the language's guarantee that
    // concurrent callers wait for it, and the same hash from then on. The random password is not
    // kept anywhere.
    static const std::string hash = operator_secrets::HashPassword(RandomHex(16));
    return hash;
}

// Needed beside the range given to QueryNumber: 60 lies between 25 and 100 but is not a size on
// offer.
constexpr std::size_t kAuditPageSizes[] = {25, 50, 100};

}  // namespace

// `config` may be null, in which case the configuration calls answer 404. `log` may be empty too,
// so each use tests it first. The sessions are built over the same storage as the accounts.
Console::Console(PayoutDesk& desk, Storage& storage, KeyedLog log, RemoteConfig* config)
    : desk_(desk), storage_(storage), log_(std::move(log)), config_(config), sessions_(storage) {}

// Lower case only, so two accounts cannot differ merely by case. Since '/' is excluded, a name can
// stand as one segment of the path in OperatorsApi. SignIn also uses this check to bound the names
// it counts attempts for.
bool Console::GoodName(const std::string& name) {
    if (name.empty() || name.size() > 40) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-'))
            return false;
    return (name[0] >= 'a' && name[0] <= 'z') || (name[0] >= '0' && name[0] <= '9');
}

// Has to list the same roles as Rank knows. A role accepted here but missing there would silently
// have a viewer's rights.
bool Console::GoodRole(const std::string& role) {
    return role == "viewer" || role == "payer" || role == "admin";
}

// Asked of the storage at each call. SignIn lets the operator token in only while this is true, so
// the token opens the console for making the first account and is refused afterwards.
bool Console::NoAccounts() {
    return storage_.Operators().empty();
}

// Only builds the entry; writing it is up to the caller, either through Record, directly through
// the storage, or together with the change it describes. The replacing dump keeps malformed UTF-8
// in the detail from throwing.
AuditEntry Console::Entry(const Actor& actor, const std::string& action, const std::string& target,
                          const nlohmann::json& detail) const {
    AuditEntry e;
    e.who = actor.name;
    e.client = actor.client;
    e.action = action;
    e.target = target;
    e.detail = detail.dump(-1, ' ', false, kReplace);
    return e;
}

// For events that should go ahead even if the log is full, such as a sign-in or a sign-out. Only
// StorageFull is absorbed; another storage error still reaches the caller. Where the action must
// not happen unrecorded, call storage_.Audit instead and let it throw.
void Console::Record(const AuditEntry& entry) {
    try {
        storage_.Audit(entry);
    } catch (const StorageFull& e) {
        if (log_) log_("console-audit-full", std::string("console: an audit line was lost: ") + e.what());
    }
}

// The one place where the headers are added, so static pages, errors and streamed exports get them
// alike. no-store matters because answers hold CSRF tokens, setup secrets and payout data that no
// cache should keep.
HttpReply Console::Handle(const HttpRequest& r) {
    HttpReply reply = Route(r);
    reply.headers.emplace_back("Content-Security-Policy", kPolicy);
    reply.headers.emplace_back("X-Frame-Options", "DENY");
    reply.headers.emplace_back("X-Content-Type-Options", "nosniff");
    reply.headers.emplace_back("Referrer-Policy", "no-referrer");
    reply.headers.emplace_back("Cache-Control", "no-store");
    return reply;
}

// The order of the checks is the access control. What stands above the session check is open to
// anyone, what stands above the enrolment check is open to an account that still lacks its second
// factor, and a new call belongs below both unless it must work earlier.
HttpReply Console::Route(const HttpRequest& r) {
    const std::string& p = r.path;
    for (const ConsoleAsset& asset : ConsoleAssets()) {
        // "/console/" is served as the asset whose path is "/console", so the trailing slash makes
        // no difference. Assets come before the session check because the sign-in page has to load
        // without one.
        if (p == asset.path || (p == "/console/" && std::string_view(asset.path) == "/console")) {
            if (r.method != "GET") return HttpReply::Error(405, "method not allowed");
            return HttpReply::Text(200, std::string(asset.body), asset.contentType);
        }
    }
    if (!p.starts_with("/console/api/")) return HttpReply::Error(404, "not found");
    // 13 is the length of "/console/api/", so `what` holds the rest: "/console/api/requests/7"
    // gives "requests/7".
    const std::string what = p.substr(13);

    if (what == "signin") {
        if (r.method != "POST") return HttpReply::Error(405, "method not allowed");
        return SignIn(r);
    }

    const std::string id = CookieValue(r, kCookie);
    std::string account;
    // Find gives the session's label and fills `account` for a session opened by name. An empty
    // `account` marks one opened with the operator token, which has no stored account and acts as
    // admin.
    const auto session = sessions_.Find(id, &account);
    if (!session) return HttpReply::Error(401, "sign in first");
    Actor actor{kTokenName, "admin", *session, r.client.empty() ? "?" : r.client};
    if (!account.empty()) {
        // Read at every call: a role changed or an account disabled at any instance holds from the next one.
        const auto found = storage_.OperatorByName(account);
        if (!found || found->disabled) {
            // Closes the session as well as refusing the call, so enabling the account again later
            // does not bring this session back to life.
            sessions_.Close(id);
            return HttpReply::Error(401, "sign in first");
        }
        actor.name = found->name;
        actor.role = found->role;
        actor.totp = !found->totpSecret.empty();
        // Payer and admin rank above 0 and need a second factor; a viewer without one is not held
        // up.
        actor.enrol = Rank(found->role) > 0 && found->totpSecret.empty();
    }
    // POST and PUT change things and must carry the token, while GET goes without so that links,
    // images and downloads work. GET handlers must therefore not change payouts, accounts or
    // configuration. Any other method ends here with 405.
    if (r.method == "POST" || r.method == "PUT") {
        // A page elsewhere can make the browser post here with the cookie, but it cannot read the token.
        const std::string* csrf = r.Header(kCsrfHeader);
        if (!csrf || !SameSecret(*csrf, sessions_.CsrfOf(id))) {
            if (log_)
                log_("console-csrf:" + r.client, "console: refused a POST to " + p +
                                                     " without the session's CSRF token (" + r.client + ")");
            return HttpReply::Error(403, "the request lacks this session's CSRF token; reload the console");
        }
    } else if (r.method != "GET") {
        return HttpReply::Error(405, "method not allowed");
    }

    // Stands before the enrolment check, because this is how the page learns that `enrol` is set,
    // and it is also where a reloaded page gets its CSRF token again.
    if (what == "session") {
        if (r.method != "GET") return HttpReply::Error(405, "method not allowed");
        return SessionReply(actor, id);
    }
    if (what == "signout") {
        if (r.method != "POST") return HttpReply::Error(405, "method not allowed");
        sessions_.Close(id);
        Record(Entry(actor, "signout", "", nlohmann::json::object()));
        // The operator's own actions are rare: each line is its own kind, never summarised away.
        if (log_) log_("console: " + *session + " signed out", "console: " + *session + " signed out");
        HttpReply reply = Json(200, {{"signed_out", true}});
        // The browser's cookie is removed along with the server's session. Closing the session is
        // what ends access; the cookie alone would find nothing.
        reply.headers.emplace_back("Set-Cookie", SessionCookie("", r.secure, true));
        return reply;
    }
    // Has to stay above the next check: setting up the second factor runs through "me/", and an
    // account held up there could otherwise never finish it.
    if (what.starts_with("me/")) return Me(r, what.substr(3), actor, id);
    // Until an account that may move money has its second factor, it may do nothing else.
    if (actor.enrol) return ErrorWith(403, "set up the second factor first", {{"enrol", true}});

    if (what == "requests") {
        if (r.method != "GET") return HttpReply::Error(405, "method not allowed");
        return Queue(r);
    }
    if (what == "export.csv") {
        if (r.method != "GET") return HttpReply::Error(405, "method not allowed");
        return Export(r, actor);
    }
    if (what.starts_with("requests/")) return Request(r, what.substr(9), actor);
    if (what == "audit") {
        if (r.method != "GET") return HttpReply::Error(405, "method not allowed");
        return AuditReply(r);
    }
    // The role is tested before the method or the name is looked at, so listing accounts needs an
    // admin just as changing them does.
    if (what == "operators" || what.starts_with("operators/")) {
        if (Rank(actor.role) < 2) return Forbidden(actor);
        return OperatorsApi(r, what == "operators" ? "" : what.substr(10), actor);
    }
    if (what == "config" || what.starts_with("config/")) {
        if (Rank(actor.role) < 2) return Forbidden(actor);
        return ConfigApi(r, what == "config" ? "" : what.substr(7), actor);
    }
    return HttpReply::Error(404, "not found");
}

// Gives the page what it needs to start, above all the CSRF token that it must send back with each
// POST or PUT. SignIn and the confirmation of a second factor answer with it too, which saves the
// page a second call.
HttpReply Console::SessionReply(const Actor& actor, const std::string& id) {
    return Json(200, {{"session", actor.label},
                      {"csrf", sessions_.CsrfOf(id)},
                      {"operator", {{"name", actor.name}, {"role", actor.role}, {"totp", actor.totp}}},
                      {"enrol", actor.enrol},
                      {"decoding", desk_.CanDecode()},
                      {"why_undecoded", desk_.WhyUndecoded()}});
}

// Signs in by one of two ways, chosen by whether the body has a "name": the operator token, or
// name, password and code. Attempts are counted before anything is checked, and the counts are
// told of success only after the last check. On success both ways open a session, record it and
// answer with SessionReply and the cookie.
HttpReply Console::SignIn(const HttpRequest& r) {
    const std::string client = r.client.empty() ? "?" : r.client;
    // Before the attempt counts: a page elsewhere that makes the browser post a form here cannot slow the
    // operator down.
    const std::string* type = r.Header("content-type");
    if (!type || !type->starts_with("application/json"))
        return HttpReply::Error(415, "expected application/json");
    const nlohmann::json body = ParseBoundedJson(r.body, false);
    // The key's presence decides, not its type. A "name" that is a number still takes the named
    // way, with an empty name, and ends as an unknown operator rather than falling back to the
    // token.
    const bool byName = body.is_object() && body.contains("name");
    std::string name = StringField(body, "name");
    // Only a name an account may have is counted under its own key: anything else would let a stranger fill
    // the table of waits with made-up names of any length.
    if (!GoodName(name)) name.clear();
    // Charged to the client first. The name is charged only if the client need not wait, so a
    // client already held back does not add to the count of somebody else's account.
    long wait = sessions_.StartSignIn(client);
    if (wait == 0 && byName && !name.empty()) wait = sessions_.StartSignInAs(name);
    if (wait > 0) {
        HttpReply reply = Json(
            429,
            {{"error", "too many failed sign-ins: wait " + std::to_string(wait) + " s"}, {"wait", wait}});
        reply.headers.emplace_back("Retry-After", std::to_string(wait));
        return reply;
    }
    // Starts as the token's identity, which the audit lines of the token branch use. The branch by
    // name overwrites the name before it records anything, and the role once the sign-in has
    // succeeded.
    Actor actor{kTokenName, "admin", "", client};

    if (!byName) {
        const bool given = body.is_object() && body.contains("token") && body["token"].is_string();
        const std::string token = given ? body["token"].get<std::string>() : "";
        if (!given || !sessions_.IsOperatorToken(token)) {
            // The attempt counted as a failure when it began.
            Record(Entry(actor, "signin-failed", "", {{"why", "not the operator token"}}));
            if (log_)
                log_("console-refused:" + client,
                     "console: refused a sign-in with a wrong operator token (" + client + ")");
            return HttpReply::Error(401, "that is not the operator token");
        }
        // Comes after the token check, so only someone holding the right token learns that
        // accounts exist. The attempt is not reported as a success here and stays counted.
        if (!NoAccounts()) {
            Record(
                Entry(actor, "signin-failed", "", {{"why", "the token signs in only before any account"}}));
            return HttpReply::Error(401, "sign in with your name and password");
        }
        sessions_.SignInSucceeded(client);
        const auto opened = sessions_.Open(client);
        actor.label = opened.label;
        Record(Entry(actor, "signin", "", nlohmann::json::object()));
        if (log_) log_("console: " + opened.label + " signed in", "console: " + opened.label + " signed in");
        HttpReply reply = SessionReply(actor, opened.id);
        reply.headers.emplace_back("Set-Cookie", SessionCookie(opened.id, r.secure, false));
        return reply;
    }

    const std::string password = StringField(body, "password");
    const std::string code = StringField(body, "code");
    // A name that failed GoodName was cleared above and never reaches the storage; it goes on as
    // an unknown account.
    const auto account = name.empty() ? std::nullopt : storage_.OperatorByName(name);
    // The same work and the same answer whatever part is wrong: the answer tells no names apart.
    const bool passwordRight =
        password.size() <= kMaxPassword &&
        operator_secrets::PasswordMatches(password, account ? account->passwordHash : DecoyHash()) && account;
    actor.name = name.empty() ? "(no such name)" : name;
    // Splits what is said to whom: `why` gives the real reason to the audit log and the server's
    // log, `message` is what the client sees. Keep the two apart, or the answer would reveal which
    // part was wrong.
    auto refuse = [&](const char* why, const char* message, bool needCode = false) {
        Record(Entry(actor, "signin-failed", "", {{"why", why}}));
        if (log_)
            log_("console-refused:" + client,
                 "console: refused a sign-in as " + actor.name + " (" + client + "): " + why);
        return ErrorWith(401, message,
                         needCode ? nlohmann::json{{"need_code", true}} : nlohmann::json::object());
    };
    constexpr const char* kWrong = "wrong name, password or code";
    // These tests run only after the password has been hashed and compared, which keeps the time
    // alike. Moving the unknown-name or disabled test up would make those cases answer faster.
    if (!account) return refuse("no such operator", kWrong);
    if (!passwordRight) return refuse("wrong password", kWrong);
    if (account->disabled) return refuse("the account is disabled", kWrong);
    if (!account->totpSecret.empty()) {
        // Reached only with the right password, so `need_code` may tell the page to ask for the
        // code. The page then sends name, password and code together in a new attempt; nothing is
        // remembered between the two.
        if (code.empty()) return refuse("no code", "enter the code from your authenticator app", true);
        // Gives the time step that the code belongs to, not just a yes. That step is what
        // TakeTotpStep then claims, and it refuses a step used before.
        const auto step = operator_secrets::StepOfCode(operator_secrets::FromHex(account->totpSecret), code,
                                                       sessions_.NowSeconds());
        if (!step) return refuse("wrong code", kWrong);
        // A code is good once: one read over a shoulder cannot be used again.
        if (!storage_.TakeTotpStep(account->name, *step)) return refuse("a code used before", kWrong);
    }
    // Both counts are told, for the client and for the name, since both were charged at the start.
    sessions_.SignInSucceeded(client);
    sessions_.SignInSucceededAs(name);
    const auto opened = sessions_.Open(client, account->name);
    actor.name = account->name;
    actor.role = account->role;
    actor.label = opened.label;
    actor.totp = !account->totpSecret.empty();
    actor.enrol = Rank(account->role) > 0 && account->totpSecret.empty();
    Record(Entry(actor, "signin", "", {{"role", actor.role}}));
    if (log_) log_("console: " + opened.label + " signed in", "console: " + opened.label + " signed in");
    HttpReply reply = SessionReply(actor, opened.id);
    reply.headers.emplace_back("Set-Cookie", SessionCookie(opened.id, r.secure, false));
    return reply;
}

// The signed-in operator's own settings: setting up the second factor in the order start, QR
// picture, confirm, and changing the password. It works on the caller's own account and takes no
// name from the request, so no role is needed.
HttpReply Console::Me(const HttpRequest& r, const std::string& what, const Actor& actor,
                      const std::string& id) {
    if (actor.name == kTokenName)
        return HttpReply::Error(400, "the operator token has no account of its own");
    // Read again because the Actor carries neither the password hash nor the secrets. The account
    // may also have gone since Route looked, hence the second check.
    auto account = storage_.OperatorByName(actor.name);
    if (!account) return HttpReply::Error(401, "sign in first");
    if (what == "totp/start") {
        if (r.method != "POST") return HttpReply::Error(405, "method not allowed");
        const auto secret = operator_secrets::NewSecret();
        // Stored as pending, beside the secret in force. A setup that is broken off leaves the old
        // second factor working, and starting again replaces the pending secret.
        account->totpPending = operator_secrets::Hex(secret);
        storage_.UpdateOperator(*account, false, nullptr);
        return Json(200, {{"secret", operator_secrets::Base32(secret)},
                          {"otpauth", operator_secrets::OtpAuthUri(account->name, secret)},
                          {"qr", "/console/api/me/totp/qr.svg"}});
    }
    // Draws the picture from the stored pending secret, so the secret never appears in the
    // address. As a GET it needs no CSRF header, which an image element could not send.
    if (what == "totp/qr.svg") {
        if (r.method != "GET") return HttpReply::Error(405, "method not allowed");
        if (account->totpPending.empty()) return HttpReply::Error(404, "no second factor is being set up");
        return HttpReply::Text(200,
                               operator_secrets::QrSvg(operator_secrets::OtpAuthUri(
                                   account->name, operator_secrets::FromHex(account->totpPending))),
                               "image/svg+xml");
    }
    if (what == "totp/confirm") {
        if (r.method != "POST") return HttpReply::Error(405, "method not allowed");
        if (account->totpPending.empty())
            return HttpReply::Error(400, "start setting up the second factor first");
        // Proves that the app holds the new secret before it is put in force. Without this, a
        // badly scanned code would lock the operator out at the next sign-in.
        const auto step =
            operator_secrets::StepOfCode(operator_secrets::FromHex(account->totpPending),
                                         StringField(BodyOf(r), "code"), sessions_.NowSeconds());
        if (!step)
            return HttpReply::Error(400, "that code is not right; check the phone's clock and try again");
        // Pending becomes the secret in force, and clearing it makes a second confirm or a late
        // request for the picture fail. The audit entry is handed over with the update rather than
        // written separately.
        account->totpSecret = account->totpPending;
        account->totpPending.clear();
        account->totpStep = *step;
        const AuditEntry audit = Entry(actor, "totp-enrolled", account->name, nlohmann::json::object());
        storage_.UpdateOperator(*account, false, &audit);
        // Claims the step of the code just used, so the same code cannot also serve for a sign-in.
        storage_.TakeTotpStep(account->name, *step);
        // `actor` was built before the change and still says that enrolment is due. The answer is
        // made from a corrected copy, so the page can move on without another call.
        Actor now = actor;
        now.totp = true;
        now.enrol = false;
        return SessionReply(now, id);
    }
    if (what == "password") {
        if (r.method != "POST") return HttpReply::Error(405, "method not allowed");
        const nlohmann::json body = BodyOf(r);
        const std::string old = StringField(body, "old");
        const std::string fresh = StringField(body, "new");
        // Lengths count bytes, not characters: a letter such as é takes two in UTF-8. The limits
        // are tested before any hashing, so an overlong text costs no hashing work.
        if (fresh.size() < kMinPassword || fresh.size() > kMaxPassword)
            return HttpReply::Error(400, "a password has " + std::to_string(kMinPassword) + " to " +
                                             std::to_string(kMaxPassword) + " bytes");
        // Asks for the old password although the session is valid, so an unattended browser is not
        // enough to take over the account.
        if (old.size() > kMaxPassword || !operator_secrets::PasswordMatches(old, account->passwordHash))
            return HttpReply::Error(403, "that is not your password now");
        account->passwordHash = operator_secrets::HashPassword(fresh);
        const AuditEntry audit = Entry(actor, "password-changed", account->name, nlohmann::json::object());
        storage_.UpdateOperator(*account, false, &audit);
        return Json(200, {{"message", "your password is changed"}});
    }
    return HttpReply::Error(404, "not found");
}

// Admins only, which Route has checked. An empty `what` is the whole list, to read or add to;
// "ann" is one account, to read or change; "ann/reset" sets a new password for it. The field name
// in an error lets the page mark the input concerned.
HttpReply Console::OperatorsApi(const HttpRequest& r, const std::string& what, const Actor& actor) {
    if (what.empty()) {
        if (r.method == "GET") {
            nlohmann::json list = nlohmann::json::array();
            for (const auto& a : storage_.Operators()) list.push_back(AccountJson(a));
            return Json(200, {{"operators", list}});
        }
        if (r.method != "POST") return HttpReply::Error(405, "method not allowed");
        const nlohmann::json body = BodyOf(r);
        OperatorAccount a;
        a.name = StringField(body, "name");
        a.role = StringField(body, "role");
        const std::string password = StringField(body, "password");
        if (!GoodName(a.name))
            return ErrorWith(
                400, "a name has 1 to 40 of a-z, 0-9, '.', '_' and '-', starting with a letter or digit",
                {{"field", "name"}});
        if (!GoodRole(a.role))
            return ErrorWith(400, "the role is viewer, payer or admin", {{"field", "role"}});
        if (password.size() < kMinPassword || password.size() > kMaxPassword)
            return ErrorWith(400,
                             "a password has " + std::to_string(kMinPassword) + " to " +
                                 std::to_string(kMaxPassword) + " bytes",
                             {{"field", "password"}});
        a.passwordHash = operator_secrets::HashPassword(password);
        a.createdBy = actor.name;
        // The storage decides whether the name is free, and false becomes 409. Asking first and
        // adding afterwards would leave a gap in which another instance could take the name.
        if (!storage_.AddOperator(a, Entry(actor, "operator-add", a.name, {{"role", a.role}})))
            return HttpReply::Error(409, "there is already an operator " + a.name);
        // Read back so that the answer shows the account as stored, including the creation time,
        // which is not set here.
        const auto made = storage_.OperatorByName(a.name);
        return Json(201, {{"operator", made ? AccountJson(*made) : nlohmann::json(nullptr)}});
    }
    const auto slash = what.find('/');
    // Without a slash, find gives npos and substr takes the whole text. "ann/reset" splits into
    // "ann" and "reset".
    const std::string name = what.substr(0, slash);
    const std::string tail = slash == std::string::npos ? "" : what.substr(slash + 1);
    auto account = GoodName(name) ? storage_.OperatorByName(name) : std::nullopt;
    if (!account) return HttpReply::Error(404, "no such operator");
    if (r.method == "GET" && tail.empty()) return Json(200, {{"operator", AccountJson(*account)}});
    if (r.method != "POST") return HttpReply::Error(405, "method not allowed");
    const nlohmann::json body = BodyOf(r);
    if (!body.is_object()) return HttpReply::Error(400, "the body must be a JSON object");
    if (tail == "reset") {
        const std::string password = StringField(body, "password");
        if (password.size() < kMinPassword || password.size() > kMaxPassword)
            return ErrorWith(400,
                             "a password has " + std::to_string(kMinPassword) + " to " +
                                 std::to_string(kMaxPassword) + " bytes",
                             {{"field", "password"}});
        // Only a real JSON true removes the second factor; the text "true" or a 1 leaves it. An
        // account of payer or admin rank that loses it must enrol again before it can do anything
        // else.
        const bool dropTotp = body.contains("totp") && body["totp"].is_boolean() && body["totp"].get<bool>();
        account->passwordHash = operator_secrets::HashPassword(password);
        if (dropTotp) {
            account->totpSecret.clear();
            account->totpPending.clear();
        }
        const AuditEntry audit = Entry(actor, "operator-reset", account->name, {{"totp_removed", dropTotp}});
        // The true ends the account's open sessions, so whoever was signed in under the old
        // password has to sign in again.
        storage_.UpdateOperator(*account, true, &audit);
        return Json(200, {{"operator", AccountJson(*account)}});
    }
    if (!tail.empty()) return HttpReply::Error(404, "not found");
    nlohmann::json detail = nlohmann::json::object();
    std::string action = "operator-change";
    bool endSessions = false;
    if (body.contains("role")) {
        // A role that is not a text becomes "" and fails GoodRole, so {"role": null} is an error
        // rather than no change.
        const std::string role = body["role"].is_string() ? body["role"].get<std::string>() : "";
        if (!GoodRole(role)) return ErrorWith(400, "the role is viewer, payer or admin", {{"field", "role"}});
        // Keeps admins from shutting themselves out by mistake. Sending one's present role is
        // allowed, so a form that posts all its fields still works.
        if (account->name == actor.name && role != account->role)
            return HttpReply::Error(400, "an admin cannot change their own role; ask another admin");
        // Has to come before the assignment below, or "before" would hold the new role.
        detail["role"] = {{"before", account->role}, {"after", role}};
        account->role = role;
    }
    if (body.contains("disabled")) {
        if (!body["disabled"].is_boolean())
            return ErrorWith(400, "disabled is true or false", {{"field", "disabled"}});
        const bool disabled = body["disabled"].get<bool>();
        if (account->name == actor.name && disabled)
            return HttpReply::Error(400, "an admin cannot disable their own account; ask another admin");
        // The action is named after a switch only when the state really changes: disabling an
        // account already disabled is recorded as "operator-change". If the role changes in the
        // same call, the switch names the action and the detail still holds the role.
        if (disabled != account->disabled) action = disabled ? "operator-disable" : "operator-enable";
        account->disabled = disabled;
        // Sessions of a disabled account end with the same commit, at every instance.
        endSessions = disabled;
    }
    const AuditEntry audit = Entry(actor, action, account->name, detail);
    storage_.UpdateOperator(*account, endSessions, &audit);
    return Json(200, {{"operator", AccountJson(*account)}});
}

// Turns the query into an AuditQuery and answers one page. Filters left out stay empty, and the
// limits on their length and shape are checked before the storage is asked.
HttpReply Console::AuditReply(const HttpRequest& r) {
    AuditQuery q;
    q.who = QueryText(r, "who");
    q.action = QueryText(r, "action");
    // "request" and "target" fill the same filter, and "request" wins when both are given.
    q.target = QueryText(r, "request");
    if (q.target.empty()) q.target = QueryText(r, "target");
    q.from = QueryText(r, "from");
    q.to = QueryText(r, "to");
    if (q.who.size() > 200 || q.action.size() > 40 || q.target.size() > 200)
        return HttpReply::Error(400, "a filter of the audit log is too long");
    if (!GoodDate(q.from) || !GoodDate(q.to))
        return HttpReply::Error(400, "from and to are dates YYYY-MM-DD");
    const auto size = QueryNumber(r, "size", 25, 25, 100);
    if (!size ||
        std::find(std::begin(kAuditPageSizes), std::end(kAuditPageSizes), *size) == std::end(kAuditPageSizes))
        return HttpReply::Error(400, "size is 25, 50 or 100");
    const auto page = QueryNumber(r, "page", 1, 1, 1'000'000);
    if (!page) return HttpReply::Error(400, "page is a whole number from 1");
    q.limit = static_cast<std::size_t>(*size);
    // Pages count from 1 and the offset from 0: page 3 of size 50 starts at 100. The upper limit
    // on the page keeps the product far from overflow.
    q.offset = static_cast<std::size_t>(*page - 1) * q.limit;
    const auto [entries, total] = storage_.AuditLog(q);
    nlohmann::json list = nlohmann::json::array();
    for (const auto& e : entries) {
        // The detail is stored as text and parsed here so that it nests as JSON in the answer.
        // Text that does not parse becomes an empty object, so one bad entry does not spoil the
        // page.
        nlohmann::json detail = ParseBoundedJson(e.detail, false);
        if (detail.is_discarded()) detail = nlohmann::json::object();
        list.push_back({{"id", e.id},
                        {"at", e.at},
                        {"who", e.who},
                        {"from", e.client},
                        {"action", e.action},
                        {"target", e.target},
                        {"detail", detail}});
    }
    // Rounds up, with at least one page: 101 entries at 50 give (101 + 49) / 50 = 3, and none give
    // 1, so page 1 exists even for an empty log.
    const auto pages = std::max<std::int64_t>(1, (total + *size - 1) / *size);
    return Json(200,
                {{"entries", list}, {"page", *page}, {"pages", pages}, {"total", total}, {"size", *size}});
}

// The common way for a direct replacement and a rollback; `action` tells them apart in the audit
// log. Nothing is stored or served until the text has passed the size and schema checks, so a
// refusal leaves the present configuration as it was.
HttpReply Console::PutConfig(const std::string& text, const Actor& actor, const char* action) {
    if (!config_) return HttpReply::Error(404, "not found");
    if (text.size() > RemoteConfigFile::kMaxBytes)
        return HttpReply::Error(413, "the configuration is longer than " +
                                         std::to_string(RemoteConfigFile::kMaxBytes) + " bytes");
    nlohmann::json served;
    try {
        served = CheckConfigSchema(text);
    } catch (const ConfigFieldError& e) {
        // The catch for ConfigFieldError must stand before the one for std::invalid_argument, its
        // base class, or the name of the field would be lost.
        return ErrorWith(400, std::string("not used: ") + e.what() + "; the last good content stays",
                         {{"field", e.Field()}});
    } catch (const std::invalid_argument& e) {
        return ErrorWith(400, std::string("not used: ") + e.what() + "; the last good content stays",
                         {{"field", ""}});
    }
    // Taken before the replacement, because it serves twice: as the first version if there is no
    // history yet, and as "before" in the audit entry.
    const nlohmann::json before = config_->Current();
    // The content before the first recorded change is kept as the first version, so it can be gone back to.
    if (storage_.ConfigVersions(0, 1).second == 0)
        storage_.AddConfigVersion(before.dump(2), "(before the history began)", nullptr);
    // The values as served before and after, compact: the text itself is the version's.
    const AuditEntry audit = Entry(actor, action, "",
                                   {{"before", before.dump(-1, ' ', false, kReplace)},
                                    {"after", served.dump(-1, ' ', false, kReplace)}});
    // The text as sent is passed on, not the checked values, so a later reader of the version sees
    // the operator's own layout. The audit entry goes along with the change.
    const std::int64_t version = config_->ReplaceRecorded(text, storage_, actor.name, audit);
    return Json(
        200, {{"message", "the remote configuration is replaced"}, {"version", version}, {"values", served}});
}

// Goes back by saving the old text as a new version, so the history only grows and the rollback
// can itself be undone.
HttpReply Console::Rollback(const std::string& body, const Actor& actor) {
    const nlohmann::json j = ParseBoundedJson(body, false);
    if (!j.is_object() || !j.contains("version") || !j["version"].is_number_integer())
        return HttpReply::Error(400, "the body must be {\"version\": N}");
    const auto version = storage_.ConfigVersionOf(j["version"].get<std::int64_t>());
    if (!version) return HttpReply::Error(404, "no such version");
    // The old text is checked again as if newly sent. A version that no longer meets the schema is
    // refused, and the present configuration stays.
    return PutConfig(version->text, actor, "config-rollback");
}

// Lists versions with their size in bytes but not their text, which keeps the page small; the text
// comes from "versions/N". The page size is fixed here, unlike in the audit log.
HttpReply Console::ConfigVersionsReply(const HttpRequest& r) {
    const auto page = QueryNumber(r, "page", 1, 1, 1'000'000);
    if (!page) return HttpReply::Error(400, "page is a whole number from 1");
    const auto [versions, total] =
        storage_.ConfigVersions(static_cast<std::size_t>(*page - 1) * kPageSize, kPageSize);
    nlohmann::json list = nlohmann::json::array();
    for (const auto& v : versions)
        list.push_back(
            {{"version", v.version}, {"saved_at", v.savedAt}, {"saved_by", v.savedBy}, {"bytes", v.bytes}});
    const auto pages =
        std::max<std::int64_t>(1, (total + kPageSize - 1) / static_cast<std::int64_t>(kPageSize));
    return Json(200, {{"versions", list}, {"page", *page}, {"pages", pages}, {"total", total}});
}

// Admins only, which Route has checked along with the CSRF token for PUT and POST. Without a
// configuration object, each of these calls answers 404, as if it did not exist.
HttpReply Console::ConfigApi(const HttpRequest& r, const std::string& what, const Actor& actor) {
    if (!config_) return HttpReply::Error(404, "not found");
    if (what.empty()) {
        if (r.method == "PUT") return PutConfig(r.body, actor);
        if (r.method != "GET") return HttpReply::Error(405, "method not allowed");
        const auto latest = storage_.ConfigVersions(0, 1);
        // The answer before any version has been recorded: the current values, printed with
        // indentation so they can be edited, and null for who and when. The latest version, if
        // there is one, overwrites these below.
        nlohmann::json j = {{"values", config_->Current()},
                            {"version", nullptr},
                            {"text", config_->Current().dump(2)},
                            {"saved_by", nullptr},
                            {"saved_at", nullptr}};
        if (!latest.first.empty()) {
            const auto v = storage_.ConfigVersionOf(latest.first.front().version);
            if (v)
                j.update({{"version", v->version},
                          {"text", v->text},
                          {"saved_by", v->savedBy},
                          {"saved_at", v->savedAt}});
        }
        return Json(200, j);
    }
    // A trial run of PutConfig: the same size and schema checks, then the differences instead of a
    // replacement. It stores nothing and writes no audit line.
    if (what == "check") {
        if (r.method != "POST") return HttpReply::Error(405, "method not allowed");
        if (r.body.size() > RemoteConfigFile::kMaxBytes)
            return HttpReply::Error(413, "the configuration is longer than " +
                                             std::to_string(RemoteConfigFile::kMaxBytes) + " bytes");
        nlohmann::json after;
        try {
            after = CheckConfigSchema(r.body);
        } catch (const ConfigFieldError& e) {
            return ErrorWith(400, e.what(), {{"field", e.Field()}});
        } catch (const std::invalid_argument& e) {
            return ErrorWith(400, e.what(), {{"field", ""}});
        }
        const nlohmann::json before = config_->Current();
        nlohmann::json diff = nlohmann::json::array();
        for (const char* key : {"game_promocode", "game_payout_data", "game_version_Android"}) {
            // A key missing on one side counts as null. A "game_version_Android" that is newly
            // added therefore shows up with "before" null, and one missing on both sides shows no
            // difference.
            const nlohmann::json b = before.contains(key) ? before[key] : nlohmann::json(nullptr);
            const nlohmann::json a = after.contains(key) ? after[key] : nlohmann::json(nullptr);
            if (a != b) diff.push_back({{"key", key}, {"before", b}, {"after", a}});
        }
        return Json(200, {{"ok", true}, {"diff", diff}});
    }
    if (what == "versions") {
        if (r.method != "GET") return HttpReply::Error(405, "method not allowed");
        return ConfigVersionsReply(r);
    }
    if (what.starts_with("versions/")) {
        if (r.method != "GET") return HttpReply::Error(405, "method not allowed");
        // Borrows the parser of request numbers for the version number. Text it does not accept
        // gives the same 404 as a number with no version.
        const auto n = PayoutDesk::RequestId(what.substr(9));
        const auto v = n ? storage_.ConfigVersionOf(*n) : std::nullopt;
        if (!v) return HttpReply::Error(404, "no such version");
        return Json(
            200,
            {{"version", v->version}, {"text", v->text}, {"saved_at", v->savedAt}, {"saved_by", v->savedBy}});
    }
    if (what == "rollback") {
        if (r.method != "POST") return HttpReply::Error(405, "method not allowed");
        return Rollback(r.body, actor);
    }
    return HttpReply::Error(404, "not found");
}

namespace {

/// The queue's view from the query: the filters, the order and the page. An error names the parameter.
std::optional<FormQuery> QueueQuery(const HttpRequest& r, std::string& why, bool paged) {
    FormQuery q;
    std::optional<PayoutStatus> status;
    if (!StatusFilter(r, status)) {
        why = "status is one of all, received, approved, refused, paid";
        return std::nullopt;
    }
    // Stays empty when the query names no status, which leaves the queue unfiltered by it.
    q.status = status;
    q.text = QueryText(r, "q");
    while (!q.text.empty() && q.text.back() == ' ') q.text.pop_back();
    while (!q.text.empty() && q.text.front() == ' ') q.text.erase(0, 1);
    // Measured after the surrounding spaces are gone, so padding does not count toward the limit.
    if (q.text.size() > 200) {
        why = "q (the search) is at most 200 bytes";
        return std::nullopt;
    }
    q.from = QueryText(r, "from");
    q.to = QueryText(r, "to");
    if (!GoodDate(q.from) || !GoodDate(q.to)) {
        why = "from and to are dates YYYY-MM-DD";
        return std::nullopt;
    }
    for (const char* key : {"min", "max"}) {
        const std::string v = QueryText(r, key);
        if (v.empty()) continue;
        char* end = nullptr;
        const double n = std::strtod(v.c_str(), &end);
        // strtod also accepts "inf" and "nan", which isfinite turns down; a comparison with them
        // would make the filter meaningless. Trailing text such as "10EUR" leaves `end` before the
        // terminator and is refused as well.
        if (*end != '\0' || v.size() > 30 || !std::isfinite(n)) {
            why = std::string(key) + " is a number";
            return std::nullopt;
        }
        (std::string(key) == "min" ? q.min : q.max) = n;
    }
    for (const char* key : {"signs", "covered"}) {
        const std::string v = QueryText(r, key);
        // A reference to the field of the query, so one loop serves both filters. For "all" or
        // nothing it stays unset, which differs from false: "no" asks for rows without signs,
        // unset asks for both kinds.
        std::optional<bool>& to = std::string(key) == "signs" ? q.hasSigns : q.covered;
        if (v.empty() || v == "all") continue;
        if (v != "yes" && v != "no") {
            why = std::string(key) + " is yes or no";
            return std::nullopt;
        }
        to = v == "yes";
    }
    q.sort = QueryText(r, "sort");
    if (q.sort.empty()) q.sort = "id";
    static const char* const kSorts[] = {"id",    "received", "email", "payment_system",
                                         "asked", "covered",  "signs", "status"};
    // Only a name from this list goes on to the storage as the sort key. A new sort order has to
    // be added here and to the message below.
    if (std::find_if(std::begin(kSorts), std::end(kSorts), [&](const char* k) { return q.sort == k; }) ==
        std::end(kSorts)) {
        why = "sort is one of id, received, email, payment_system, asked, covered, signs, status";
        return std::nullopt;
    }
    const std::string order = QueryText(r, "order");
    if (!order.empty() && order != "asc" && order != "desc") {
        why = "order is asc or desc";
        return std::nullopt;
    }
    // Descending unless "asc" is asked for, so by default, with the sort on "id", the highest
    // numbers come first.
    q.ascending = order == "asc";
    // Export passes false and sets its own limit and offset, so a page or size in its query has no
    // effect and the whole filtered queue goes out.
    if (paged) {
        const auto size = QueryNumber(r, "size", 25, 25, 100);
        if (!size || (*size != 25 && *size != 50 && *size != 100)) {
            why = "size is 25, 50 or 100";
            return std::nullopt;
        }
        const auto page = QueryNumber(r, "page", 1, 1, 1'000'000);
        if (!page) {
            why = "page is a whole number from 1";
            return std::nullopt;
        }
        q.limit = static_cast<std::size_t>(*size);
        q.offset = static_cast<std::size_t>(*page - 1) * q.limit;
    }
    return q;
}

}  // namespace

HttpReply Console::Queue(const HttpRequest& r) {
    std::string why;
    const auto q = QueueQuery(r, why, true);
    if (!q) return HttpReply::Error(400, why);
    // Comes before the query, so that the page is read after the desk has brought its facts up to
    // date. Export keeps the same order.
    desk_.RefreshFacts();
    const auto [found, total] = storage_.QueryForms(*q);
    nlohmann::json rows = nlohmann::json::array();
    for (const auto& row : found) rows.push_back(PayoutDesk::RowOf(row));
    const auto size = static_cast<std::int64_t>(q->limit);
    // The page number is worked back from the offset: offset 50 with size 25 gives 50 / 25 + 1 =
    // 3. QueueQuery never lets the size be 0 here, so the divisions hold.
    return Json(200, {{"requests", rows},
                      {"page", static_cast<std::int64_t>(q->offset) / size + 1},
                      {"pages", std::max<std::int64_t>(1, (total + size - 1) / size)},
                      {"total", total},
                      {"size", size},
                      {"decoding", desk_.CanDecode()},
                      {"why_undecoded", desk_.WhyUndecoded()}});
}

// Checks, refreshes and records at once, but leaves the reading of rows to the stream function,
// which runs while the answer is sent. Errors in the filter can thus still be reported with a
// proper status.
HttpReply Console::Export(const HttpRequest& r, const Actor& actor) {
    std::string why;
    auto q = QueueQuery(r, why, false);
    if (!q) return HttpReply::Error(400, why);
    desk_.RefreshFacts();
    nlohmann::json filter = nlohmann::json::object();
    // Keeps the audit line short: an oversized key or value is left out of the record, though the
    // export itself still goes by the parsed query.
    for (const auto& [k, v] : r.query)
        if (k.size() <= 20 && v.size() <= 200) filter[k] = v;
    // Recorded before anything is sent: an export the log could not keep is not made.
    storage_.Audit(Entry(actor, "export", "", {{"filter", filter}}));
    // Read a thousand rows at a time as the answer goes out: the memory it takes does not grow with the
    // queue.
    struct Cursor {
        Storage* storage;
        FormQuery query;
        bool headed = false;
        bool done = false;
    };
    // Shared ownership, because the stream function runs after this method has returned and a copy
    // of it must continue at the same place. The cursor points to the console's storage, which
    // therefore has to outlive the sending.
    auto cursor = std::make_shared<Cursor>(Cursor{&storage_, *q});
    cursor->query.limit = 1000;
    cursor->query.offset = 0;
    HttpReply reply = HttpReply::Text(200, "", "text/csv; charset=utf-8");
    reply.stream = [cursor]() -> std::string {
        // The first call returns only the column heads, so an export without any rows is still a
        // proper table. The heads must keep the order of `cells` below.
        if (!cursor->headed) {
            cursor->headed = true;
            return "\"id\",\"received\",\"status\",\"e-mail\",\"payment "
                   "system\",\"account\",\"asked\",\"currency\","
                   "\"covered by the adverts\",\"warning signs\",\"reason\",\"reference\"\r\n";
        }
        if (cursor->done) return "";
        const auto rows = cursor->storage->QueryForms(cursor->query).first;
        cursor->query.offset += rows.size();
        // A short page is the last: 2500 rows go out as 1000, 1000 and 500, and the next call ends
        // the answer. With exactly 2000, the third read finds nothing and its empty text ends it.
        if (rows.size() < cursor->query.limit) cursor->done = true;
        std::string csv;
        for (const QueueRow& f : rows) {
            // The account is masked here; the full one is given by Request's "account" call, which
            // records each reveal. An unset `covered` becomes an empty cell, so unknown is not
            // mistaken for "no".
            const std::string cells[] = {std::to_string(f.id),
                                         f.received,
                                         PayoutStatusName(f.status),
                                         f.email,
                                         f.paymentSystem,
                                         PayoutDesk::Masked(f.account),
                                         f.asked ? f.askedText : "",
                                         f.currencies,
                                         f.covered ? (*f.covered ? "yes" : "no") : "",
                                         f.signsText,
                                         f.reason,
                                         f.reference};
            for (std::size_t c = 0; c < std::size(cells); ++c)
                csv.append(c ? "," : "").append(CsvCell(cells[c]));
            csv += "\r\n";
        }
        // An empty chunk ends the answer; a page with no rows has nothing more to send.
        return csv;
    };
    reply.headers.emplace_back("Content-Disposition", "attachment; filename=\"payout-requests.csv\"");
    return reply;
}

// Serves one payout request: "7" shows it, "7/status" changes it and "7/account" reveals the
// account number. Looking is open to each role, while the other two need payer or admin.
HttpReply Console::Request(const HttpRequest& r, const std::string& rest, const Actor& actor) {
    const auto slash = rest.find('/');
    const std::string idText = rest.substr(0, slash);
    const std::string tail = slash == std::string::npos ? "" : rest.substr(slash + 1);
    const auto id = PayoutDesk::RequestId(idText);
    if (!id) return HttpReply::Error(404, "no such request");

    if (tail == "status") {
        if (r.method != "POST") return HttpReply::Error(405, "method not allowed");
        if (Rank(actor.role) < 1) return Forbidden(actor);
        // Only who and from where are filled in; the desk gets this entry with the change and
        // knows the rest, such as the old and new status. Nothing is recorded here, to avoid a
        // second line for one change.
        AuditEntry who;
        who.who = actor.name;
        who.client = actor.client;
        const auto change = desk_.SetStatusFromJson(*id, r.body, actor.label, who, true);
        // The desk's own code and message are passed on, with its extra fields, so that the page
        // can explain why a change was refused.
        if (change.code != 200) return ErrorWith(change.code, change.message, change.extra);
        if (log_) {
            const std::string line = "console: " + actor.label + " set request " + std::to_string(*id) +
                                     " to " + PayoutStatusName(change.to);
            log_(line, line);
        }
        return Json(200, {{"message", change.message}, {"status", PayoutStatusName(change.to)}});
    }
    if (r.method != "GET") return HttpReply::Error(405, "method not allowed");
    if (tail == "account") {
        if (Rank(actor.role) < 1) return Forbidden(actor);
        // Looked up before the audit line is written, so asking for a number that does not exist
        // leaves no record of a reveal.
        const auto form = storage_.FormById(*id);
        if (!form) return HttpReply::Error(404, "no such request");
        // Recorded before it is shown: a reveal the log could not keep is not made.
        storage_.Audit(Entry(actor, "reveal-account", std::to_string(*id), nlohmann::json::object()));
        return Json(200, {{"account", form->Field("entry.1143269957")}});
    }
    if (!tail.empty()) return HttpReply::Error(404, "not found");
    // The desk answers null for a number it has no request for, and this becomes 404 instead of a
    // 200 with an empty body.
    const nlohmann::json detail = desk_.DetailOf(*id);
    if (detail.is_null()) return HttpReply::Error(404, "no such request");
    return Json(200, detail);
}

}  // namespace gorlanth::server
