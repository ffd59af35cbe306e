// SPDX-License-Identifier: MIT
#include "platform/online/KeptAccounts.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <nlohmann/json.hpp>

#include "platform/log/DebugLog.h"
#include "platform/util/BoundedJson.h"
#include "platform/util/PrivateFile.h"

namespace gorlanth {

namespace {

// Holds the two accounts in memory, backed by one JSON file read at construction. Get answers from
// memory alone, while Keep and Forget change memory first and then the file. Load decides whether
// the file may be touched: once it sets refused_, accounts still work for the run but the file is
// left alone. Save builds a complete new file beside the old one and renames it over.
const char* KindName(KeptAccounts::Kind kind) {
    return kind == KeptAccounts::Kind::Cloud ? "cloud" : "services";
}

/// Ids and tokens are short printable words from the server; anything else is not one of them.
bool Plausible(const std::string& text) {
    if (text.empty() || text.size() > 256) return false;
    for (char c : text)
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F) return false;
    return true;
}

// Each kind is judged by itself, so a broken "cloud" entry does not cost the "services" one.
std::optional<KeptAccount> AccountIn(const nlohmann::json& j, const char* kind) {
    // The key is checked first because [] on a const object must not be given a missing one.
    if (!j.contains(kind) || !j[kind].is_object()) return std::nullopt;
    const nlohmann::json& a = j[kind];
    if (!a.contains("id") || !a["id"].is_string() || !a.contains("token") || !a["token"].is_string())
        return std::nullopt;
    KeptAccount out{a["id"].get<std::string>(), a["token"].get<std::string>()};
    if (!Plausible(out.id) || !Plausible(out.token)) return std::nullopt;
    return out;
}

bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        // One call may take only part: if 100 of 300 bytes are accepted, the next sends the other
        // 200 from offset 100.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

KeptAccounts::KeptAccounts(std::filesystem::path file) : file_(std::move(file)) {
    if (!file_.empty()) Load();
}

void KeptAccounts::Warn(const std::string& why) {
    // Never the file's text: it holds the tokens.
    DebugLog::Get().Warning("Accounts: " + file_.string() + " " + why);
}

void KeptAccounts::Load() {
    const PrivateFile f = OpenPrivateFile(file_, IfMissing::Skip);
    // No warning, and refused_ stays false, so that Keep can create the file.
    if (f.missing) return;
    if (f.fd < 0) {
        refused_ = true;
        Warn("is not used (" + f.problem + "); this run's sign-ins are not kept");
        return;
    }
    std::string text;
    char buffer[4096];
    bool tooLarge = false;
    while (true) {
        const ssize_t n = ::read(f.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        // Checked after appending, so text never exceeds 16384 + 4096 = 20480 bytes; a file of
        // exactly 16384 still passes.
        if (text.size() > kMaxBytes) {
            tooLarge = true;
            break;
        }
    }
    ::close(f.fd);
    const nlohmann::json j = tooLarge ? nlohmann::json() : ParseBoundedJson(text, false);
    // A file over the limit comes here too, as a null value. With refused_ still false, the next
    // Keep replaces the file.
    if (!j.is_object()) {
        Warn("is damaged; the next sign-ins are new accounts, kept in a new file");
        return;
    }
    cloud_ = AccountIn(j, KindName(Kind::Cloud));
    services_ = AccountIn(j, KindName(Kind::Services));
}

std::optional<KeptAccount> KeptAccounts::Get(Kind kind) const {
    return kind == Kind::Cloud ? cloud_ : services_;
}

// Memory is set before the file is tried, so Get returns the new account even when this returns
// false.
bool KeptAccounts::Keep(Kind kind, const KeptAccount& account) {
    (kind == Kind::Cloud ? cloud_ : services_) = account;
    if (file_.empty() || refused_) return false;
    return Save();
}

bool KeptAccounts::Save() {
    nlohmann::json j = nlohmann::json::object();
    for (Kind kind : {Kind::Cloud, Kind::Services})
        if (auto a = Get(kind)) j[KindName(kind)] = {{"id", a->id}, {"token", a->token}};
    const std::string text = j.dump() + "\n";

    // In the same folder, so the rename stays within one file system and swaps the file in one
    // step.
    const std::filesystem::path temp = file_.string() + ".tmp";
    const PrivateFile f = OpenPrivateFile(temp, IfMissing::Create);
    if (f.fd < 0) {
        Warn("cannot be written (" + temp.filename().string() + ": " + f.problem +
             "); sign-ins are not kept");
        return false;
    }
    std::string problem;
    // Truncating drops what a killed run may have left in the temporary file. The sync must come
    // before the rename, or a crash could leave the final name on unwritten data.
    if (::ftruncate(f.fd, 0) != 0 || !WriteAll(f.fd, text) || ::fsync(f.fd) != 0)
        problem = std::strerror(errno);
    ::close(f.fd);
    // A link or a pipe put in its place since the start is replaced, never written through.
    if (problem.empty() && std::rename(temp.c_str(), file_.c_str()) != 0) problem = std::strerror(errno);
    if (!problem.empty()) {
        ::unlink(temp.c_str());
        Warn("cannot be written (" + problem + "); sign-ins are not kept");
        return false;
    }
    return true;
}

void KeptAccounts::Forget() {
    cloud_.reset();
    services_.reset();
    if (file_.empty() || refused_) return;
    struct stat st {};
    // lstat looks at a link itself, not its target, so a link found here is left in place.
    if (::lstat(file_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(file_.c_str());
}

}  // namespace gorlanth
