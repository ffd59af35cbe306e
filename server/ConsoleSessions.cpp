#include "server/ConsoleSessions.h"

#include <gnutls/crypto.h>

#include <algorithm>
#include <stdexcept>

#include "server/Tokens.h"

namespace gorlanth::server {

ConsoleSessions::ConsoleSessions() : now_([] { return Clock::now(); }), csrfKey_(RandomHex(32)) {}

ConsoleSessions::Opened ConsoleSessions::Open(const std::string& client) {
    Opened opened{RandomHex(32),
                  "console session " + RandomHex(4) + " from " + (client.empty() ? "?" : client)};
    std::lock_guard lock(mutex_);
    const auto now = now_();
    std::erase_if(sessions_, [&](const auto& s) { return now - s.second.lastUsed >= kIdle; });
    if (sessions_.size() >= kMaxSessions) {
        auto oldest = std::min_element(sessions_.begin(), sessions_.end(), [](const auto& a, const auto& b) {
            return a.second.lastUsed < b.second.lastUsed;
        });
        sessions_.erase(oldest);
    }
    sessions_[Sha256Hex(opened.id)] = {opened.label, now};
    return opened;
}

std::optional<std::string> ConsoleSessions::Find(const std::string& id) {
    if (id.empty()) return std::nullopt;
    const std::string digest = Sha256Hex(id);
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(digest);
    if (it == sessions_.end()) return std::nullopt;
    const auto now = now_();
    if (now - it->second.lastUsed >= kIdle) {
        sessions_.erase(it);
        return std::nullopt;
    }
    it->second.lastUsed = now;
    return it->second.label;
}

void ConsoleSessions::Close(const std::string& id) {
    const std::string digest = Sha256Hex(id);
    std::lock_guard lock(mutex_);
    sessions_.erase(digest);
}

std::string ConsoleSessions::CsrfOf(const std::string& id) const {
    unsigned char mac[32];
    if (gnutls_hmac_fast(GNUTLS_MAC_SHA256, csrfKey_.data(), csrfKey_.size(), id.data(), id.size(), mac) != 0)
        throw std::runtime_error("HMAC-SHA256 failed");
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : mac) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

long ConsoleSessions::WaitBeforeSignIn(const std::string& client) {
    std::lock_guard lock(mutex_);
    auto it = failures_.find(client);
    if (it == failures_.end()) return 0;
    const auto left = it->second.until - now_();
    if (left <= Clock::duration::zero()) return 0;
    // Rounded up: a client told "1" that comes back after a second is let in.
    return static_cast<long>(std::chrono::ceil<std::chrono::seconds>(left).count());
}

void ConsoleSessions::SignInFailed(const std::string& client) {
    std::lock_guard lock(mutex_);
    const auto now = now_();
    if (failures_.size() >= kMaxClients && !failures_.count(client)) {
        auto oldest = std::min_element(failures_.begin(), failures_.end(), [](const auto& a, const auto& b) {
            return a.second.until < b.second.until;
        });
        failures_.erase(oldest);
    }
    Failures& f = failures_[client];
    f.count = std::min(f.count + 1, 16);
    const auto wait = std::min<std::chrono::seconds>(std::chrono::seconds(1L << (f.count - 1)), kLongestWait);
    f.until = now + wait;
}

void ConsoleSessions::SignInSucceeded(const std::string& client) {
    std::lock_guard lock(mutex_);
    failures_.erase(client);
}

}  // namespace gorlanth::server
