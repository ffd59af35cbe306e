// SPDX-License-Identifier: MIT
#include "server/Console.h"

#include <algorithm>
#include <cstdlib>

#include "platform/util/BoundedJson.h"
#include "server/ConsoleAssets.h"
#include "server/Tokens.h"

namespace gorlanth::server {

namespace {

constexpr auto kReplace = nlohmann::json::error_handler_t::replace;

/// Nothing but this server's own files runs, styles or loads here, and no other page may frame it.
constexpr const char* kPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; connect-src 'self'; "
    "form-action 'self'; base-uri 'none'; frame-ancestors 'none'";

HttpReply Json(int status, const nlohmann::json& j) {
    return HttpReply::Json(status, j.dump(-1, ' ', false, kReplace));
}

std::string CookieValue(const HttpRequest& r, const std::string& name) {
    const std::string* header = r.Header("cookie");
    if (!header) return "";
    std::string_view rest(*header);
    while (!rest.empty()) {
        auto semi = rest.find(';');
        std::string_view pair = rest.substr(0, semi);
        rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
        while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
        if (pair.size() > name.size() && pair.compare(0, name.size(), name) == 0 && pair[name.size()] == '=')
            return std::string(pair.substr(name.size() + 1));
    }
    return "";
}

std::string SessionCookie(const std::string& value, bool secure, bool end) {
    std::string c =
        std::string(Console::kCookie) + "=" + value + "; Path=/console; HttpOnly; SameSite=Strict";
    if (secure) c += "; Secure";
    if (end) c += "; Max-Age=0";
    return c;
}

/// The filter of the queue: "" for every status.
bool StatusFilter(const HttpRequest& r, std::optional<PayoutStatus>& status) {
    auto it = r.query.find("status");
    if (it == r.query.end() || it->second.empty() || it->second == "all") return true;
    status = PayoutStatusFromName(it->second);
    return status.has_value();
}

/// A spreadsheet runs a cell that begins with one of these as a formula; a leading apostrophe keeps it text.
std::string CsvCell(const std::string& text) {
    std::string cell = text;
    if (!cell.empty() && std::string_view("=+-@\t\r").find(cell.front()) != std::string_view::npos)
        cell = "'" + cell;
    std::string out = "\"";
    for (char c : cell) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string Text(const nlohmann::json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_null()) return "";
    if (v.is_boolean()) return v.get<bool>() ? "yes" : "no";
    return v.dump();
}

}  // namespace

Console::Console(PayoutDesk& desk, Storage& storage, KeyedLog log)
    : desk_(desk), log_(std::move(log)), sessions_(storage) {}

HttpReply Console::Handle(const HttpRequest& r) {
    HttpReply reply = Route(r);
    reply.headers.emplace_back("Content-Security-Policy", kPolicy);
    reply.headers.emplace_back("X-Frame-Options", "DENY");
    reply.headers.emplace_back("X-Content-Type-Options", "nosniff");
    reply.headers.emplace_back("Referrer-Policy", "no-referrer");
    reply.headers.emplace_back("Cache-Control", "no-store");
    return reply;
}

HttpReply Console::Route(const HttpRequest& r) {
    const std::string& p = r.path;
    for (const ConsoleAsset& asset : ConsoleAssets()) {
        if (p == asset.path || (p == "/console/" && std::string_view(asset.path) == "/console")) {
            if (r.method != "GET") return HttpReply::Error(405, "method not allowed");
            return HttpReply::Text(200, std::string(asset.body), asset.contentType);
        }
    }
    if (!p.starts_with("/console/api/")) return HttpReply::Error(404, "not found");
    const std::string what = p.substr(13);

    if (what == "signin") {
        if (r.method != "POST") return HttpReply::Error(405, "method not allowed");
        return SignIn(r);
    }

    const std::string id = CookieValue(r, kCookie);
    const auto session = sessions_.Find(id);
    if (!session) return HttpReply::Error(401, "sign in first");
    if (r.method == "POST") {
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

    if (what == "session") {
        if (r.method != "GET") return HttpReply::Error(405, "method not allowed");
        return Json(200, {{"session", *session},
                          {"csrf", sessions_.CsrfOf(id)},
                          {"decoding", desk_.CanDecode()},
                          {"why_undecoded", desk_.WhyUndecoded()}});
    }
    if (what == "signout") {
        if (r.method != "POST") return HttpReply::Error(405, "method not allowed");
        sessions_.Close(id);
        // The operator's own actions are rare: each line is its own kind, never summarised away.
        if (log_) log_("console: " + *session + " signed out", "console: " + *session + " signed out");
        HttpReply reply = Json(200, {{"signed_out", true}});
        reply.headers.emplace_back("Set-Cookie", SessionCookie("", r.secure, true));
        return reply;
    }
    if (what == "requests") {
        if (r.method != "GET") return HttpReply::Error(405, "method not allowed");
        return Queue(r);
    }
    if (what == "export.csv") {
        if (r.method != "GET") return HttpReply::Error(405, "method not allowed");
        return Export(r);
    }
    if (what.starts_with("requests/")) return Request(r, what.substr(9), *session);
    return HttpReply::Error(404, "not found");
}

HttpReply Console::SignIn(const HttpRequest& r) {
    const std::string client = r.client.empty() ? "?" : r.client;
    // Before the attempt counts: a page elsewhere that makes the browser post a form here cannot slow the
    // operator down.
    const std::string* type = r.Header("content-type");
    if (!type || !type->starts_with("application/json"))
        return HttpReply::Error(415, "expected application/json");
    if (const long wait = sessions_.StartSignIn(client); wait > 0) {
        HttpReply reply = Json(
            429,
            {{"error", "too many failed sign-ins: wait " + std::to_string(wait) + " s"}, {"wait", wait}});
        reply.headers.emplace_back("Retry-After", std::to_string(wait));
        return reply;
    }
    const nlohmann::json body = ParseBoundedJson(r.body, false);
    const bool given = body.is_object() && body.contains("token") && body["token"].is_string();
    const std::string token = given ? body["token"].get<std::string>() : "";
    if (!given || !sessions_.IsOperatorToken(token)) {
        // The attempt counted as a failure when it began.
        if (log_)
            log_("console-refused:" + client,
                 "console: refused a sign-in with a wrong operator token (" + client + ")");
        return HttpReply::Error(401, "that is not the operator token");
    }
    sessions_.SignInSucceeded(client);
    const auto opened = sessions_.Open(client);
    if (log_) log_("console: " + opened.label + " signed in", "console: " + opened.label + " signed in");
    HttpReply reply = Json(200, {{"session", opened.label},
                                 {"csrf", sessions_.CsrfOf(opened.id)},
                                 {"decoding", desk_.CanDecode()},
                                 {"why_undecoded", desk_.WhyUndecoded()}});
    reply.headers.emplace_back("Set-Cookie", SessionCookie(opened.id, r.secure, false));
    return reply;
}

HttpReply Console::Queue(const HttpRequest& r) {
    std::optional<PayoutStatus> status;
    if (!StatusFilter(r, status))
        return HttpReply::Error(400, "status is one of all, received, approved, refused, paid");
    long page = 1;
    if (auto it = r.query.find("page"); it != r.query.end()) {
        char* end = nullptr;
        page = std::strtol(it->second.c_str(), &end, 10);
        if (it->second.empty() || *end != '\0' || page < 1 || page > 1'000'000)
            return HttpReply::Error(400, "page is a whole number from 1");
    }
    const PayoutDesk::Snapshot all = desk_.Take();
    std::vector<std::size_t> shown;
    for (std::size_t i = all.forms.size(); i-- > 0;)
        if (!status || all.forms[i].status == *status) shown.push_back(i);
    const std::size_t pages = std::max<std::size_t>(1, (shown.size() + kPageSize - 1) / kPageSize);
    nlohmann::json rows = nlohmann::json::array();
    for (std::size_t k = (static_cast<std::size_t>(page) - 1) * kPageSize;
         k < shown.size() && k < static_cast<std::size_t>(page) * kPageSize; ++k)
        rows.push_back(desk_.Row(all, shown[k]));
    return Json(200, {{"requests", rows},
                      {"page", page},
                      {"pages", pages},
                      {"total", shown.size()},
                      {"decoding", desk_.CanDecode()},
                      {"why_undecoded", desk_.WhyUndecoded()}});
}

HttpReply Console::Export(const HttpRequest& r) {
    std::optional<PayoutStatus> status;
    if (!StatusFilter(r, status))
        return HttpReply::Error(400, "status is one of all, received, approved, refused, paid");
    const PayoutDesk::Snapshot all = desk_.Take();
    std::string csv =
        "\"id\",\"received\",\"status\",\"e-mail\",\"payment system\",\"account\",\"asked\",\"currency\","
        "\"covered by the adverts\",\"warning signs\",\"reason\",\"reference\"\r\n";
    for (std::size_t i = all.forms.size(); i-- > 0;) {
        const StoredForm& f = all.forms[i];
        if (status && f.status != *status) continue;
        const nlohmann::json row = desk_.Row(all, i);
        std::string signs;
        for (const auto& s : desk_.Signs(all, i))
            signs.append(signs.empty() ? "" : " ").append(s["text"].get<std::string>());
        const std::string cells[] = {Text(row["id"]),
                                     f.received,
                                     PayoutStatusName(f.status),
                                     f.Field("emailAddress"),
                                     f.Field("entry.1417047358"),
                                     PayoutDesk::Masked(f.Field("entry.1143269957")),
                                     Text(row["asked_text"]),
                                     Text(row["currency"]),
                                     Text(row["covered"]),
                                     signs,
                                     f.reason,
                                     f.reference};
        for (std::size_t c = 0; c < std::size(cells); ++c) csv.append(c ? "," : "").append(CsvCell(cells[c]));
        csv += "\r\n";
    }
    HttpReply reply = HttpReply::Text(200, csv, "text/csv; charset=utf-8");
    reply.headers.emplace_back("Content-Disposition", "attachment; filename=\"payout-requests.csv\"");
    return reply;
}

HttpReply Console::Request(const HttpRequest& r, const std::string& rest, const std::string& session) {
    const auto slash = rest.find('/');
    const std::string idText = rest.substr(0, slash);
    const std::string tail = slash == std::string::npos ? "" : rest.substr(slash + 1);
    const auto id = PayoutDesk::RequestId(idText);
    if (!id) return HttpReply::Error(404, "no such request");

    if (tail == "status") {
        if (r.method != "POST") return HttpReply::Error(405, "method not allowed");
        const auto change = desk_.SetStatusFromJson(*id, r.body, session);
        if (change.code != 200) return HttpReply::Error(change.code, change.message);
        if (log_) {
            const std::string line = "console: " + session + " set request " + std::to_string(*id) + " to " +
                                     PayoutStatusName(change.to);
            log_(line, line);
        }
        return Json(200, {{"message", change.message}, {"status", PayoutStatusName(change.to)}});
    }
    if (r.method != "GET") return HttpReply::Error(405, "method not allowed");
    const PayoutDesk::Snapshot all = desk_.Take();
    auto it =
        std::find_if(all.forms.begin(), all.forms.end(), [&](const StoredForm& f) { return f.id == *id; });
    if (it == all.forms.end()) return HttpReply::Error(404, "no such request");
    const auto index = static_cast<std::size_t>(it - all.forms.begin());
    if (tail == "account") return Json(200, {{"account", it->Field("entry.1143269957")}});
    if (!tail.empty()) return HttpReply::Error(404, "not found");
    return Json(200, desk_.Detail(all, index));
}

}  // namespace gorlanth::server
