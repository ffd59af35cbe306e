// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <filesystem>
#include <istream>
#include <string>

namespace gorlanth {

/// The whole content of `file`, a regular file of at most `maxBytes`, or std::runtime_error saying why not
/// ("it is a named pipe, not a regular file", "it is larger than 4096 bytes", the system's reason). A pipe
/// or a device is refused without waiting on it, so a settings or key file can never block or flood a run.
/// With `ownerOnly`, a file that its group or others may read is refused too ("others may read it; ...").
std::string ReadSmallFile(const std::filesystem::path& file, std::size_t maxBytes, bool ownerOnly = false);

/// What reading a descriptor to its end came to: `error` is the errno of a failed read (0: none), `tooLarge`
/// says it held more than the bound (nothing past the bound is kept).
struct BoundedRead {
    int error = 0;
    bool tooLarge = false;
};
/// Reads `fd` to its end into `text`, at most `maxBytes`; the caller keeps and closes the descriptor.
BoundedRead ReadToEnd(int fd, std::size_t maxBytes, std::string& text);

/// Everything `in` holds, at most `maxBytes`; throws std::runtime_error ("larger than ... bytes") for more,
/// having read no more than that.
std::string ReadBounded(std::istream& in, std::size_t maxBytes);

}  // namespace gorlanth
