// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/cloud/Cloud.h"
#include "platform/engine/Registered.h"

namespace gorlanth {

class Label;

/// Connects the game to the cloud: the prerequisite check, the anonymous sign-in and one record per player
/// under "users/" and the cloud user id, written at the first sign-in on a device and refreshed after every
/// sign-in and every 90 s. Also counts time played, one tick a second.
class InitFirebase : public Registered<InitFirebase> {
  public:
    static constexpr const char* kClassName = "InitFirebase";
    static void Describe(ClassBuilder<InitFirebase>& c);

    void OnCreate() override;
    void OnFrame(float dt) override;
    void OnDestroy() override;

    void FakeStart();
    void InitializeFirebase();
    void SignInUser();
    void FB_Event_Save_Data_First();
    /// The periodic record; it schedules itself again after 90 s.
    void FB_Event_Save_Data();
    void UpdateTimePlayed();
    void FB_DestroyUser();

    Ref<Label> UserID;
    /// Developer switch: the next frame deletes the cloud account, wipes the profile and quits.
    bool BDestroyUser = false;
    /// The cloud's database and authentication, once the prerequisites are available.
    Cloud* Database = nullptr;
    std::string dependencyStatus;
    Cloud* FBAuth = nullptr;
    std::optional<CloudUser> FBUser;

    static inline Ref<InitFirebase> Instance;

  private:
    void OnDependencies(DependencyStatus status);
    void OnSignedIn(const TaskOutcome& outcome);
    /// The first-time record (once per device), the periodic record and the signed-in line.
    void RecordSignedInUser();
    /// Sets "FirebaseFirstSetData" once the database has stored every write of the first-time record.
    void MarkFirstRecordWhenStored();
    /// "users/" + the user id + suffix.
    std::string Path(const std::string& suffix) const;
    std::string TimeStamp() const;

    /// The writes of the first-time record just issued.
    std::vector<PlatformTask> firstRecordWrites_;
};

}  // namespace gorlanth
