// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace gorlanth {

/// Form fields in the order they are sent.
using WebForm = std::vector<std::pair<std::string, std::string>>;

/// What to send: a method, an address, extra header lines and a body.
struct WebRequestInfo {
    std::string method = "GET";
    std::string url;
    /// Whole header lines ("Authorization: Bearer ...").
    std::vector<std::string> headers;
    std::string body;
};

/// The limits every request runs under.
struct WebLimits {
    /// Seconds to set up the connection (name look-up, TCP, TLS).
    double connectTimeout = 10;
    /// Seconds for the whole request, connection included.
    double requestTimeout = 30;
    /// A body longer than this ends the request with a connection error.
    std::size_t maxBodyBytes = 1 << 20;
};

/// `fields` URL-encoded as an HTML form body ("a=1&b=x%20y"): letters, digits and -._~ stay, a space
/// becomes %20, every other byte %XX.
std::string EncodeForm(const WebForm& fields);

}  // namespace gorlanth
