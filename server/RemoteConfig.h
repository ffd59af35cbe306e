#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace gorlanth::server {

/// Where the remote configuration the services platform serves comes from: a file of one instance, or the
/// database several instances share.
class RemoteConfig {
  public:
    virtual ~RemoteConfig() = default;

    /// The values as served: texts for the two lists, a number for the version. The last good content; it
    /// never waits for the source, so a source briefly gone does not fail the request.
    virtual nlohmann::json Current() = 0;
    /// Replaces the content with `text` once it checks; throws std::invalid_argument saying why not, and
    /// what the storage throws when it cannot keep it (nothing is replaced then).
    virtual void Replace(const std::string& text) = 0;
    /// Reads the source again now, as when the operator asks for it (SIGHUP).
    virtual void Refresh() {}
};

}  // namespace gorlanth::server
