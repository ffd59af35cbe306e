// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace gorlanth::server {

/// The stand-in services, each of which can be made to misbehave on its own.
enum class Service { Probe, Geo1, Geo2, Geo3, Time, Config, Auth, Cloud, Form, Analytics };
inline constexpr std::size_t kServiceCount = 10;

/// How a service misbehaves.
enum class FaultKind {
    None,
    /// Status 500.
    Http500,
    /// The connection is closed without an answer.
    Refuse,
    /// Status 200 with an empty body.
    Empty,
    /// Status 200 with a body that is not JSON.
    Garbage,
    /// No answer until the hold time has passed, then the connection closes.
    Timeout,
    /// Status 200 with a given body.
    Json,
};

/// "probe", "geo1", ... as used by `services fault NAME KIND`.
std::string_view ServiceName(Service service);
std::optional<Service> ServiceFromName(std::string_view name);
std::string_view FaultKindName(FaultKind kind);
/// "none", "http500", "refuse", "empty", "garbage", "timeout", "json".
std::optional<FaultKind> FaultKindFromName(std::string_view name);

struct Fault {
    FaultKind kind = FaultKind::None;
    /// The body of a Json fault.
    std::string body;
};

/// The current fault of every service; read on every request, so the common "none" costs one atomic load.
class FaultTable {
  public:
    void Set(Service service, Fault fault);
    /// Nothing when the service is well.
    std::optional<Fault> Get(Service service) const;
    void ClearAll();

  private:
    std::array<std::atomic<int>, kServiceCount> kinds_{};
    mutable std::mutex mutex_;
    std::array<std::string, kServiceCount> bodies_;
};

}  // namespace gorlanth::server
