// SPDX-License-Identifier: MIT
#pragma once

namespace gorlanth {

/// The project's version, and the git commit the build was made from ("" outside a git checkout); written
/// by the build (cmake/BuildInfo.cmake), so a new commit needs no new configure.
extern const char* const kBuildVersion;
extern const char* const kBuildCommit;

}  // namespace gorlanth
