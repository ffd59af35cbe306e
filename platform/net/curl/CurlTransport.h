// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/net/WebTransport.h"

using CURLM = void;

namespace gorlanth {

/// Web requests on one libcurl multi handle, moved on by Poll (curl_multi_perform, which does not block).
/// TLS peers and host names are verified against the system's authorities; an origin may be given one
/// certificate file that it alone is checked against (a local server's self-signed certificate), without
/// that certificate being trusted for any other host; and more authorities may be trusted for all others.
class CurlTransport : public WebTransport {
  public:
    CurlTransport();
    ~CurlTransport() override;
    CurlTransport(const CurlTransport&) = delete;
    CurlTransport& operator=(const CurlTransport&) = delete;

    /// From now on requests to `origin` ("https://127.0.0.1:8443": scheme, host and port) verify the peer
    /// against the certificates in `caFile` only. Throws std::invalid_argument for an origin that is not
    /// an absolute http(s) address.
    void TrustForOrigin(const std::string& origin, const std::string& caFile);
    /// From now on every other https request also trusts the certificates of `pem` (a bundle in PEM, such
    /// as a deployment's private authority), beside the system's authorities. Before the first request: a
    /// transfer under way reads the bundle in place.
    void TrustAlso(const std::string& pem);
    /// TrustAlso with the content of `bundle`: a regular file of at most kMaxBundleBytes that no one but its
    /// owner may change (else anyone could add an authority). Throws std::runtime_error saying why not.
    void TrustAlsoFile(const std::filesystem::path& bundle);
    static constexpr std::size_t kMaxBundleBytes = 1 << 20;

    void Start(std::uint64_t id, const WebRequestInfo& info, const WebLimits& limits) override;
    void Cancel(std::uint64_t id) override;
    void Poll(const Finished& finished) override;
    void Wait(std::chrono::milliseconds limit) override;

    std::size_t Active() const { return transfers_.size(); }

  private:
    struct Transfer;
    void Remove(std::map<std::uint64_t, std::unique_ptr<Transfer>>::iterator it);
    /// "scheme://host:port" of `url`, "" when it is not an http(s) address; remembered for the next time.
    const std::string& CachedOrigin(const std::string& url);

    static constexpr std::size_t kMaxIdleHandles = 16;
    static constexpr std::size_t kMaxCachedOrigins = 256;

    CURLM* multi_ = nullptr;
    std::map<std::uint64_t, std::unique_ptr<Transfer>> transfers_;
    /// Finished before they reached curl (a bad address); delivered by the next Poll.
    std::vector<std::pair<std::uint64_t, WebResponse>> early_;
    std::map<std::string, std::string> originCa_;
    /// The system's bundle followed by the ones given to TrustAlso; "" while none was.
    std::string extraCa_;
    /// Handles of finished transfers, kept for the next ones.
    std::vector<void*> idle_;
    std::unordered_map<std::string, std::string> origins_;
};

}  // namespace gorlanth
