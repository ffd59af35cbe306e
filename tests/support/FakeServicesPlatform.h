// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "platform/remoteconfig/ServicesPlatform.h"

namespace gorlanth {

/// A services platform for unit tests: every operation waits until the test ends it.
class FakeServicesPlatform : public ServicesPlatform {
  public:
    PlatformTask Initialize() override {
        initializations.push_back(PlatformTask());
        return initializations.back();
    }
    PlatformTask SignInAnonymously() override {
        signIns.push_back(PlatformTask());
        return signIns.back();
    }
    std::string PlayerId() const override { return playerId; }
    std::string Token() const override { return token; }
    void FetchConfigs(const nlohmann::json& userAttributes, const nlohmann::json& appAttributes) override {
        fetches.push_back({userAttributes, appAttributes});
    }

    /// Ends the oldest open sign-in as the platform would: notification first, then the task.
    void FinishSignIn(const std::string& id) {
        playerId = id;
        SignedIn.Raise();
        OpenSignIn().Complete(TaskOutcome::Success());
    }
    void FailSignIn(const std::string& why) {
        SignInFailed.Raise(why);
        OpenSignIn().Complete(TaskOutcome::Failure(why));
    }
    /// Replaces the held configuration and reports a completed fetch.
    void CompleteFetch(nlohmann::json config, ConfigResponse response = {ConfigOrigin::Remote, "Success"}) {
        config_ = std::move(config);
        FetchCompleted.Raise(response);
    }

    struct Fetch {
        nlohmann::json user, app;
    };
    std::vector<PlatformTask> initializations;
    std::vector<PlatformTask> signIns;
    std::vector<Fetch> fetches;
    std::string playerId;
    std::string token;

  private:
    PlatformTask OpenSignIn() {
        for (auto& t : signIns)
            if (!t.Done()) return t;
        return PlatformTask();
    }
};

}  // namespace gorlanth
