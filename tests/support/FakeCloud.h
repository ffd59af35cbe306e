// SPDX-License-Identifier: MIT
#pragma once

#include <map>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/cloud/Cloud.h"

namespace gorlanth {

/// A cloud for unit tests: the check and the sign-in wait until the test ends them; writes are kept in order.
class FakeCloud : public Cloud {
  public:
    void CheckDependencies(std::function<void(DependencyStatus)> done) override {
        checks.push_back(std::move(done));
    }
    PlatformTask SignInAnonymously() override {
        signIns.push_back(PlatformTask());
        return signIns.back();
    }
    std::optional<CloudUser> CurrentUser() const override { return user; }
    PlatformTask DeleteUser() override {
        deletes.push_back(PlatformTask());
        return deletes.back();
    }
    PlatformTask SetText(const std::string& path, const std::string& value) override {
        return Keep({path, value, PlatformTask()});
    }
    PlatformTask SetInt(const std::string& path, std::int64_t value) override {
        return Keep({path, value, PlatformTask()});
    }

    /// Ends the latest sign-in with `id` as the user.
    void FinishSignIn(const std::string& id, const std::string& displayName = "") {
        user = CloudUser{id, displayName};
        signIns.at(signIns.size() - 1).Complete(TaskOutcome::Success());
    }

    struct Write {
        std::string path;
        nlohmann::json value;
        /// Ended at once with `writeOutcome`, or left open while `holdWrites` is set.
        PlatformTask task;
    };
    /// How every write ends from now on.
    TaskOutcome writeOutcome = TaskOutcome::Success();
    bool holdWrites = false;
    std::vector<std::function<void(DependencyStatus)>> checks;
    std::vector<PlatformTask> signIns;
    std::vector<PlatformTask> deletes;
    std::vector<Write> writes;
    std::optional<CloudUser> user;

  private:
    PlatformTask Keep(Write w) {
        if (!holdWrites) w.task.Complete(writeOutcome);
        writes.push_back(w);
        return w.task;
    }
};

}  // namespace gorlanth
