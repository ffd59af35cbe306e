// SPDX-License-Identifier: MIT
#include "server/ForwardedFor.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>

namespace gorlanth::server {

// Works out which client a request stands for, and whether it came over TLS, when it may have
// passed through a proxy. Both answers start from the peer: unless it is listed in trustedProxies,
// the header is ignored. Addresses are compared with that list as plain text, so the list must use
// the spelling CanonicalAddress gives.
std::optional<std::string> CanonicalAddress(const std::string& address) {
    unsigned char raw[sizeof(in6_addr)] = {};
    char text[INET6_ADDRSTRLEN] = {};
    for (int family : {AF_INET, AF_INET6})
        if (inet_pton(family, address.c_str(), raw) == 1 && inet_ntop(family, raw, text, sizeof text))
            return std::string(text);
    return std::nullopt;
}

std::string ClientBehindProxy(const std::string& peer, const std::string* forwardedFor,
                              const std::vector<std::string>& trustedProxies) {
    const auto trusted = [&](const std::string& address) {
        return std::find(trustedProxies.begin(), trustedProxies.end(), address) != trustedProxies.end();
    };
    // A proxy's header is short; a long one is not from a proxy we run.
    constexpr std::size_t kMaxHeader = 4096;
    if (!forwardedFor || forwardedFor->size() > kMaxHeader || !trusted(peer)) return peer;
    std::string rest = *forwardedFor;
    while (!rest.empty()) {
        // With P and Q trusted, "A, B, Q" from peer P passes over Q and returns B; A, which B
        // could have written itself, is not looked at.
        const std::size_t comma = rest.rfind(',');
        std::string entry = comma == std::string::npos ? rest : rest.substr(comma + 1);
        rest = comma == std::string::npos ? std::string() : rest.substr(0, comma);
        const auto first = entry.find_first_not_of(" \t");
        const auto last = entry.find_last_not_of(" \t");
        // A blank entry becomes empty, which CanonicalAddress refuses, so a stray comma met on the
        // way ends the walk with the peer.
        entry = first == std::string::npos ? std::string() : entry.substr(first, last - first + 1);
        const auto address = CanonicalAddress(entry);
        if (!address) return peer;
        if (!trusted(*address)) return *address;
    }
    // The header was empty or named trusted proxies alone.
    return peer;
}

bool ForwardedOverTls(const std::string& peer, const std::string* forwardedProto,
                      const std::vector<std::string>& trustedProxies) {
    if (!forwardedProto ||
        std::find(trustedProxies.begin(), trustedProxies.end(), peer) == trustedProxies.end())
        return false;
    std::string value = *forwardedProto;
    const auto first = value.find_first_not_of(" \t");
    const auto last = value.find_last_not_of(" \t");
    // Without this a blank value would call substr at npos, which throws.
    if (first == std::string::npos) return false;
    value = value.substr(first, last - first + 1);
    std::transform(value.begin(), value.end(), value.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return value == "https";
}

}  // namespace gorlanth::server
