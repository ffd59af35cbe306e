// SPDX-License-Identifier: MIT
#include "platform/net/Origin.h"

#include "platform/util/Text.h"

namespace gorlanth {

std::optional<std::string> OriginOf(std::string_view url) {
    const std::size_t mark = url.find("://");
    if (mark == std::string_view::npos) return std::nullopt;
    const std::string scheme = AsciiLower(std::string(url.substr(0, mark)));
    if (scheme != "http" && scheme != "https") return std::nullopt;
    std::string_view authority = url.substr(mark + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;
    std::string_view host = authority;
    std::string_view port;
    // An IPv6 host has colons of its own, so the port is looked for after the bracket:
    // "[::1]:8080" splits into "[::1]" and "8080".
    if (authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = authority.substr(0, close + 1);
        const std::string_view rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return std::nullopt;
            port = rest.substr(1);
        }
    } else if (const std::size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    if (host.empty()) return std::nullopt;
    for (char c : port)
        if (c < '0' || c > '9') return std::nullopt;
    // Leading zeros name the same port: "080" is 80.
    while (port.size() > 1 && port.front() == '0') port.remove_prefix(1);
    // Five digits at most reach std::stoi, so it cannot overflow and throw.
    if (port.size() > 5) return std::nullopt;
    std::string number(port);
    if (number.empty()) number = scheme == "https" ? "443" : "80";
    if (std::stoi(number) > 65535 || std::stoi(number) == 0) return std::nullopt;
    return scheme + "://" + AsciiLower(std::string(host)) + ":" + number;
}

bool SameOrigin(std::string_view a, std::string_view b) {
    const auto x = OriginOf(a);
    // x is tested first because two empty optionals compare equal.
    return x && x == OriginOf(b);
}

}  // namespace gorlanth
