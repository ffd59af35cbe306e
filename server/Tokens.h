// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace gorlanth::server {

/// `bytes` random bytes from the kernel as lower-case hex. Throws std::runtime_error when none can be had.
std::string RandomHex(std::size_t bytes);
/// A random id of `length` letters and digits (an anonymous user id).
std::string RandomId(std::size_t length);
/// SHA-256 of `text` as lower-case hex: tokens are stored and compared only as digests.
std::string Sha256Hex(const std::string& text);
/// Equal texts, in time that depends only on their lengths.
bool SameSecret(const std::string& a, const std::string& b);

/// Writes `text` to `file` readable by its owner only (mode 0600), through a temporary file and a rename,
/// so a reader never sees half of it. Throws std::runtime_error.
void WriteOwnerOnly(const std::filesystem::path& file, const std::string& text);
/// The most a file read by ReadOrMakeOwnerOnly may hold.
inline constexpr std::size_t kMaxOwnerOnlyBytes = 64 << 10;

/// The text of `file`; made from `make()` with WriteOwnerOnly when missing. A file found readable by others
/// is narrowed to 0600 and `narrowed` set. Only a regular file of this user's is read (ReadDataFile).
/// Throws std::runtime_error.
std::string ReadOrMakeOwnerOnly(const std::filesystem::path& file, const std::function<std::string()>& make,
                                bool* narrowed = nullptr);

}  // namespace gorlanth::server
