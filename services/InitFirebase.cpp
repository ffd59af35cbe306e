// SPDX-License-Identifier: MIT
#include "services/InitFirebase.h"

#include <memory>

#include "core/PrefKeys.h"
#include "platform/device/Application.h"
#include "platform/engine/SingleInstance.h"
#include "platform/log/DebugLog.h"
#include "platform/online/OnlineFacilities.h"
#include "platform/store/Preferences.h"
#include "platform/ui/Label.h"

namespace gorlanth {

// Signs the player in anonymously and mirrors the counters in the preferences to the cloud
// database. FakeStart checks the dependencies; their answer leads through InitializeFirebase and
// SignInUser to OnSignedIn, which sets FBUser, the value the save methods need. RecordSignedInUser
// then writes the first-time record if it is still due and starts the recurring save. The
// preference FirebaseFirstSetData remembers that the first record was stored, and is set only
// after the server has taken all of it. Time played is counted apart from all this, even without a
// connection.
void InitFirebase::Describe(ClassBuilder<InitFirebase>& c) {
    c.Field("UserID", &InitFirebase::UserID)
        .Field("BDestroyUser", &InitFirebase::BDestroyUser)
        .Field("dependencyStatus", &InitFirebase::dependencyStatus)
        .Static("Instance", &InitFirebase::Instance)
        .Op("FakeStart", &InitFirebase::FakeStart)
        .Op("FB_Event_Save_Data", &InitFirebase::FB_Event_Save_Data)
        .Op("UpdateTimePlayed", &InitFirebase::UpdateTimePlayed)
        .Op("FB_DestroyUser", &InitFirebase::FB_DestroyUser);
}

void InitFirebase::OnCreate() {
    ApplySingleInstanceRule(Instance, *this, true);
}

void InitFirebase::OnDestroy() {
    // Its schedules went with it; nothing is written.
    ReleaseInstance(Instance, *this);
}

// The flag lets other code ask for the deletion by setting a field. It is cleared after one call,
// so the request is not repeated each frame, whether or not a user was signed in.
void InitFirebase::OnFrame(float) {
    if (!BDestroyUser) return;
    FB_DestroyUser();
    BDestroyUser = false;
}

void InitFirebase::FakeStart() {
    DebugLog::Get().Info("Firebase - Initialization");
    OnlineFacilities* online = GetEngine().Online();
    if (online && online->cloud) {
        // The answer may come after this component is gone, so the callback holds a Ref and tests
        // it before use. The other cloud callbacks here do the same.
        Ref<InitFirebase> self = this;
        online->cloud->CheckDependencies([self](DependencyStatus status) {
            if (InitFirebase* s = self)
                s->GetEngine().Guard(s, "CheckDependencies", [&] { s->OnDependencies(status); });
        });
    }
    // Scheduled whether or not there is a cloud, so play time also counts offline.
    Schedule("UpdateTimePlayed", &InitFirebase::UpdateTimePlayed, 1.f, 1.f);
}

void InitFirebase::OnDependencies(DependencyStatus status) {
    dependencyStatus = DependencyStatusName(status);
    // Any other status ends here: there is no sign-in, FBAuth stays unset, and the save methods
    // return early.
    if (status == DependencyStatus::Available) {
        InitializeFirebase();
        return;
    }
    DebugLog::Get().Error(std::string("Firebase - Could not resolve all Firebase dependencies: ") +
                          DependencyStatusName(status));
}

void InitFirebase::InitializeFirebase() {
    DebugLog::Get().Info("Firebase - \u0421onnected");
    OnlineFacilities* online = GetEngine().Online();
    FBAuth = online ? online->cloud : nullptr;
    // One cloud object serves both the accounts and the database, so the two members are set or
    // null together.
    Database = FBAuth;
    SignInUser();
}

void InitFirebase::SignInUser() {
    if (!FBAuth) return;
    Ref<InitFirebase> self = this;
    FBAuth->SignInAnonymously().Then([self](const TaskOutcome& outcome) {
        if (InitFirebase* s = self)
            s->GetEngine().Guard(s, "SignInAnonymously", [&] { s->OnSignedIn(outcome); });
    });
}

void InitFirebase::OnSignedIn(const TaskOutcome& outcome) {
    if (outcome.status == TaskStatus::Cancelled) {
        DebugLog::Get().Error("Firebase - SignInAnonymously was canceled.");
        return;
    }
    if (outcome.status == TaskStatus::Failed) {
        DebugLog::Get().Error("Firebase - SignInAnonymously encountered an error: " + outcome.error);
        return;
    }
    FBUser = FBAuth->CurrentUser();
    // A success without a user is treated as an error, because the code below uses FBUser without
    // further tests.
    if (!FBUser) {
        DebugLog::Get().Error("Firebase - SignInAnonymously encountered an error: no user");
        return;
    }
    // Shows the first nine characters only; a shorter id is shown whole.
    if (UserID) UserID->SetText("UID: " + FBUser->UserId.substr(0, 9));
    Preferences* prefs = &GetEngine().Prefs();
    // On a first start the sign-in comes from the start scene, before the game scene writes the player's
    // name and registration date; the first-time record waits for them, since its nodes are written once.
    if (Read(*prefs, keys::FirebaseFirstSetData) == 0 && !Has(*prefs, keys::DataUser_Date_Registration)) {
        StartSequence("FB_Event_Save_Data_First", [this, prefs]() -> Sequence {
            co_await WaitUntil([prefs] { return Has(*prefs, keys::DataUser_Date_Registration); });
            RecordSignedInUser();
        });
        return;
    }
    RecordSignedInUser();
}

void InitFirebase::RecordSignedInUser() {
    Preferences& prefs = GetEngine().Prefs();
    if (Read(prefs, keys::FirebaseFirstSetData) == 0) {
        FB_Event_Save_Data_First();
        // An id stored earlier is kept, so a later sign-in under another account does not replace
        // it. This has to come before FB_Event_Save_Data, which sends the stored id as FB_ID.
        if (Read(prefs, keys::DataUser_Firebase_ID).empty())
            Write(prefs, keys::DataUser_Firebase_ID, FBUser->UserId);
        MarkFirstRecordWhenStored();
    }
    // Runs at each sign-in, first or not, and starts the cycle of saves.
    FB_Event_Save_Data();
    DebugLog::Get().Info("Firebase - User signed in successfully: " + FBUser->DisplayName + " (" +
                         FBUser->UserId + ")");
}

void InitFirebase::MarkFirstRecordWhenStored() {
    // Its nodes are written once only, so the flag waits for the server to have taken every one of them;
    // a record it did not take is written again at the next sign-in.
    std::vector<PlatformTask> writes = std::move(firstRecordWrites_);
    // A moved-from vector has no promised contents; clearing it makes sure the next record starts
    // empty.
    firstRecordWrites_.clear();
    // Nothing was sent, as without a database: the flag stays 0 and the next sign-in tries again.
    if (writes.empty()) return;
    struct Tally {
        std::size_t open = 0;
        std::string failure;
    };
    // Shared by the callbacks, which run after this method has returned; the last one to go frees
    // it.
    auto tally = std::make_shared<Tally>();
    // The full count is set before the first callback is attached, so an answer that comes early
    // cannot bring it to zero too soon.
    tally->open = writes.size();
    Ref<InitFirebase> self = this;
    for (const PlatformTask& w : writes)
        w.Then([self, tally](const TaskOutcome& outcome) {
            // Keeps the first failure only; one without a text is noted as "no answer", since an
            // empty `failure` means success below.
            if (!outcome.Succeeded() && tally->failure.empty())
                tally->failure = outcome.error.empty() ? std::string("no answer") : outcome.error;
            // The last answer decides: with the 24 writes of the first record, 23 callbacks return
            // here and the 24th sets the flag or logs the failure.
            if (--tally->open > 0) return;
            InitFirebase* s = self;
            if (!s) return;
            if (tally->failure.empty()) {
                Write(s->GetEngine().Prefs(), keys::FirebaseFirstSetData, 1);
            } else {
                DebugLog::Get().Error("Firebase - The first record was not stored (" + tally->failure +
                                      "); it is written again at the next sign-in.");
            }
        });
}

// For user "abc" and "/Time/TimePlayed" this gives "users/abc/Time/TimePlayed". Without a user the
// id part is empty, so the save methods test FBUser before they call it.
std::string InitFirebase::Path(const std::string& suffix) const {
    return "users/" + (FBUser ? FBUser->UserId : std::string()) + suffix;
}

std::string InitFirebase::TimeStamp() const {
    // UTC, so the stamps of players in different time zones can be compared. The day comes first,
    // so they do not sort as text.
    return GetEngine().GetCulture().FormatDateTime(GetEngine().UtcNow(), "dd/MM/yyyy HH:mm:ss");
}

void InitFirebase::FB_Event_Save_Data_First() {
    DebugLog::Get().Info("Firebase - Save First Data");
    if (!Database || !FBUser) return;
    Preferences& prefs = GetEngine().Prefs();
    // The tasks are collected in the member for MarkFirstRecordWhenStored, which waits for each of
    // them. A write left out of this list would not hold back the flag.
    std::vector<PlatformTask>& w = firstRecordWrites_;
    w.clear();
    w.push_back(Database->SetText(Path("/DataUser/Nickname"), Read(prefs, keys::DataUser_Name)));
    w.push_back(Database->SetText(Path("/DataUser/Version"), kApplicationVersion));
    w.push_back(Database->SetText(Path("/DataUser/isBanned"), "f"));
    // The counters start as the text "0"; the save that follows at the same sign-in overwrites
    // them with numbers from the preferences, and FB_ID with the stored id.
    for (const char* node :
         {"/User/Ads_Click_0", "/User/Ads_Click_1", "/User/Ads_Click_2", "/User/Ads_Click_3",
          "/User/Ads_Watched_0", "/User/Ads_Watched_1", "/User/Ads_Watched_2", "/User/Ads_Watched_3",
          "/User/Show_Inter", "/User/Show_Banner", "/User/CurrencyStar", "/User/ClickedEnemy",
          "/User/EnemyKill", "/User/Buff_Point", "/User/Buff_x3", "/User/Buff_MoreClick", "/User/FB_ID"})
        w.push_back(Database->SetText(Path(node), "0"));
    w.push_back(Database->SetText(Path("/Time/Reg_data"), Read(prefs, keys::DataUser_Date_Registration)));
    w.push_back(Database->SetText(Path("/Time/Last_online"), TimeStamp()));
    w.push_back(Database->SetText(Path("/Time/GameOpened"), "1"));
    w.push_back(Database->SetInt(Path("/Time/TimePlayed"), Read(prefs, keys::DataUser_TimePlayed)));
}

void InitFirebase::FB_Event_Save_Data() {
    // Books its own next run, 90 seconds on, before the test below, so the cycle goes on even when
    // this run has no database or user to write to.
    Schedule("FB_Event_Save_Data", &InitFirebase::FB_Event_Save_Data, 90.f);
    DebugLog::Get().Info("Firebase - Save Data");
    if (!Database || !FBUser) return;
    Preferences& prefs = GetEngine().Prefs();
    Database->SetText(Path("/DataUser/Version"), kApplicationVersion);
    // Pairs each database node with the preference it mirrors. A new counter needs a row here, and
    // an entry in the first record if it is to start at "0".
    static constexpr std::pair<const char*, IntKey> kCounters[] = {
        {"/User/Ads_Click_0", keys::DataUser_AdsClick_Reward_Btn_0},
        {"/User/Ads_Click_1", keys::DataUser_AdsClick_Reward_Btn_1},
        {"/User/Ads_Click_2", keys::DataUser_AdsClick_Reward_Btn_2},
        {"/User/Ads_Click_3", keys::DataUser_AdsClick_Reward_FreeCoin},
        {"/User/Ads_Watched_0", keys::DataUser_AdsWatched_Reward_Btn_0},
        {"/User/Ads_Watched_1", keys::DataUser_AdsWatched_Reward_Btn_1},
        {"/User/Ads_Watched_2", keys::DataUser_AdsWatched_Reward_Btn_2},
        {"/User/Ads_Watched_3", keys::DataUser_AdsWatched_Reward_FreeCoin},
        {"/User/Show_Inter", keys::DataUser_AdsShow_Inter},
        {"/User/Show_Banner", keys::DataUser_AdsShow_Banner},
        {"/User/CurrencyStar", keys::DataUser_CurrencyStar},
        {"/User/ClickedEnemy", keys::DataUser_ClickedEnemy},
        {"/User/EnemyKill", keys::DataUser_EnemyKill},
        {"/User/Buff_Point", keys::Buff_Point},
        {"/User/Buff_x3", keys::Buff_x3},
        {"/User/Buff_MoreClick", keys::Buff_MoreClick},
    };
    // The outcomes are not looked at: whole values are sent, not differences, so the next save
    // makes up for one that was lost.
    for (const auto& [node, key] : kCounters) Database->SetInt(Path(node), Read(prefs, key));
    Database->SetText(Path("/User/FB_ID"), Read(prefs, keys::DataUser_Firebase_ID));
    Database->SetText(Path("/Time/Last_online"), TimeStamp());
    Database->SetInt(Path("/Time/TimePlayed"), Read(prefs, keys::DataUser_TimePlayed));
    Database->SetInt(Path("/Time/GameOpened"), Read(prefs, keys::DataUser_GameOpened));
}

void InitFirebase::UpdateTimePlayed() {
    Preferences& prefs = GetEngine().Prefs();
    // One call a second, so both values are seconds. The first is the one the save methods send;
    // the total stays in the preferences as far as this class goes.
    Write(prefs, keys::DataUser_TimePlayed, Read(prefs, keys::DataUser_TimePlayed) + 1);
    Write(prefs, keys::DataUser_TimePlayed_Total, Read(prefs, keys::DataUser_TimePlayed_Total) + 1);
}

void InitFirebase::FB_DestroyUser() {
    if (!FBUser || !FBAuth) return;
    Ref<InitFirebase> self = this;
    FBAuth->DeleteUser().Then([self](const TaskOutcome& outcome) {
        InitFirebase* s = self;
        if (!s) return;
        if (outcome.status == TaskStatus::Cancelled) {
            DebugLog::Get().Error("Firebase - DeleteAsync was canceled.");
        } else if (outcome.status == TaskStatus::Failed) {
            DebugLog::Get().Error("Firebase - DeleteAsync encountered an error: " + outcome.error);
        } else {
            // Local data goes only after the server has confirmed the deletion; on a cancelled or
            // failed request the player keeps everything and the game runs on. DeleteAll also
            // drops FirebaseFirstSetData and the stored id, so the next start writes a first
            // record again.
            s->GetEngine().Prefs().DeleteAll();
            DebugLog::Get().Info("Firebase - User deleted successfully.");
            s->GetEngine().Quit();
        }
    });
}

}  // namespace gorlanth
