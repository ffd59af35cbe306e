// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/FramePresenter.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scheduler.h"
#include "platform/engine/Sequence.h"
#include "platform/util/Culture.h"
#include "platform/util/Random.h"

namespace gorlanth {

class Preferences;
class Analytics;
class AudioOutput;
class DeviceIdentity;
class DebugLog;
class OnlineFacilities;
class AdMediation;
struct Settings;

/// The platform facilities an engine runs with. Not owned: they outlive the engine.
struct EngineFacilities {
    Preferences* prefs = nullptr;
    Analytics* analytics = nullptr;
    AudioOutput* audio = nullptr;
    DeviceIdentity* device = nullptr;
    /// The folder that holds the game's data files (language tables under "Lang", ...).
    std::string assetsDir;
    /// The device's system language as an English word ("English", "Russian", "Ukrainian", ...).
    std::string systemLanguage = "English";
    Culture culture = Culture::EnUS();
    std::uint32_t seed = 0;
    /// Draws each frame; nullptr draws nothing.
    FramePresenter* presenter = nullptr;
    /// The web client, settings, services platform, cloud and app store; nullptr for a game without them.
    OnlineFacilities* online = nullptr;
    /// The ad mediation service; nullptr where there is none.
    AdMediation* ads = nullptr;
    /// The wall clock for UTC dates; tests replace it.
    std::function<std::chrono::system_clock::time_point()> utcNow;
};

/// Scenes, objects, components and the loop that drives them: a fixed step of 0.02 s accumulated from the
/// frame clock, frames at the target rate, game time scaled and paused, real time apart.
/// Everything runs on one thread. Several engines may exist at once; `Current` is the newest still alive.
class Engine {
  public:
    static constexpr float kFixedStep = 0.02f;

    explicit Engine(EngineFacilities facilities);
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    ~Engine();

    /// The engine of this process (process-wide game code such as the language tables reaches it here).
    static Engine* Current();

    Preferences& Prefs() const { return *facilities_.prefs; }
    Analytics& GetAnalytics() const { return *facilities_.analytics; }
    AudioOutput& Audio() const { return *facilities_.audio; }
    DeviceIdentity& Device() const { return *facilities_.device; }
    /// The ad mediation service, or nullptr.
    AdMediation* Ads() const { return facilities_.ads; }
    /// The settings the game runs with (those of the online services; the built-in defaults without them).
    const Settings& GetSettings() const;
    DebugLog& Log() const;
    /// The online facilities, or nullptr when the engine runs without them.
    OnlineFacilities* Online() const { return facilities_.online; }
    Random& GetRandom() { return random_; }
    const Culture& GetCulture() const { return facilities_.culture; }
    const EngineFacilities& Facilities() const { return facilities_; }
    std::chrono::system_clock::time_point UtcNow() const;

    // --- scenes ---
    using SceneBuilder = std::function<void(Engine&)>;
    void RegisterScene(std::string name, SceneBuilder builder);
    bool HasScene(const std::string& name) const { return scenes_.count(name) > 0; }
    /// Loads a scene by name at the end of the current frame (or at once between frames, see
    /// ApplyPendingLoad). Throws std::invalid_argument for an unknown name.
    void LoadScene(const std::string& name);
    /// Performs a requested scene load now. Call only between frames. A scene that fails to assemble is
    /// logged and taken down whole (nothing of it comes to life); the failure is kept in LoadFailure() and
    /// the engine asks to quit.
    void ApplyPendingLoad();
    /// Why the last scene load failed, or "" when none did.
    const std::string& LoadFailure() const { return loadFailure_; }
    /// The scene now standing ("" after a failed load).
    const std::string& SceneName() const { return sceneName_; }
    bool Building() const { return building_; }

    /// A new root object of the current scene.
    GameObject& CreateObject(std::string name);
    /// A copy of `source` (its children and copyable components) under `parent` (nullptr: a scene root),
    /// placed last among its children; the copy keeps the source's local transform.
    GameObject& Instantiate(const GameObject& source, GameObject* parent);
    /// Destroys the object (and its children) at the end of the frame, or `delay` game seconds from now.
    void Destroy(GameObject& object, double delay = 0);
    /// Moves a root object with everything under it to the objects kept across scene loads. Given an object
    /// that is not a root, it keeps the whole root above it, siblings included, and warns.
    void KeepAcrossLoads(GameObject& object);
    /// Root objects of the current scene, then those kept across loads.
    std::vector<GameObject*> Roots() const;
    GameObject* FindObjectByName(std::string_view name) const;
    bool IsAlive(std::uint64_t objectId) const { return live_.count(objectId) > 0; }

    /// The one live component of type T in the current scene or among the kept objects, else nullptr.
    template <class T>
    T* FindObjectOfType() const {
        for (GameObject* root : Roots())
            if (auto* c = root->GetComponentInChildren<T>()) return c;
        return nullptr;
    }
    /// Every live component in the current scene and the kept objects, in tree order.
    std::vector<Component*> AllComponents() const;

    // --- the loop ---
    /// Runs one frame of `realDt` seconds of real time.
    void Frame(double realDt);
    void SetTargetFrameRate(int fps);
    int TargetFrameRate() const { return targetFps_; }
    /// Game seconds so far. During fixed steps: the time of the step being run.
    double GameTime() const { return inFixedStep_ ? fixedTime_ : gameTime_; }
    /// Whether a frame is running now (false between frames: scenario commands, scene loads by the driver).
    bool InFrame() const { return inFrame_; }
    /// The game-time length of the current frame (0 while paused), in seconds.
    float FrameDelta() const { return frameDelta_; }
    /// Adds work that runs at the start of every frame, before anything of the game (outside services
    /// handing their notifications to the main thread). Returns a token for RemoveFrameHook.
    int AddFrameHook(std::function<void()> hook);
    void RemoveFrameHook(int token);
    /// Replaces the frame presenter (nullptr: draw nothing). Not owned.
    void SetPresenter(FramePresenter* presenter) { facilities_.presenter = presenter; }
    double RealTime() const { return realTime_; }
    long long FrameCount() const { return frameCount_; }
    /// Scales game time (0 stops it). Throws std::invalid_argument for a scale that is not finite.
    void SetTimeScale(float scale);
    float TimeScale() const { return timeScale_; }
    /// Pauses or resumes the app: components hear of it, the store writes back, and nothing of the game runs
    /// until it resumes (no callbacks, schedules or sequences; real time goes on, so real-time waits that
    /// came due resume in the first frame after).
    void SetPaused(bool paused);
    bool Paused() const { return paused_; }
    void Quit() { quitRequested_ = true; }
    bool QuitRequested() const { return quitRequested_; }

    /// Runs `fn` for `component`'s operation `op`; an exception is written to the debug log as an error
    /// naming both, and the game goes on.
    void Guard(const Component* component, std::string_view op, const std::function<void()>& fn);

    // Used by Component.
    Scheduler& GetScheduler() { return scheduler_; }
    /// `keepAlive` lives as long as the sequence (the callable a lambda coroutine runs in).
    void StartSequence(Component* owner, std::string name, Sequence sequence,
                       std::shared_ptr<void> keepAlive = nullptr);
    void OnAttached(Component& c);

    /// Number of live objects and sequences, for memory checks.
    std::size_t LiveObjectCount() const { return live_.size(); }
    std::size_t SequenceCount() const { return sequences_.size(); }

  private:
    friend class GameObject;
    struct SequenceEntry {
        Component* owner;
        std::string name;
        std::shared_ptr<void> keepAlive;  // declared before the sequence, so freed after it
        Sequence sequence;
        bool dead = false;
    };
    /// Whether the sequence's owner, or a component one of its running frames is a member of, is gone.
    bool Orphaned(const SequenceEntry& entry) const;
    void FailLoad(const std::string& name, const std::string& why);
    void ReportWriteError(const std::string& error);
    /// Creation callbacks of waiting components whose objects are shown, in the order they were added.
    void RunPendingCreates();
    /// Waiting creations, then waiting first runs.
    void ProcessPending();
    /// Puts a component that has just started into the per-frame and per-step lists, in joining order.
    void JoinCallbackLists(Component& c);
    /// Runs `call` on every started, shown component of `list` that still wants it; failures are logged.
    template <class Call>
    void RunCallbacks(std::vector<Component*>& list, bool Component::*wants, std::string_view op, Call call);
    void ReportFailure(const Component* component, std::string_view op, std::exception_ptr error);
    void RunFixedStep(float dt);
    void RunFrameCallbacks(float dt);
    void RunSequences(bool endOfFrame);
    bool Ready(const SequenceWait& w, bool endOfFrame) const;
    void ResumeGuarded(SequenceEntry& entry, Sequence::Handle h);
    void MarkDestroyed(GameObject& object);
    void Sweep();
    void DestroyNow(std::vector<std::unique_ptr<GameObject>>& roots);
    void CompactLists();
    std::unique_ptr<GameObject> CopyOf(const GameObject& source);

    EngineFacilities facilities_;
    Random random_;
    std::map<std::string, SceneBuilder> scenes_;
    std::string sceneName_;
    std::string pendingScene_;
    bool building_ = false;

    std::vector<std::unique_ptr<GameObject>> sceneRoots_;
    std::vector<std::unique_ptr<GameObject>> keptRoots_;
    std::unordered_map<std::uint64_t, GameObject*> live_;

    std::vector<Component*> pendingCreate_;
    /// Set when a waiting component might now come to life (one was added, an object was shown or moved):
    /// hidden panels keep components waiting for a long time, and looking at them every frame is waste.
    bool waitingMayStart_ = true;
    std::vector<Component*> pendingStart_;
    /// Started components that may want the callback, in the order they were attached.
    std::vector<Component*> frameList_;
    std::vector<Component*> fixedList_;
    std::uint64_t attachedCount_ = 0;
    std::vector<GameObject*> destroyQueue_;
    bool listsDirty_ = false;

    struct DelayedDestroy {
        double due;
        std::uint64_t id;
    };
    std::vector<DelayedDestroy> delayedDestroys_;  // a min-heap on due

    Scheduler scheduler_;
    std::vector<SequenceEntry> sequences_;

    double gameTime_ = 0;
    double fixedTime_ = 0;
    bool inFixedStep_ = false;
    bool inFrame_ = false;
    float frameDelta_ = 0;
    double realTime_ = 0;
    double fixedAccumulator_ = 0;
    long long frameCount_ = 0;
    int targetFps_ = 60;
    float timeScale_ = 1;
    bool paused_ = false;
    bool quitRequested_ = false;
    std::string loadFailure_;
    std::vector<std::pair<int, std::function<void()>>> frameHooks_;
    int nextHookToken_ = 1;
    std::string lastWriteError_;
    double lastWriteErrorAt_ = 0;
    int repeatedWriteErrors_ = 0;
};

}  // namespace gorlanth
