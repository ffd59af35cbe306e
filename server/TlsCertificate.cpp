// SPDX-License-Identifier: MIT
#include "server/TlsCertificate.h"

#include <arpa/inet.h>
#include <gnutls/gnutls.h>
#include <gnutls/x509.h>

#include <ctime>
#include <optional>
#include <stdexcept>

#include "server/DataFolder.h"
#include "server/Tokens.h"

namespace gorlanth::server {

namespace {

// Gives the caller a PEM certificate and key that work together, either read from the data folder
// or newly made. LoadOrCreate reads both files and has PairProblem try them in a throwaway GnuTLS
// credentials object; a working pair is returned at once. Otherwise control falls through to
// generation, where Check turns a negative GnuTLS code into an exception and Export copies the
// finished objects out as PEM text. The new files are written only after both texts exist, so a
// failure in generation writes neither.
void Check(int rc, const char* what) {
    if (rc < 0) throw std::runtime_error(std::string("certificate: ") + what + ": " + gnutls_strerror(rc));
}

/// Why the pair cannot serve TLS; "" when it can. A garbage key must be named as such, not found later as
/// a listener that does not start.
std::string PairProblem(const TlsCertificate& c) {
    gnutls_certificate_credentials_t credentials = nullptr;
    if (gnutls_certificate_allocate_credentials(&credentials) < 0)
        throw std::runtime_error("certificate: out of memory");
    // Both datums point straight into the strings of `c`; nothing is copied. The const_cast is
    // needed because gnutls_datum_t has no const pointer, though the call only reads.
    const gnutls_datum_t cert{reinterpret_cast<unsigned char*>(const_cast<char*>(c.certPem.data())),
                              static_cast<unsigned>(c.certPem.size())};
    const gnutls_datum_t key{reinterpret_cast<unsigned char*>(const_cast<char*>(c.keyPem.data())),
                             static_cast<unsigned>(c.keyPem.size())};
    // Parses both texts and also compares the key with the certificate, so two well-formed files
    // that do not belong together are refused too. Success may be zero or positive, hence the test
    // for a negative code.
    const int rc = gnutls_certificate_set_x509_key_mem(credentials, &cert, &key, GNUTLS_X509_FMT_PEM);
    gnutls_certificate_free_credentials(credentials);
    return rc < 0 ? gnutls_strerror(rc) : "";
}

template <class Fn>
std::string Export(Fn fn) {
    gnutls_datum_t out{};
    Check(fn(&out), "export");
    std::string text(reinterpret_cast<const char*>(out.data), out.size);
    // GnuTLS allocated the buffer, so its own gnutls_free has to release it, after the copy into
    // `text`.
    gnutls_free(out.data);
    return text;
}

}  // namespace

TlsCertificate TlsCertificate::LoadOrCreate(const std::filesystem::path& folder,
                                            const std::vector<std::string>& hosts,
                                            std::vector<std::string>* renewed) {
    TlsCertificate c;
    c.certFile = folder / "cert.pem";
    const auto keyFile = folder / "key.pem";
    PrepareDataFolder(folder, false);
    std::optional<std::string> certText = ReadDataFile(c.certFile, kMaxOwnerOnlyBytes, false);
    std::optional<std::string> keyText = ReadDataFile(keyFile, kMaxOwnerOnlyBytes);
    // An empty file counts as missing. When just one half is usable both are made again, since a
    // key and a certificate only work as a pair.
    if (certText && keyText && !certText->empty() && !keyText->empty()) {
        c.certPem = std::move(*certText);
        c.keyPem = std::move(*keyText);
        const std::string problem = PairProblem(c);
        if (problem.empty()) return c;
        if (!renewed)
            throw std::runtime_error(keyFile.string() + " and " + c.certFile.string() +
                                     " cannot serve TLS as key and certificate (" + problem +
                                     "); remove both and new ones are made at the next start");
        // Both files go aside even if one alone is damaged. `c` still holds the bad texts here;
        // Export overwrites them further down.
        for (const auto& file : {keyFile, c.certFile}) {
            const auto aside = KeepAside(file);
            renewed->push_back("services file " + file.string() +
                               " is damaged (the key and the certificate cannot serve TLS: " + problem +
                               "); moved it to " + aside.string() + " and made a new one");
        }
    }

    // Null until created, so the catch block knows which of the two it has to release.
    gnutls_x509_privkey_t key = nullptr;
    gnutls_x509_crt_t crt = nullptr;
    try {
        Check(gnutls_x509_privkey_init(&key), "key");
        // GNUTLS_CURVE_TO_BITS packs the curve into the size argument, which picks P-256 rather
        // than a curve guessed from a bit count.
        Check(gnutls_x509_privkey_generate(key, GNUTLS_PK_ECDSA,
                                           GNUTLS_CURVE_TO_BITS(GNUTLS_ECC_CURVE_SECP256R1), 0),
              "key");
        Check(gnutls_x509_crt_init(&crt), "certificate");
        // Version 3 is what permits extensions; the names, constraints and usages set below are
        // all extensions.
        Check(gnutls_x509_crt_set_version(crt, 3), "version");
        const std::string serial = RandomHex(16);
        unsigned char serialBytes[16];
        // Two hex digits make one byte again: "a3" becomes 163.
        for (int i = 0; i < 16; ++i)
            serialBytes[i] = static_cast<unsigned char>(std::stoi(serial.substr(i * 2, 2), nullptr, 16));
        // DER integers are signed, so a set top bit would read as negative: 0xa3 becomes 0x23. 127
        // random bits remain.
        serialBytes[0] &= 0x7f;  // a positive number
        Check(gnutls_x509_crt_set_serial(crt, serialBytes, sizeof serialBytes), "serial");
        const std::time_t now = std::time(nullptr);
        // One hour in the past, so a client whose clock runs a little behind does not find the
        // certificate not yet valid.
        Check(gnutls_x509_crt_set_activation_time(crt, now - 3600), "activation");
        Check(gnutls_x509_crt_set_expiration_time(crt, now + 10LL * 365 * 24 * 3600), "expiration");
        const std::string cn = "Gorlanth local services";
        Check(gnutls_x509_crt_set_dn_by_oid(crt, GNUTLS_OID_X520_COMMON_NAME, 0, cn.data(),
                                            static_cast<unsigned>(cn.size())),
              "name");
        // The loopback names are put in whatever `hosts` holds; a host that repeats one of them is
        // added a second time.
        std::vector<std::string> names{"localhost", "127.0.0.1", "::1"};
        names.insert(names.end(), hosts.begin(), hosts.end());
        for (const auto& name : names) {
            unsigned char ip[16];
            if (inet_pton(AF_INET, name.c_str(), ip) == 1) {
                Check(gnutls_x509_crt_set_subject_alt_name(crt, GNUTLS_SAN_IPADDRESS, ip, 4,
                                                           GNUTLS_FSAN_APPEND),
                      "address");
            } else if (inet_pton(AF_INET6, name.c_str(), ip) == 1) {
                Check(gnutls_x509_crt_set_subject_alt_name(crt, GNUTLS_SAN_IPADDRESS, ip, 16,
                                                           GNUTLS_FSAN_APPEND),
                      "address");
            } else if (!name.empty()) {
                Check(gnutls_x509_crt_set_subject_alt_name(crt, GNUTLS_SAN_DNSNAME, name.data(),
                                                           static_cast<unsigned>(name.size()),
                                                           GNUTLS_FSAN_APPEND),
                      "host name");
            }
        }
        // Not a certificate authority (0), and no path length (-1): this certificate cannot vouch
        // for others.
        Check(gnutls_x509_crt_set_basic_constraints(crt, 0, -1), "constraints");
        Check(gnutls_x509_crt_set_key_usage(crt, GNUTLS_KEY_DIGITAL_SIGNATURE), "key usage");
        Check(gnutls_x509_crt_set_key_purpose_oid(crt, GNUTLS_KP_TLS_WWW_SERVER, 0), "purpose");
        Check(gnutls_x509_crt_set_key(crt, key), "public key");
        // Subject and issuer are the same object, which makes it self-signed. The signature covers
        // the fields set above, so this has to stay after them.
        Check(gnutls_x509_crt_sign2(crt, crt, key, GNUTLS_DIG_SHA256, 0), "signature");
        c.certPem = Export(
            [&](gnutls_datum_t* out) { return gnutls_x509_crt_export2(crt, GNUTLS_X509_FMT_PEM, out); });
        c.keyPem = Export(
            [&](gnutls_datum_t* out) { return gnutls_x509_privkey_export2(key, GNUTLS_X509_FMT_PEM, out); });
    } catch (...) {
        if (crt) gnutls_x509_crt_deinit(crt);
        if (key) gnutls_x509_privkey_deinit(key);
        throw;
    }
    gnutls_x509_crt_deinit(crt);
    gnutls_x509_privkey_deinit(key);
    // Key first: if the process stops between the two writes on a first start, the next start
    // finds no certificate and makes both again.
    WriteOwnerOnly(keyFile, c.keyPem);
    WriteOwnerOnly(c.certFile, c.certPem);
    // WriteOwnerOnly leaves mode 0600; the certificate is public, so it is widened to 0644 while
    // the key stays as it is.
    std::filesystem::permissions(
        c.certFile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                        std::filesystem::perms::group_read | std::filesystem::perms::others_read);
    return c;
}

}  // namespace gorlanth::server
