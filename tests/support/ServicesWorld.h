// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/net/WebClient.h"
#include "platform/net/curl/CurlTransport.h"
#include "server/ServicesServer.h"
#include "support/TempFolder.h"

namespace gorlanth::testing {

/// The services server in this process on free loopback ports, and a real libcurl web client that trusts
/// its certificate for the TLS geolocation host only. Time-outs are short, so a held request ends fast.
class ServicesWorld {
  public:
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer runs the server several times slower: a megabyte's body takes longer than 0.4 s.
    static constexpr double kRequestTimeout = 4;
#else
    static constexpr double kRequestTimeout = 0.4;
#endif

    /// `requestTimeout`: real seconds; a test of what a large body does, not of how long it takes, gives
    /// more than the default so that a loaded machine does not fail it.
    explicit ServicesWorld(server::ServicesServerOptions options = {},
                           double requestTimeout = kRequestTimeout) {
        options.dataDir = folder.Path() / "services";
        options.threads = 2;
        options.holdSeconds = 5;
        options.log = [this](const std::string& line) {
            std::lock_guard lock(logMutex_);
            log_.push_back(line);
        };
        server = std::make_unique<server::ServicesServer>(options);
        server->Start();
        auto transport = std::make_unique<CurlTransport>();
        transport->TrustForOrigin("https://" + server->GeoHost(1), server->CertificateFile().string());
        WebLimits limits;
        limits.connectTimeout = 2;
        limits.requestTimeout = requestTimeout;
        web = std::make_unique<WebClient>(std::move(transport), limits);
    }

    std::string Main(const std::string& path) const {
        return "http://" + server->MainHost() + path;
    }
    std::string Geo(int service) const {
        return (service == 1 ? "https://" : "http://") + server->GeoHost(service) +
               (service == 3 ? "/" : "/json/");
    }

    /// Sends and waits (a few seconds at most) for the outcome.
    WebResponse Fetch(WebRequestInfo info) {
        WebRequest r = web->Send(info);
        web->Settle(std::chrono::seconds(10));
        return r.Response();
    }
    WebResponse Get(const std::string& url, const std::string& bearer = "") {
        WebRequestInfo info;
        info.url = url;
        if (!bearer.empty()) info.headers.push_back("Authorization: Bearer " + bearer);
        return Fetch(info);
    }
    WebResponse Send(const std::string& method, const std::string& url, const std::string& body,
                     const std::string& bearer = "", const std::string& type = "application/json") {
        WebRequestInfo info;
        info.method = method;
        info.url = url;
        info.body = body;
        info.headers.push_back("Content-Type: " + type);
        if (!bearer.empty()) info.headers.push_back("Authorization: Bearer " + bearer);
        return Fetch(info);
    }
    std::string OperatorToken() const {
        std::ifstream in(server->OperatorTokenFile());
        std::string token;
        in >> token;
        return token;
    }
    std::vector<std::string> Log() {
        std::lock_guard lock(logMutex_);
        return log_;
    }

  private:
    // Before the server, which writes here until it has stopped.
    std::mutex logMutex_;
    std::vector<std::string> log_;

  public:
    TempFolder folder;
    std::unique_ptr<server::ServicesServer> server;
    std::unique_ptr<WebClient> web;
};

}  // namespace gorlanth::testing
