// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "platform/engine/Engine.h"
#include "platform/net/WebClient.h"
#include "platform/online/OnlineFacilities.h"

namespace gorlanth::online {

/// The engine's web client, or nullptr when it runs without online services.
inline WebClient* Web(const Engine& engine) {
    OnlineFacilities* o = engine.Online();
    return o ? o->web : nullptr;
}

/// A GET through the engine's web client; without one the request fails at once as a connection error.
inline WebRequest Get(const Engine& engine, std::string url) {
    if (WebClient* web = Web(engine)) return web->Get(std::move(url));
    return WebRequest();
}

}  // namespace gorlanth::online
