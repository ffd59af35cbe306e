// SPDX-License-Identifier: MIT
#include "server/OperatorSecrets.h"

#include <gnutls/crypto.h>
#include <qrencode.h>
#include <sodium.h>

#include <memory>
#include <stdexcept>

#include "platform/util/Text.h"

namespace gorlanth::server::operator_secrets {

namespace {
// Makes and checks the two factors of an operator's sign-in: a password kept as an Argon2id hash,
// and a time-based code from a shared secret. A secret begins in NewSecret, goes to text and back
// through Hex and FromHex, and reaches an app through Base32, OtpAuthUri and QrSvg. StepOfCode
// checks a typed code against what CodeAt computes for each allowed step. The functions that hash
// or draw random bytes call StartSodium first, so callers need no set-up.
void StartSodium() {
    // Thread-safe and idempotent; it fails only when the kernel's random source cannot be opened.
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
}

}  // namespace

std::string HashPassword(const std::string& password) {
    StartSodium();
    char hash[crypto_pwhash_STRBYTES];
    // The interactive limits: a sign-in takes a fraction of a second and 64 MiB, a guess as much.
    if (crypto_pwhash_str_alg(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("the password could not be hashed: out of memory");
    return hash;
}

bool PasswordMatches(const std::string& password, const std::string& hash) {
    StartSodium();
    // The verifier takes a terminated string that fits crypto_pwhash_STRBYTES; an empty or longer
    // one cannot have come from HashPassword.
    if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) return false;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

std::string CodeAt(const std::vector<std::uint8_t>& secret, std::int64_t step, int digits) {
    unsigned char counter[8];
    // The counter is hashed with its highest byte first, as the HOTP standard requires: step 1
    // becomes seven zero bytes and then 01.
    for (int i = 7; i >= 0; --i) {
        counter[i] = static_cast<unsigned char>(step & 0xff);
        step >>= 8;
    }
    unsigned char mac[20];
    if (gnutls_hmac_fast(GNUTLS_MAC_SHA1, secret.data(), secret.size(), counter, sizeof counter, mac) != 0)
        throw std::runtime_error("HMAC-SHA1 failed");
    // Dynamic truncation: four bytes from where the last nibble points, the top bit dropped.
    const int at = mac[19] & 0x0f;
    // The nibble is at most 15, so the last byte read is mac[18], within the 20.
    const std::uint32_t bits = (static_cast<std::uint32_t>(mac[at] & 0x7f) << 24) |
                               (static_cast<std::uint32_t>(mac[at + 1]) << 16) |
                               (static_cast<std::uint32_t>(mac[at + 2]) << 8) | mac[at + 3];
    std::uint32_t modulus = 1;
    // `digits` must be 1 to 9: ten would overflow the 32-bit modulus, and zero would make the
    // padding length below wrap around.
    for (int i = 0; i < digits; ++i) modulus *= 10;
    std::string code = std::to_string(bits % modulus);
    // A remainder of 1234 at six digits becomes "001234".
    return std::string(static_cast<std::size_t>(digits) - code.size(), '0') + code;
}

std::optional<std::int64_t> StepOfCode(const std::vector<std::uint8_t>& secret, std::string_view code,
                                       std::int64_t unixSeconds) {
    // FromHex gives an empty secret for bad text, and a code under an empty key could be computed
    // by anyone. The length check also keeps the six-byte comparison below inside `code`.
    if (secret.empty() || code.size() != 6 || code.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    const std::int64_t now = unixSeconds / kStepSeconds;
    // At 59 seconds `now` is step 1, so steps 0, 1 and 2 are tried, the earliest first.
    for (std::int64_t step = now - kStepsAllowed; step <= now + kStepsAllowed; ++step) {
        const std::string expected = CodeAt(secret, step);
        // Compared in constant time, so the duration does not tell how much of the code was right.
        if (sodium_memcmp(expected.data(), code.data(), 6) == 0) return step;
    }
    return std::nullopt;
}

std::vector<std::uint8_t> NewSecret() {
    StartSodium();
    std::vector<std::uint8_t> secret(20);
    randombytes_buf(secret.data(), secret.size());
    return secret;
}

std::string Hex(const std::vector<std::uint8_t>& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (auto b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Takes lower-case digits, as Hex writes them: "1f" gives the byte 31, while "1F" or an odd length
// gives an empty vector, just as empty text does.
std::vector<std::uint8_t> FromHex(std::string_view hex) {
    auto value = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::vector<std::uint8_t> bytes;
    if (hex.size() % 2 != 0) return bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = value(hex[i]);
        const int lo = value(hex[i + 1]);
        if (hi < 0 || lo < 0) return {};
        bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    return bytes;
}

std::string Base32(const std::vector<std::uint8_t>& bytes) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    std::string out;
    std::uint32_t buffer = 0;
    int bits = 0;
    for (auto b : bytes) {
        buffer = (buffer << 8) | b;
        bits += 8;
        // Bits already written stay in the buffer until they are shifted out; the mask of 31 hides
        // them. A secret of 20 bytes is 160 bits, exactly 32 letters.
        while (bits >= 5) {
            out += alphabet[(buffer >> (bits - 5)) & 31];
            bits -= 5;
        }
    }
    // The bits left over are moved up and filled with zeros: the byte 0xff gives "7" from its
    // first five bits, then 11100, which is "4".
    if (bits > 0) out += alphabet[(buffer << (5 - bits)) & 31];
    return out;
}

// The digits and period written here must agree with the six digits StepOfCode asks for and with
// kStepSeconds, or the app's codes would not match.
std::string OtpAuthUri(const std::string& account, const std::vector<std::uint8_t>& secret) {
    return "otpauth://totp/Gorlanth:" + PercentEncode(account) + "?secret=" + Base32(secret) +
           "&issuer=Gorlanth&algorithm=SHA1&digits=6&period=30";
}

std::string QrSvg(const std::string& text) {
    struct Free {
        void operator()(QRcode* q) const { QRcode_free(q); }
    };
    std::unique_ptr<QRcode, Free> qr(QRcode_encodeString8bit(text.c_str(), 0, QR_ECLEVEL_M));
    if (!qr) throw std::runtime_error("the QR code could not be made");
    const int width = qr->width;
    // Four modules of margin on each side: the smallest code, 21 wide, gives a view of 29 and, at
    // 6 pixels a module, a picture of 174.
    const int size = width + 8;
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + std::to_string(size) +
                      " " + std::to_string(size) + "\" width=\"" + std::to_string(size * 6) + "\" height=\"" +
                      std::to_string(size * 6) +
                      "\" shape-rendering=\"crispEdges\"><title>QR code of the second factor</title>"
                      "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/><path fill=\"#000\" d=\"";
    // The lowest bit of a libqrencode module marks it dark. Each dark one becomes a closed unit
    // square in a single path, moved by the margin.
    for (int y = 0; y < width; ++y)
        for (int x = 0; x < width; ++x)
            if (qr->data[y * width + x] & 1)
                svg.append("M")
                    .append(std::to_string(x + 4))
                    .append(" ")
                    .append(std::to_string(y + 4))
                    .append("h1v1h-1z");
    svg += "\"/></svg>";
    return svg;
}

}  // namespace gorlanth::server::operator_secrets
