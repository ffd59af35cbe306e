// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gorlanth::server {

/// The secrets of the console's named operators: Argon2id password hashes (libsodium) and time-based
/// one-time codes (HMAC-SHA-1 over 30-second steps, as authenticator apps compute them).
namespace operator_secrets {

/// The hash to keep for `password`, salted and in libsodium's self-describing text form. Throws
/// std::runtime_error when the memory for it cannot be had.
std::string HashPassword(const std::string& password);
/// Whether `password` is the one `hash` was made from.
bool PasswordMatches(const std::string& password, const std::string& hash);

/// Seconds in one step of the codes, and how many steps either side of now a code may be from.
inline constexpr std::int64_t kStepSeconds = 30;
inline constexpr std::int64_t kStepsAllowed = 1;

/// The code of `secret` at counter `step` with `digits` digits (6 in the apps), zero-padded.
std::string CodeAt(const std::vector<std::uint8_t>& secret, std::int64_t step, int digits = 6);
/// The step within kStepsAllowed of `unixSeconds` whose 6-digit code is `code`; nothing when none is.
std::optional<std::int64_t> StepOfCode(const std::vector<std::uint8_t>& secret, std::string_view code,
                                       std::int64_t unixSeconds);

/// A new random secret of 20 bytes.
std::vector<std::uint8_t> NewSecret();
std::string Hex(const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> FromHex(std::string_view hex);
/// RFC 4648 Base32 without padding, as authenticator apps take a secret.
std::string Base32(const std::vector<std::uint8_t>& bytes);
/// The address an authenticator app reads from the QR code.
std::string OtpAuthUri(const std::string& account, const std::vector<std::uint8_t>& secret);
/// `text` as a QR code drawn in SVG: dark squares on white, a quiet zone of four modules, no script.
std::string QrSvg(const std::string& text);

}  // namespace operator_secrets

}  // namespace gorlanth::server
