// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <string_view>

namespace gorlanth {

/// Makes `bytes` the whole content of `file`, or throws std::runtime_error whose message is the system's
/// reason ("No space left on device"). A regular file (or a new one) is replaced only once every byte is
/// on disk: the bytes go to a new file beside it, which is renamed over it, so a full disk leaves the old
/// content or nothing, never a cut file. Anything else there (a device such as /dev/null) is written in
/// place.
void WriteWholeFile(const std::filesystem::path& file, std::string_view bytes);

}  // namespace gorlanth
