#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace gorlanth::server {

/// The self-signed certificate of the TLS listener, made on first start (an ECDSA P-256 key, valid for ten
/// years, for "localhost", 127.0.0.1, ::1 and any other names given) and kept in the data folder: the key
/// readable by its owner only. The game trusts this certificate for this server alone.
struct TlsCertificate {
    std::filesystem::path certFile;
    std::string certPem;
    std::string keyPem;

    /// Loads `folder`/cert.pem and key.pem, or makes both when either is missing. Throws std::runtime_error.
    static TlsCertificate LoadOrCreate(const std::filesystem::path& folder,
                                       const std::vector<std::string>& hosts);
};

}  // namespace gorlanth::server
