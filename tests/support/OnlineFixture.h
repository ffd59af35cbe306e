// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/appstore/AppStore.h"
#include "platform/device/LinuxDeviceIdentity.h"
#include "platform/net/WebClient.h"
#include "platform/online/OnlineFacilities.h"
#include "platform/settings/Settings.h"
#include "support/EngineFixture.h"
#include "support/FakeCloud.h"
#include "support/FakeServicesPlatform.h"
#include "support/FakeTransport.h"
#include "support/TestFacilities.h"

namespace gorlanth::testing {

/// The online facilities an OnlineFixture's engine runs with: web requests on a fake transport, a fake
/// services platform and a fake cloud. A base of its own, so they stand before the engine is made.
struct FakeOnlineFacilities {
    FakeOnlineFacilities() {
        auto t = std::make_unique<FakeTransport>();
        fake = t.get();
        web = std::make_unique<WebClient>(std::move(t));
        settings.geo1_host = "geo1";
        settings.geo2_host = "geo2";
        settings.geo3_host = "geo3";
        settings.time_service = "http://time/time";
        online.web = web.get();
        online.settings = &settings;
        online.services = &services;
        online.cloud = &cloud;
        online.appStore = &store;
    }
    FakeTransport* fake = nullptr;
    std::unique_ptr<WebClient> web;
    Settings settings;
    FakeServicesPlatform services;
    FakeCloud cloud;
    LoggingAppStore store;
    gorlanth::OnlineFacilities online;
};

/// An engine with online facilities that the test answers. Frames run as the app runs them: the online
/// poll, then the frame.
class OnlineFixture : protected FakeOnlineFacilities, public EngineFixture {
  public:
    OnlineFixture() : EngineFixture(&online) {}

    /// Texts of the log lines so far, of every level.
    static std::vector<std::string> Lines() {
        std::vector<std::string> out;
        for (const auto& line : DebugLog::Get().Lines()) out.push_back(line.text);
        return out;
    }
    static bool Logged(const std::string& text) {
        for (const auto& line : DebugLog::Get().Lines())
            if (line.text == text) return true;
        return false;
    }
    static int Count(const std::string& text) {
        int n = 0;
        for (const auto& line : DebugLog::Get().Lines()) n += line.text == text;
        return n;
    }
    /// Addresses of the open web requests, oldest first.
    std::vector<std::string> OpenUrls() const {
        std::vector<std::string> out;
        for (const auto* s : fake->Open()) out.push_back(s->info.url);
        return out;
    }
};

}  // namespace gorlanth::testing
