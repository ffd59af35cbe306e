// SPDX-License-Identifier: MIT
#include "server/WebSite.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string_view>
#include <system_error>

namespace gorlanth::server {

namespace {

// Answers requests under /play/ from one flat folder, reading the file anew for each request.
// WebSite::Handle redirects the bare path, checks the method and lets PlainName judge the name. It
// then tries the brotli copy, the gzip copy and the plain file in that order, with AcceptsEncoding
// deciding which copies may be tried and ReadFile whether one can be had. The headers added last
// differ between the page and the other files.
std::string_view TypeOf(std::string_view name) {
    auto ends = [&](std::string_view ext) { return name.ends_with(ext); };
    if (ends(".html")) return "text/html; charset=utf-8";
    if (ends(".js")) return "text/javascript; charset=utf-8";
    if (ends(".wasm")) return "application/wasm";
    if (ends(".css")) return "text/css; charset=utf-8";
    if (ends(".webmanifest")) return "application/manifest+json";
    if (ends(".png")) return "image/png";
    if (ends(".json")) return "application/json";
    return "application/octet-stream";
}

/// A name the site may hold: letters, digits, '.', '-', '_', not starting with a dot; no folders.
bool PlainName(std::string_view name) {
    // Refusing a leading dot covers "." and ".."; with '/' refused below as well, a name cannot
    // lead out of the folder.
    if (name.empty() || name.size() > 128 || name.front() == '.') return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '.' || c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

/// The file's bytes when it is a regular file of at most the bound.
bool ReadFile(const std::filesystem::path& file, std::string& bytes) {
    std::error_code ec;
    // symlink_status does not follow links, so a link in the folder is refused even when its
    // target is a regular file.
    const auto status = std::filesystem::symlink_status(file, ec);
    if (ec || !std::filesystem::is_regular_file(status)) return false;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size > WebSite::kMaxFileBytes) return false;
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    bytes.resize(static_cast<std::size_t>(size));
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    // A file that shrank after its size was taken fails here. `bytes` may then hold leftovers,
    // which the next successful call resizes and overwrites.
    return static_cast<std::uintmax_t>(in.gcount()) == size;
}

std::string Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return std::string(s);
}

}  // namespace

bool AcceptsEncoding(const std::string& acceptEncoding, const std::string& coding) {
    std::string_view rest(acceptEncoding);
    bool star = false;
    // One list item per round: "gzip;q=0, br" gives "gzip" with parameters "q=0", then "br" with
    // none.
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        std::string_view item = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        const std::size_t semi = item.find(';');
        const std::string name = Trim(item.substr(0, semi));
        bool refused = false;
        if (semi != std::string_view::npos) {
            std::string params = Trim(item.substr(semi + 1));
            // Inner blanks go, so "q = 0" is recognised as well. The search starts after "q=":
            // "q=0.000" holds nothing but zeros and dots and refuses, while "q=0.5" stops at the 5
            // and accepts.
            params.erase(std::remove(params.begin(), params.end(), ' '), params.end());
            // q=0, q=0.0, q=0.00, q=0.000: not acceptable.
            refused = params.starts_with("q=0") && params.find_first_not_of("0.", 2) == std::string::npos;
        }
        std::string lower = name;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The coding's own entry decides at once, whatever "*" said before it: "*, br;q=0" refuses
        // br. Only the client's side is lowered, so `coding` must come in lower case.
        if (lower == coding) return !refused;
        if (lower == "*") star = !refused;
    }
    // Reached when the coding was not named; an empty list ends here with false.
    return star;
}

HttpReply WebSite::Handle(const HttpRequest& r, const std::string& rest) const {
    if (rest.empty()) {
        // The page's own files are named relative to /play/.
        HttpReply moved = HttpReply::Text(301, "/play/\n");
        moved.headers.emplace_back("Location", "/play/");
        return moved;
    }
    if (r.method != "GET" && r.method != "HEAD") return HttpReply::Error(405, "method not allowed");
    // `rest` is not empty here and its first character is dropped: "/app.js" gives "app.js", and
    // "/" gives "", which stands for the page.
    std::string name = rest.substr(1);
    if (name.empty()) name = "index.html";
    // Compressed copies are no names of their own: asked for directly they would go out without
    // the Content-Encoding that explains them.
    if (!PlainName(name) || name.ends_with(".gz") || name.ends_with(".br"))
        return HttpReply::Error(404, "not found");

    HttpReply reply;
    reply.status = 200;
    // Taken from the name before ".br" or ".gz" is added, since the type describes the unpacked
    // content.
    reply.contentType = TypeOf(name);
    const std::string* accept = r.Header("accept-encoding");
    bool found = false;
    // The disk is touched only for a coding the client takes. A copy that is missing or unreadable
    // falls through to gzip and then to the plain file, and the encoding header is added only once
    // the bytes are in the body.
    if (accept && AcceptsEncoding(*accept, "br") && ReadFile(folder_ / (name + ".br"), reply.body)) {
        reply.headers.emplace_back("Content-Encoding", "br");
        found = true;
    } else if (accept && AcceptsEncoding(*accept, "gzip") && ReadFile(folder_ / (name + ".gz"), reply.body)) {
        reply.headers.emplace_back("Content-Encoding", "gzip");
        found = true;
    }
    if (!found && !ReadFile(folder_ / name, reply.body)) return HttpReply::Error(404, "not found");
    // Sent with the plain file too: otherwise a shared cache could hand a compressed copy to a
    // client that cannot unpack it, or the reverse.
    reply.headers.emplace_back("Vary", "Accept-Encoding");
    reply.headers.emplace_back("X-Content-Type-Options", "nosniff");
    if (name == "index.html") {
        // The page names the build's files: a new build is seen at the next visit.
        reply.headers.emplace_back("Cache-Control", "no-store");
        reply.headers.emplace_back("Content-Security-Policy", kPolicy);
        reply.headers.emplace_back("Referrer-Policy", "no-referrer");
        reply.headers.emplace_back("X-Frame-Options", "DENY");
    } else {
        // Named by their content: a file under a name never changes.
        reply.headers.emplace_back("Cache-Control", "public, max-age=31536000, immutable");
    }
    return reply;
}

}  // namespace gorlanth::server
