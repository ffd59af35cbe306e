// SPDX-License-Identifier: MIT
#include "server/ConsoleSessions.h"

#include <gnutls/crypto.h>

#include <stdexcept>

#include "server/Tokens.h"

namespace gorlanth::server {

namespace {
constexpr std::int64_t kIdleMs =
    std::chrono::duration_cast<std::chrono::milliseconds>(ConsoleSessions::kIdle).count();
}  // namespace

ConsoleSessions::ConsoleSessions(Storage& storage) : storage_(storage), now_([] { return Clock::now(); }) {}

std::int64_t ConsoleSessions::NowMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(now_().time_since_epoch()).count();
}

ConsoleSessions::Opened ConsoleSessions::Open(const std::string& client, const std::string& account) {
    const std::string session =
        "console session " + RandomHex(4) + " from " + (client.empty() ? "?" : client);
    Opened opened{RandomHex(32), account.empty() ? session : account + " (" + session + ")"};
    storage_.OpenConsoleSession(Sha256Hex(opened.id), opened.label, NowMs(), kIdleMs, kMaxSessions, account);
    return opened;
}

std::optional<std::string> ConsoleSessions::Find(const std::string& id, std::string* account) {
    if (id.empty()) return std::nullopt;
    return storage_.UseConsoleSession(Sha256Hex(id), NowMs(), kIdleMs, account);
}

void ConsoleSessions::Close(const std::string& id) {
    storage_.CloseConsoleSession(Sha256Hex(id));
}

std::string ConsoleSessions::CsrfOf(const std::string& id) {
    // Keyed by the session id itself: no key of one instance's, and a different value from the digest the
    // storage keeps, so what the database holds tells nothing of either secret.
    static constexpr char kPurpose[] = "gorlanth console CSRF token";
    unsigned char mac[32];
    if (gnutls_hmac_fast(GNUTLS_MAC_SHA256, id.data(), id.size(), kPurpose, sizeof kPurpose - 1, mac) != 0)
        throw std::runtime_error("HMAC-SHA256 failed");
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : mac) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

bool ConsoleSessions::IsOperatorToken(const std::string& token) {
    if (token.size() > 256) return false;
    // Read each time: a token replaced at one instance is the one every instance takes from then on.
    const auto digest = storage_.OperatorDigest();
    return digest && SameSecret(Sha256Hex(token), *digest);
}

long ConsoleSessions::StartSignIn(const std::string& client) {
    const SignInBackoff backoff{
        1000, std::chrono::duration_cast<std::chrono::milliseconds>(kLongestWait).count(), kMaxClients};
    const std::int64_t wait = storage_.StartSignIn(client, NowMs(), backoff);
    // Rounded up: a client told "1" that comes back after a second is let in.
    return static_cast<long>((wait + 999) / 1000);
}

void ConsoleSessions::SignInSucceeded(const std::string& client) {
    storage_.SignInSucceeded(client);
}

}  // namespace gorlanth::server
