// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "server/Storage.h"

namespace gorlanth::server {

/// The columns a payout request's kept facts add to the forms table, with their declarations (the same on
/// both back ends), and the indexes the queue's filters and orders use.
struct FactColumn {
    const char* name;
    const char* declaration;
};
inline constexpr FactColumn kFactColumns[] = {
    {"facts_fresh", "INTEGER NOT NULL DEFAULT 0"},
    {"email", "TEXT NOT NULL DEFAULT ''"},
    {"email_key", "TEXT NOT NULL DEFAULT ''"},
    {"payment_system", "TEXT NOT NULL DEFAULT ''"},
    {"account", "TEXT NOT NULL DEFAULT ''"},
    {"account_key", "TEXT NOT NULL DEFAULT ''"},
    {"account_rev", "TEXT NOT NULL DEFAULT ''"},
    {"device", "TEXT NOT NULL DEFAULT ''"},
    {"report_address", "TEXT NOT NULL DEFAULT ''"},
    {"asked", "DOUBLE PRECISION"},
    {"asked_sort", "DOUBLE PRECISION NOT NULL DEFAULT -1"},
    {"units", "DOUBLE PRECISION"},
    {"asked_text", "TEXT NOT NULL DEFAULT ''"},
    {"currencies", "TEXT NOT NULL DEFAULT ''"},
    {"covered", "INTEGER NOT NULL DEFAULT -1"},
    {"signs", "INTEGER NOT NULL DEFAULT 0"},
    {"signs_text", "TEXT NOT NULL DEFAULT ''"},
};
inline constexpr const char* kFactIndexes[] = {
    "CREATE INDEX IF NOT EXISTS forms_fresh ON forms (facts_fresh)",
    "CREATE INDEX IF NOT EXISTS forms_status ON forms (status, id)",
    "CREATE INDEX IF NOT EXISTS forms_email ON forms (email_key, id)",
    "CREATE INDEX IF NOT EXISTS forms_account ON forms (account_key)",
    "CREATE INDEX IF NOT EXISTS forms_account_rev ON forms (account_rev)",
    "CREATE INDEX IF NOT EXISTS forms_device ON forms (device)",
    "CREATE INDEX IF NOT EXISTS forms_address ON forms (report_address)",
    "CREATE INDEX IF NOT EXISTS forms_client ON forms (client)",
    "CREATE INDEX IF NOT EXISTS forms_asked ON forms (asked_sort, id)",
    "CREATE INDEX IF NOT EXISTS forms_signs ON forms (signs, id)",
    "CREATE INDEX IF NOT EXISTS forms_covered ON forms (covered, id)",
    "CREATE INDEX IF NOT EXISTS forms_system ON forms (payment_system, id)",
    "CREATE INDEX IF NOT EXISTS forms_received ON forms (received, id)",
    // The filters together, so that counting what matches reads the index alone.
    "CREATE INDEX IF NOT EXISTS forms_filters ON forms (status, signs, covered, asked)",
};
/// Indexes added after the first: on PostgreSQL a step of their own.
inline constexpr const char* kLaterFactIndexes[] = {
    // "Not covered by the adverts" is the filter an operator works down most, in any order: by e-mail too.
    "CREATE INDEX IF NOT EXISTS forms_covered_email ON forms (covered, email_key, id)",
};

/// The column of a key FormsSharing looks up; nullptr for any other name (never a name from outside).
inline const char* SharedKeyColumn(const std::string& key) {
    if (key == "email") return "email_key";
    if (key == "account") return "account_key";
    if (key == "device") return "device";
    if (key == "address") return "report_address";
    if (key == "client") return "client";
    return nullptr;
}

/// The account as its key is kept, read from the end: its last characters are found with a range of the
/// index.
inline std::string Reversed(std::string s) {
    return std::string(s.rbegin(), s.rend());
}

/// A query's condition and order as SQL, with its values bound separately: nothing from outside is ever
/// part of the text.
struct FormQuerySql {
    using Value = std::variant<std::string, double, std::int64_t>;
    std::string where;
    std::string order;
    std::vector<Value> params;
};

/// `postgres` writes $n placeholders with their casts and compares dates byte-wise; else SQLite's "?".
FormQuerySql BuildFormQuery(const FormQuery& q, bool postgres);

/// The columns a queue row is read from, in QueueRow's order.
inline constexpr const char* kQueueColumns =
    "id, received, email, payment_system, account, status, owner <> '', asked, asked_text, currencies, "
    "covered, "
    "signs, signs_text, reason, reference";

}  // namespace gorlanth::server
