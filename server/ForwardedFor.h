// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace gorlanth::server {

/// `address` written the one way inet_ntop writes it ("::1" for "0:0:0:0:0:0:0:1"); nothing when it is
/// not a numeric IPv4 or IPv6 address.
std::optional<std::string> CanonicalAddress(const std::string& address);

/// The client a request stands for. Behind a reverse proxy every peer is the proxy, so the address the
/// proxy appended to X-Forwarded-For is taken instead, but only when the peer is one of
/// `trustedProxies`: anyone else could write any address there. Going right to left past the trusted
/// proxies' own entries, the first other address is the client; a malformed entry leaves the peer.
std::string ClientBehindProxy(const std::string& peer, const std::string* forwardedFor,
                              const std::vector<std::string>& trustedProxies);

/// Whether the client reached us over TLS through a proxy: X-Forwarded-Proto counts only when the peer is
/// one of `trustedProxies`, and only the one value "https" (the proxy sets it whole, never appends).
bool ForwardedOverTls(const std::string& peer, const std::string* forwardedProto,
                      const std::vector<std::string>& trustedProxies);

}  // namespace gorlanth::server
