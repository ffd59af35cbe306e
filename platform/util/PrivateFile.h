// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <string>

namespace gorlanth {

/// What OpenPrivateFile does when there is no file of that name.
enum class IfMissing { Create, Skip };

/// The result of OpenPrivateFile: a descriptor, or why there is none.
struct PrivateFile {
    /// Read-write; the caller closes it. -1 when not opened.
    int fd = -1;
    /// There was no such file and IfMissing::Skip was asked (not a problem).
    bool missing = false;
    /// Why the file may not be used ("it is a symbolic link", "it belongs to another user (uid 1001)",
    /// ...); empty when it was opened or is missing.
    std::string problem;
};

/// Opens `path` read-write for this user's own data: never through a symbolic link, never a directory,
/// device, pipe or socket (those are refused without being opened), and only a file of this user's
/// with no other name (hard link) anywhere. A new file gets mode 0600; an existing one is narrowed to
/// 0600, and a failed narrowing is a problem. With `append`, every write goes to the end.
PrivateFile OpenPrivateFile(const std::filesystem::path& path, IfMissing ifMissing, bool append = false);

/// "a directory", "a symbolic link", ...: what a file of mode `mode` (st_mode) is.
std::string FileKind(unsigned mode);

}  // namespace gorlanth
