// SPDX-License-Identifier: MIT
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

    /// Loads `folder`/cert.pem and key.pem, or makes both when either is missing. A pair that cannot serve
    /// TLS is refused, or, given `renewed`, both files are kept aside (KeepAside), a new pair is made and a
    /// line for each file is added to `renewed`. Throws std::runtime_error.
    static TlsCertificate LoadOrCreate(const std::filesystem::path& folder,
                                       const std::vector<std::string>& hosts,
                                       std::vector<std::string>* renewed = nullptr);
};

}  // namespace gorlanth::server
