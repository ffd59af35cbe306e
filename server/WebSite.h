// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>

#include "server/HttpExchange.h"

namespace gorlanth::server {

/// The game's browser build served under /play/ from the folder `make web` lays out: the page
/// (index.html, never cached) and files named by their content (cached for a year), each with its gzip
/// and brotli copies when the client takes them. Only plain file names of the folder are served; the
/// page goes with a content-security policy that allows the game's own origin and WebAssembly, nothing
/// else.
class WebSite {
  public:
    /// Files larger than this are not served (the build's largest is a few megabytes).
    static constexpr std::uintmax_t kMaxFileBytes = 64u << 20;
    static constexpr const char* kPolicy =
        "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; connect-src 'self'; img-src 'self'; "
        "style-src 'self'; manifest-src 'self'; media-src 'self'; base-uri 'none'; form-action 'none'; "
        "frame-ancestors 'none'";

    explicit WebSite(std::filesystem::path folder) : folder_(std::move(folder)) {}

    /// A request whose path starts with /play; `rest` is what follows "/play".
    HttpReply Handle(const HttpRequest& r, const std::string& rest) const;
    const std::filesystem::path& Folder() const { return folder_; }

  private:
    std::filesystem::path folder_;
};

/// Whether the client's Accept-Encoding takes `coding` ("gzip", "br"): named, or "*", without q=0.
bool AcceptsEncoding(const std::string& acceptEncoding, const std::string& coding);

}  // namespace gorlanth::server
