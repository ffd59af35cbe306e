// SPDX-License-Identifier: MIT
#include "server/Fault.h"

namespace gorlanth::server {

namespace {
// Turns services and fault kinds into names and back by their position in two tables, so each
// table must keep the order of its enum. FaultTable holds one kind and one body per service: Set
// changes both under the mutex, while Get looks at the atomic kind first and takes the mutex only
// when a fault seems to be set.
constexpr std::array<std::string_view, kServiceCount> kServiceNames = {
    "probe", "geo1", "geo2", "geo3", "time", "config", "auth", "cloud", "form", "analytics"};
constexpr std::array<std::string_view, 7> kKindNames = {"none",    "http500", "refuse", "empty",
                                                        "garbage", "timeout", "json"};
}  // namespace

std::string_view ServiceName(Service service) {
    return kServiceNames[static_cast<std::size_t>(service)];
}

std::optional<Service> ServiceFromName(std::string_view name) {
    for (std::size_t i = 0; i < kServiceNames.size(); ++i)
        if (kServiceNames[i] == name) return static_cast<Service>(i);
    return std::nullopt;
}

std::string_view FaultKindName(FaultKind kind) {
    return kKindNames[static_cast<std::size_t>(kind)];
}

std::optional<FaultKind> FaultKindFromName(std::string_view name) {
    for (std::size_t i = 0; i < kKindNames.size(); ++i)
        if (kKindNames[i] == name) return static_cast<FaultKind>(i);
    return std::nullopt;
}

void FaultTable::Set(Service service, Fault fault) {
    const auto i = static_cast<std::size_t>(service);
    std::lock_guard lock(mutex_);
    bodies_[i] = std::move(fault.body);
    kinds_[i].store(static_cast<int>(fault.kind));
}

std::optional<Fault> FaultTable::Get(Service service) const {
    const auto i = static_cast<std::size_t>(service);
    if (kinds_[i].load(std::memory_order_relaxed) == 0) return std::nullopt;
    std::lock_guard lock(mutex_);
    // Read again under the lock: Set may have run since the first look, and only here do kind and
    // body surely come from the same Set.
    Fault f{static_cast<FaultKind>(kinds_[i].load()), bodies_[i]};
    if (f.kind == FaultKind::None) return std::nullopt;
    return f;
}

void FaultTable::ClearAll() {
    // Each Set locks on its own, so a reader may meet a table that is partly cleared.
    for (std::size_t i = 0; i < kServiceCount; ++i) Set(static_cast<Service>(i), {});
}

}  // namespace gorlanth::server
