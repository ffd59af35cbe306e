// SPDX-License-Identifier: MIT
#include "server/FormQuerySql.h"

namespace gorlanth::server {

namespace {
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string AccountKeyOf(const std::string& account) {
    std::string key;
    for (char c : account)
        if (c != ' ' && c != '-' && c != '.' && c != '\t') key += c;
    return Lower(key);
}
}  // namespace

FormQuerySql BuildFormQuery(const FormQuery& q, bool postgres) {
    FormQuerySql out;
    auto bind = [&](FormQuerySql::Value v) {
        const char* cast = std::holds_alternative<double>(v)         ? "::float8"
                           : std::holds_alternative<std::int64_t>(v) ? "::bigint"
                                                                     : "";
        out.params.push_back(std::move(v));
        if (!postgres) return std::string("?");
        // Appended, not "$" + ...: GCC 12 warns falsely about overlapping copies in that form.
        std::string placeholder = "$";
        placeholder.append(std::to_string(out.params.size())).append(cast);
        return placeholder;
    };
    std::vector<std::string> conditions;
    if (q.status) conditions.push_back("status = " + bind(std::string(PayoutStatusName(*q.status))));
    if (!q.text.empty()) {
        // Each way of matching is a search of its own index, the ids united: an OR of them would be one
        // scan of every request.
        std::vector<std::string> any;
        const bool digits =
            q.text.size() <= 18 && q.text.find_first_not_of("0123456789") == std::string::npos;
        if (digits)
            any.push_back("SELECT id FROM forms WHERE id = " +
                          bind(static_cast<std::int64_t>(std::stoll(q.text))));
        // A range each: every key that begins with the text, up to it followed by the highest character.
        // The e-mail from its beginning (a whole address, or its first letters), the account from its end
        // (its last digits).
        const std::string collate = postgres ? " COLLATE \"C\"" : "";
        auto prefix = [&](const char* column, const std::string& start) {
            // One at a time: the placeholders are numbered in the order the values are bound.
            const std::string low = bind(start);
            const std::string high = bind(start + "\xf4\x8f\xbf\xbf");
            any.push_back(std::string("SELECT id FROM forms WHERE ") + column + collate + " >= " + low +
                          " AND " + column + collate + " < " + high);
        };
        prefix("email_key", Lower(q.text));
        const std::string tail = Reversed(AccountKeyOf(q.text));
        if (!tail.empty()) prefix("account_rev", tail);
        any.push_back("SELECT id FROM forms WHERE device = " + bind(q.text));
        any.push_back("SELECT id FROM forms WHERE owner = " + bind(q.text) + " AND owner <> ''");
        std::string joined;
        for (const auto& a : any) joined += (joined.empty() ? "" : " UNION ") + a;
        conditions.push_back("id IN (" + joined + ")");
    }
    const std::string received = postgres ? "received COLLATE \"C\"" : "received";
    if (!q.from.empty()) conditions.push_back(received + " >= " + bind(q.from));
    if (!q.to.empty()) conditions.push_back(received + " < " + bind(q.to + "T99"));
    if (q.min) conditions.push_back("asked >= " + bind(*q.min));
    if (q.max) conditions.push_back("asked <= " + bind(*q.max));
    if (q.hasSigns) conditions.emplace_back(*q.hasSigns ? "signs > 0" : "signs = 0");
    if (q.covered) conditions.emplace_back(*q.covered ? "covered = 1" : "covered = 0");
    out.where = conditions.empty() ? "1 = 1" : "";
    for (const auto& c : conditions) out.where += (out.where.empty() ? "" : " AND ") + c;

    // Only these names reach the text; anything else sorts by id.
    const char* column = "id";
    if (q.sort == "received") column = postgres ? "received COLLATE \"C\"" : "received";
    if (q.sort == "email") column = "email_key";
    if (q.sort == "payment_system") column = "payment_system";
    if (q.sort == "asked") column = "asked_sort";
    if (q.sort == "covered") column = "covered";
    if (q.sort == "signs") column = "signs";
    if (q.sort == "status") column = "status";
    const char* direction = q.ascending ? " ASC" : " DESC";
    out.order = std::string(column) + direction;
    if (std::string(column) != "id") out.order += std::string(", id") + direction;
    return out;
}

}  // namespace gorlanth::server
