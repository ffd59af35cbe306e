// SPDX-License-Identifier: MIT
#include "platform/net/curl/CurlTransport.h"

#include <curl/curl.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/util/SmallFile.h"

namespace gorlanth {

namespace {

/// curl_global_init once per process, before the first handle.
void InitCurlOnce() {
    // A function-local static is initialised on the first call, and the language makes concurrent
    // first calls wait for it.
    static const bool done = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    (void)done;
}

/// "scheme://host:port" of an absolute http(s) address, with the scheme's default port filled in; "" when
/// the address is not one.
std::string OriginOf(const std::string& url) {
    CURLU* u = curl_url();
    std::string origin;
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        char* scheme = nullptr;
        char* host = nullptr;
        char* port = nullptr;
        if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
            curl_url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
            std::string s = scheme;
            if (s == "http" || s == "https") origin = s + "://" + host + ":" + port;
        }
        // curl_url_get allocates each string for the caller. Those it never reached are still
        // null, which curl_free accepts.
        curl_free(scheme);
        curl_free(host);
        curl_free(port);
    }
    curl_url_cleanup(u);
    return origin;
}

}  // namespace

// What one running request needs besides its curl handle. curl is given raw pointers to this
// object and its error buffer, so it must stay at one address while the handle runs; that is why
// it is held by unique_ptr.
struct CurlTransport::Transfer {
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string body;
    std::string statusLine;
    std::size_t maxBody = 0;
    bool tooLarge = false;
    char error[CURL_ERROR_SIZE] = {};

    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }
    /// The handle, for the next transfer to reuse; this one no longer owns it.
    CURL* Release() {
        CURL* e = easy;
        easy = nullptr;
        return e;
    }

    // Called by curl for each piece of the body. The size is checked before appending, so body
    // never exceeds maxBody: with 8 bytes held and a limit of 10, a piece of 2 fits and one of 3
    // ends the transfer. tooLarge tells Poll why the write failed.
    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        const std::size_t n = size * count;
        if (t->body.size() + n > t->maxBody) {
            t->tooLarge = true;
            return 0;  // ends the transfer with CURLE_WRITE_ERROR
        }
        t->body.append(data, n);
        return n;
    }
    // Called by curl once per header line. The data has no terminating null, hence the view with
    // an explicit length. Returning less than n would abort the transfer.
    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        const std::size_t n = size * count;
        std::string_view line(data, n);
        // The latest status line wins: redirects and "100 Continue" come before the final one.
        if (line.starts_with("HTTP/")) {
            while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' '))
                line.remove_suffix(1);
            t->statusLine = std::string(line.substr(0, 200));
        }
        return n;
    }
};

CurlTransport::CurlTransport() {
    InitCurlOnce();
    multi_ = curl_multi_init();
    if (!multi_) throw std::runtime_error("curl_multi_init failed");
}

// Handles must leave the multi handle before they are cleaned up, and the multi handle goes last.
CurlTransport::~CurlTransport() {
    while (!transfers_.empty()) Remove(transfers_.begin());
    for (CURL* e : idle_) curl_easy_cleanup(e);
    curl_multi_cleanup(multi_);
}

const std::string& CurlTransport::CachedOrigin(const std::string& url) {
    // The game asks the same few addresses again and again; parsing each costs more than the lookup.
    if (auto it = origins_.find(url); it != origins_.end()) return it->second;
    // A full cache is emptied whole instead of evicting one entry. References returned earlier
    // dangle after that, so callers must not keep them across another call.
    if (origins_.size() >= kMaxCachedOrigins) origins_.clear();
    return origins_.emplace(url, OriginOf(url)).first->second;
}

void CurlTransport::TrustForOrigin(const std::string& origin, const std::string& caFile) {
    std::string key = OriginOf(origin);
    if (key.empty()) throw std::invalid_argument("not an http(s) origin: " + origin);
    originCa_[key] = caFile;
}

// The first call seeds extraCa_ with the bundle file curl names as its default; later calls
// append. The newline checks keep one certificate's END line from running into the next BEGIN
// line.
void CurlTransport::TrustAlso(const std::string& pem) {
    if (extraCa_.empty()) {
        // A bundle given to curl replaces its own, so the system's goes first.
        const curl_version_info_data* v = curl_version_info(CURLVERSION_NOW);
        if (v && v->cainfo) {
            std::ifstream system(v->cainfo, std::ios::binary);
            extraCa_.assign(std::istreambuf_iterator<char>(system), std::istreambuf_iterator<char>());
        }
        if (!extraCa_.empty() && extraCa_.back() != '\n') extraCa_ += '\n';
    }
    extraCa_ += pem;
    if (!extraCa_.empty() && extraCa_.back() != '\n') extraCa_ += '\n';
}

// Every check comes before TrustAlso, so a refused file leaves extraCa_ as it was.
void CurlTransport::TrustAlsoFile(const std::filesystem::path& bundle) {
    std::string pem;
    try {
        pem = ReadSmallFile(bundle, kMaxBundleBytes);
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(bundle.string() + ": " + e.what());
    }
    struct stat st {};
    // Mode 0644 passes; 0664 is refused for its group write bit.
    if (::stat(bundle.c_str(), &st) != 0 || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        throw std::runtime_error(bundle.string() + ": others may change it; allow writing to its owner only");
    if (pem.find("-----BEGIN CERTIFICATE-----") == std::string::npos)
        throw std::runtime_error(bundle.string() + ": it holds no certificate (PEM)");
    TrustAlso(pem);
}

// Each request ends up either in early_, with its outcome already decided, or in transfers_ with
// its handle added to the multi handle. Poll reports both, so the caller sees no difference in how
// a failure arrives.
void CurlTransport::Start(std::uint64_t id, const WebRequestInfo& info, const WebLimits& limits) {
    auto t = std::make_unique<Transfer>();
    t->maxBody = limits.maxBodyBytes;
    const std::string& origin = CachedOrigin(info.url);
    if (origin.empty()) {
        early_.emplace_back(id, WebResponse::ConnectionFailure("Not an http or https address: " + info.url));
        return;
    }
    // A finished transfer's handle is reset to its defaults and used again: no new handle per request.
    if (!idle_.empty()) {
        t->easy = idle_.back();
        idle_.pop_back();
        // The reset also drops the callback and error buffer pointers into the previous, destroyed
        // Transfer.
        curl_easy_reset(t->easy);
    } else {
        t->easy = curl_easy_init();
    }
    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_URL, info.url.c_str());
    // Keeps curl from using signals for time-outs, which would affect the whole process.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects have their own protocol list; this keeps one from leading to another scheme.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    // Fractions survive the conversion: 2.5 seconds become 2500. Anything under a millisecond
    // becomes 0, which curl takes as its default connect time-out here and as no time-out at all
    // for the whole request.
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectTimeout * 1000));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.requestTimeout * 1000));
    // Ends a transfer early when the server announces too large a size; OnBody covers bodies whose
    // length is not announced.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBodyBytes));
    curl_easy_setopt(e, CURLOPT_USERAGENT, "Gorlanth/" GORLANTH_VERSION);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->error);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
    // curl keeps a pointer-sized tag per transfer; it holds the request id and is never dereferenced.
    curl_easy_setopt(
        e, CURLOPT_PRIVATE,
        reinterpret_cast<void*>(static_cast<std::uintptr_t>(id)));  // NOLINT(performance-no-int-to-ptr)
    if (auto ca = originCa_.find(origin); ca != originCa_.end()) {
        // This origin is checked against its own certificate and nothing else.
        curl_easy_setopt(e, CURLOPT_CAINFO, ca->second.c_str());
        curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
    } else if (!extraCa_.empty()) {
        curl_blob blob{extraCa_.data(), extraCa_.size(), CURL_BLOB_NOCOPY};
        curl_easy_setopt(e, CURLOPT_CAINFO_BLOB, &blob);
    }
    if (info.method == "GET") {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else {
        if (info.method == "POST") {
            curl_easy_setopt(e, CURLOPT_POST, 1L);
        } else {
            // This replaces just the verb. The body options below still make curl send the request
            // the way it sends a POST.
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, info.method.c_str());
        }
        // The size must be set before COPYPOSTFIELDS, which copies that many bytes at once.
        // Without it curl would measure with strlen and cut a body at its first null byte.
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(info.body.size()));
        curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, info.body.c_str());
    }
    // No "Expect: 100-continue" round trip for larger bodies.
    t->headers = curl_slist_append(t->headers, "Expect:");
    for (const auto& h : info.headers) t->headers = curl_slist_append(t->headers, h.c_str());
    // curl does not copy the list, so it belongs to the Transfer and is freed with it.
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);

    // On failure t still owns the handle, and returning cleans up both.
    if (curl_multi_add_handle(multi_, e) != CURLM_OK) {
        early_.emplace_back(id, WebResponse::ConnectionFailure("The request could not be started"));
        return;
    }
    // Moving the unique_ptr leaves the Transfer where it is, so the pointers given to curl stay
    // valid.
    transfers_[id] = std::move(t);
}

// Detaches the handle first, since one still in the multi handle may be neither reused nor cleaned
// up. Up to kMaxIdleHandles are kept; beyond that the Transfer still owns its handle and erasing
// it cleans up. The iterator and references to the Transfer are invalid afterwards.
void CurlTransport::Remove(std::map<std::uint64_t, std::unique_ptr<Transfer>>::iterator it) {
    curl_multi_remove_handle(multi_, it->second->easy);
    if (idle_.size() < kMaxIdleHandles) idle_.push_back(it->second->Release());
    transfers_.erase(it);
}

// An id is looked for in both places an outcome could come from; an unknown one changes nothing.
void CurlTransport::Cancel(std::uint64_t id) {
    std::erase_if(early_, [id](const auto& e) { return e.first == id; });
    if (auto it = transfers_.find(id); it != transfers_.end()) Remove(it);
}

void CurlTransport::Poll(const Finished& finished) {
    // The queue is taken out first, so a callback that starts a bad address adds to a fresh early_
    // for the next Poll, not to the vector being walked.
    auto early = std::move(early_);
    early_.clear();
    for (auto& [id, response] : early) finished(id, std::move(response));

    if (transfers_.empty()) return;
    int running = 0;
    curl_multi_perform(multi_, &running);
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &queued)) {
        if (msg->msg != CURLMSG_DONE) continue;
        void* priv = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &priv);
        const auto id = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(priv));
        auto it = transfers_.find(id);
        if (it == transfers_.end()) continue;
        Transfer& t = *it->second;
        // Copied now because msg is no longer valid once Remove takes the handle out of the multi
        // handle.
        const CURLcode code = msg->data.result;
        WebResponse r;
        if (code == CURLE_OK) {
            long status = 0;
            curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
            // curl reports a 404 as CURLE_OK here, since it is not told to fail on HTTP errors;
            // the status decides, and the body is kept.
            if (status >= 400) {
                std::string line =
                    t.statusLine.empty() ? "HTTP error " + std::to_string(status) : t.statusLine;
                r = WebResponse::HttpFailure(status, std::move(line), std::move(t.body));
            } else {
                r = WebResponse::Success(std::move(t.body), status);
            }
        } else if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
            r = WebResponse::ConnectionFailure("The answer is larger than the limit of " +
                                               std::to_string(t.maxBody) + " bytes");
        } else {
            // The buffer holds curl's detailed message, but it can be empty; the general text for
            // the code stands in then.
            r = WebResponse::ConnectionFailure(t.error[0] ? std::string(t.error) : curl_easy_strerror(code));
        }
        // Removed before the callback runs, so the callback may start or cancel requests freely. t
        // dangles from here on; r has already taken what it needs.
        Remove(it);
        finished(id, std::move(r));
    }
}

void CurlTransport::Wait(std::chrono::milliseconds limit) {
    // With no transfers there is nothing to wake for, and polling would sleep out the whole limit.
    if (transfers_.empty()) return;
    int ready = 0;
    // Returns early on socket activity or when a curl timer is due. It moves no data itself; the
    // next Poll does.
    curl_multi_poll(multi_, nullptr, 0, static_cast<int>(limit.count()), &ready);
}

}  // namespace gorlanth
