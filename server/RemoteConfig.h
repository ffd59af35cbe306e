// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "server/Storage.h"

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
    /// As Replace, and `text` becomes a version of the configuration's history in `storage`, saved by `by`,
    /// with `audit` recorded. Returns the history's version. A source in the storage writes all of it in
    /// one transaction; a file is written first and its version recorded after.
    virtual std::int64_t ReplaceRecorded(const std::string& text, Storage& storage, const std::string& by,
                                         const AuditEntry& audit) {
        Replace(text);
        return storage.AddConfigVersion(text, by, &audit);
    }
    /// Reads the source again now, as when the operator asks for it (SIGHUP).
    virtual void Refresh() {}
};

}  // namespace gorlanth::server
