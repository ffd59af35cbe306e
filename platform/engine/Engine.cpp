// SPDX-License-Identifier: MIT
#include "platform/engine/Engine.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/engine/ClassInfo.h"
#include "platform/log/DebugLog.h"
#include "platform/online/OnlineFacilities.h"
#include "platform/settings/Settings.h"
#include "platform/store/Preferences.h"

namespace gorlanth {

namespace {
// Live engines, oldest first; engines may end in any order (a restart makes the new one first).
std::vector<Engine*>& Engines() {
    static std::vector<Engine*> engines;
    return engines;
}
// A frame longer than this (a stall, a debugger) is cut so the fixed steps do not spiral. It applies to the
// scaled delta, so no frame runs more than kMaxFrameDelta / kFixedStep (13) fixed steps at any time scale.
constexpr double kMaxFrameDelta = 0.25;
}  // namespace

Engine::Engine(EngineFacilities facilities) : facilities_(std::move(facilities)), random_(facilities_.seed) {
    if (!facilities_.prefs || !facilities_.analytics || !facilities_.audio || !facilities_.device)
        throw std::invalid_argument("engine needs a store, analytics, audio and device facilities");
    Engines().push_back(this);
}

Engine::~Engine() {
    // Components hear of their end while the engine is still whole.
    for (auto& r : sceneRoots_) MarkDestroyed(*r);
    for (auto& r : keptRoots_) MarkDestroyed(*r);
    Sweep();
    sequences_.clear();
    sceneRoots_.clear();
    keptRoots_.clear();
    std::erase(Engines(), this);
}

Engine* Engine::Current() {
    return Engines().empty() ? nullptr : Engines().back();
}

const Settings& Engine::GetSettings() const {
    static const Settings defaults;
    return facilities_.online && facilities_.online->settings ? *facilities_.online->settings : defaults;
}

DebugLog& Engine::Log() const {
    return DebugLog::Get();
}

std::chrono::system_clock::time_point Engine::UtcNow() const {
    return facilities_.utcNow ? facilities_.utcNow() : std::chrono::system_clock::now();
}

void Engine::RegisterScene(std::string name, SceneBuilder builder) {
    scenes_[std::move(name)] = std::move(builder);
}

void Engine::LoadScene(const std::string& name) {
    if (!scenes_.count(name)) throw std::invalid_argument("no scene named '" + name + "'");
    pendingScene_ = name;
}

void Engine::ApplyPendingLoad() {
    if (pendingScene_.empty()) return;
    std::string name = std::exchange(pendingScene_, {});
    for (auto& r : sceneRoots_) MarkDestroyed(*r);
    Sweep();
    sceneName_ = name;
    loadFailure_.clear();
    building_ = true;
    try {
        scenes_.at(name)(*this);
    } catch (const std::exception& e) {
        FailLoad(name, e.what());
        return;
    } catch (...) {
        FailLoad(name, "an unknown error");
        return;
    }
    building_ = false;
    // Creation callbacks run once the whole scene stands, in the order the components were added.
    RunPendingCreates();
}

void Engine::FailLoad(const std::string& name, const std::string& why) {
    building_ = false;
    loadFailure_ = "Scene '" + name + "' could not be assembled: " + why;
    Log().Error(loadFailure_);
    // Nothing of a half-built scene comes to life: none of it was created, so it goes without callbacks.
    for (auto& r : sceneRoots_) MarkDestroyed(*r);
    Sweep();
    sceneName_.clear();
    quitRequested_ = true;
}

GameObject& Engine::CreateObject(std::string name) {
    sceneRoots_.push_back(std::make_unique<GameObject>(*this, std::move(name)));
    return *sceneRoots_.back();
}

std::unique_ptr<GameObject> Engine::CopyOf(const GameObject& source) {
    auto copy = std::make_unique<GameObject>(*this, source.name_);
    copy->active_ = source.active_;
    copy->transform_ = source.transform_;
    for (const auto& c : source.components_) {
        if (c->destroyed_) continue;
        std::unique_ptr<Component> clone;
        try {
            clone = c->Clone();
        } catch (const std::exception& e) {
            throw std::logic_error("cannot copy '" + source.name_ + "': " + e.what());
        }
        clone->object_ = copy.get();
        copy->components_.push_back(std::move(clone));
    }
    for (const auto& ch : source.children_) {
        if (ch->destroyed_) continue;
        auto c = CopyOf(*ch);
        c->parent_ = copy.get();
        copy->children_.push_back(std::move(c));
    }
    return copy;
}

GameObject& Engine::Instantiate(const GameObject& source, GameObject* parent) {
    // The whole copy is made apart from the tree, so a component that cannot be copied leaves nothing
    // behind, and a parent inside the source's own tree does not see the copy while it is being made.
    std::unique_ptr<GameObject> copy = CopyOf(source);
    GameObject& ref = *copy;
    if (parent) {
        copy->parent_ = parent;
        ref.MarkKept(parent->persistent_);
        parent->children_.push_back(std::move(copy));
        // A copy placed under an object on its way out goes with it.
        if (parent->destroyed_) MarkDestroyed(ref);
    } else {
        sceneRoots_.push_back(std::move(copy));
    }
    // Components come to life only once every one is in place, so their creation sees the whole copy.
    std::vector<Component*> copied;
    std::function<void(GameObject&)> collect = [&](GameObject& o) {
        for (auto& c : o.components_) copied.push_back(c.get());
        for (auto& ch : o.children_) collect(*ch);
    };
    collect(ref);
    for (Component* c : copied) OnAttached(*c);
    return ref;
}

void Engine::Destroy(GameObject& object, double delay) {
    if (object.destroyed_) return;
    if (delay > 0) {
        delayedDestroys_.push_back({GameTime() + delay, object.Id()});
        std::push_heap(delayedDestroys_.begin(), delayedDestroys_.end(),
                       [](const DelayedDestroy& a, const DelayedDestroy& b) { return a.due > b.due; });
        return;
    }
    MarkDestroyed(object);
}

void Engine::KeepAcrossLoads(GameObject& object) {
    GameObject* root = &object;
    while (root->parent_) root = root->parent_;
    if (root != &object)
        Log().Warning("KeepAcrossLoads: '" + object.Name() + "' is not a root; its whole root '" +
                      root->Name() + "' is kept, with everything else under it");
    if (root->persistent_) return;
    auto it = std::find_if(sceneRoots_.begin(), sceneRoots_.end(),
                           [root](const auto& p) { return p.get() == root; });
    if (it == sceneRoots_.end()) return;
    std::unique_ptr<GameObject> owned = std::move(*it);
    sceneRoots_.erase(it);
    owned->MarkKept(true);
    keptRoots_.push_back(std::move(owned));
}

std::vector<GameObject*> Engine::Roots() const {
    std::vector<GameObject*> out;
    out.reserve(sceneRoots_.size() + keptRoots_.size());
    for (const auto& r : sceneRoots_)
        if (!r->destroyed_) out.push_back(r.get());
    for (const auto& r : keptRoots_)
        if (!r->destroyed_) out.push_back(r.get());
    return out;
}

GameObject* Engine::FindObjectByName(std::string_view name) const {
    for (GameObject* r : Roots()) {
        if (r->Name() == name) return r;
        if (auto* f = r->Find(name)) return f;
    }
    return nullptr;
}

std::vector<Component*> Engine::AllComponents() const {
    std::vector<Component*> out;
    std::function<void(const GameObject&)> walk = [&](const GameObject& o) {
        if (o.destroyed_) return;
        for (const auto& c : o.components_)
            if (!c->destroyed_) out.push_back(c.get());
        for (const auto& ch : o.children_) walk(*ch);
    };
    for (GameObject* r : Roots()) walk(*r);
    return out;
}

void Engine::OnAttached(Component& c) {
    // A component joining an object on its way out goes with it, unseen by the loop.
    if (c.Object().destroyed_) c.destroyed_ = true;
    if (c.destroyed_) return;
    c.order_ = ++attachedCount_;
    if (building_) {
        pendingCreate_.push_back(&c);
        waitingMayStart_ = true;
        return;
    }
    if (c.Object().ActiveInHierarchy()) {
        c.created_ = true;
        pendingStart_.push_back(&c);
        waitingMayStart_ = true;
        Guard(&c, "OnCreate", [&c] { c.OnCreate(); });
    } else {
        pendingCreate_.push_back(&c);
        waitingMayStart_ = true;
    }
}

void Engine::Guard(const Component* component, std::string_view op, const std::function<void()>& fn) {
    try {
        fn();
    } catch (...) {
        ReportFailure(component, op, std::current_exception());
    }
}

void Engine::ReportFailure(const Component* component, std::string_view op, std::exception_ptr error) {
    std::string who = component ? std::string(component->ClassName()) : std::string("Engine");
    try {
        std::rethrow_exception(std::move(error));
    } catch (const std::exception& e) {
        Log().Error(who + "." + std::string(op) + " failed: " + e.what());
    } catch (...) {
        Log().Error(who + "." + std::string(op) + " failed with an unknown error");
    }
}

void Engine::RunPendingCreates() {
    if (pendingCreate_.empty()) return;
    // Index loop: a creation may add components, which join the end of the list.
    for (std::size_t i = 0; i < pendingCreate_.size(); ++i) {
        Component* c = pendingCreate_[i];
        if (c->destroyed_ || c->created_ || !c->Object().ActiveInHierarchy()) continue;
        c->created_ = true;
        pendingStart_.push_back(c);
        waitingMayStart_ = true;
        Guard(c, "OnCreate", [c] { c->OnCreate(); });
    }
    std::erase_if(pendingCreate_, [](Component* c) { return c->created_ || c->destroyed_; });
}

void Engine::ProcessPending() {
    // Whatever shows an object or adds a component while this runs sets the flag again for next time.
    if (!waitingMayStart_) return;
    waitingMayStart_ = false;
    RunPendingCreates();
    if (pendingStart_.empty()) return;
    for (std::size_t i = 0; i < pendingStart_.size(); ++i) {
        Component* c = pendingStart_[i];
        if (c->destroyed_ || c->started_ || !c->Object().ActiveInHierarchy()) continue;
        c->started_ = true;
        JoinCallbackLists(*c);
        Guard(c, "OnFirstRun", [c] { c->OnFirstRun(); });
    }
    std::erase_if(pendingStart_, [](Component* c) { return c->started_ || c->destroyed_; });
}

void Engine::JoinCallbackLists(Component& c) {
    // Only started components are walked each frame: the hidden panels' many waiting ones cost nothing.
    // They still run in the order they joined, as if they had been listed all along.
    auto join = [&c](std::vector<Component*>& list) {
        auto at = std::upper_bound(list.begin(), list.end(), c.order_,
                                   [](std::uint64_t order, const Component* o) { return order < o->order_; });
        list.insert(at, &c);
    };
    join(frameList_);
    join(fixedList_);
}

template <class Call>
void Engine::RunCallbacks(std::vector<Component*>& list, bool Component::*wants, std::string_view op,
                          Call call) {
    // Components added during the pass wait for the next one.
    const std::size_t n = list.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        if (!(c->*wants) || !c->started_ || c->destroyed_ || !c->Object().ActiveInHierarchy()) continue;
        try {
            call(*c);
        } catch (...) {
            ReportFailure(c, op, std::current_exception());
        }
        if (!(c->*wants)) listsDirty_ = true;
    }
}

void Engine::RunFixedStep(float dt) {
    RunCallbacks(fixedList_, &Component::wantsFixed_, "OnFixedStep",
                 [dt](Component& c) { c.OnFixedStep(dt); });
}

void Engine::RunFrameCallbacks(float dt) {
    RunCallbacks(frameList_, &Component::wantsFrame_, "OnFrame", [dt](Component& c) { c.OnFrame(dt); });
}

void Engine::Frame(double realDt) {
    if (!(realDt > 0) || !std::isfinite(realDt)) realDt = 0;
    realTime_ += realDt;
    frameDelta_ = 0;
    // Outside services hand over what arrived since the last frame; a hook may add or remove hooks.
    for (std::size_t i = 0; i < frameHooks_.size(); ++i) {
        auto hook = frameHooks_[i].second;
        Guard(nullptr, "FrameHook", hook);
    }
    inFrame_ = true;
    // A paused app runs nothing of the game: no creations, callbacks, schedules or sequences.
    if (!paused_) {
        ProcessPending();
        const double dt = std::min(realDt * timeScale_, kMaxFrameDelta);
        // Fixed steps see the time of their own step, so what they schedule lands where it should.
        fixedTime_ = gameTime_ - fixedAccumulator_;
        fixedAccumulator_ += dt;
        inFixedStep_ = true;
        // The slack keeps steps whole when frame deltas do not add up exactly: six 1/60 s frames are 0.1 s.
        while (fixedAccumulator_ + 1e-9 >= kFixedStep) {
            fixedAccumulator_ -= kFixedStep;
            fixedTime_ += kFixedStep;
            RunFixedStep(kFixedStep);
        }
        inFixedStep_ = false;
        if (fixedAccumulator_ < 0) fixedAccumulator_ = 0;
        gameTime_ += dt;
        frameDelta_ = static_cast<float>(dt);
        RunFrameCallbacks(frameDelta_);
        const bool capped = scheduler_.Tick(
            gameTime_, [this](Component* owner, const std::string& name, const std::function<void()>& fn) {
                if (owner && owner->destroyed_) return;
                Guard(owner, name, fn);
            });
        if (capped)
            Log().Warning(
                "Scheduler: more calls came due in one frame than it runs; the rest wait for the "
                "next frame");
        auto later = [](const DelayedDestroy& a, const DelayedDestroy& b) { return a.due > b.due; };
        while (!delayedDestroys_.empty() && delayedDestroys_.front().due <= gameTime_ + 1e-9) {
            std::pop_heap(delayedDestroys_.begin(), delayedDestroys_.end(), later);
            std::uint64_t id = delayedDestroys_.back().id;
            delayedDestroys_.pop_back();
            if (auto it = live_.find(id); it != live_.end()) MarkDestroyed(*it->second);
        }
        RunSequences(false);
    }
    Sweep();
    if (facilities_.presenter) facilities_.presenter->Present(*this);
    if (!paused_) {
        RunSequences(true);
        Sweep();
    }
    ApplyPendingLoad();
    if (listsDirty_) CompactLists();
    inFrame_ = false;
    facilities_.prefs->Tick();
    // The changes stay pending and are tried again; the player only loses them if the game ends first.
    if (auto error = facilities_.prefs->TakeWriteError()) ReportWriteError(*error);
    ++frameCount_;
}

int Engine::AddFrameHook(std::function<void()> hook) {
    frameHooks_.emplace_back(nextHookToken_, std::move(hook));
    return nextHookToken_++;
}

void Engine::RemoveFrameHook(int token) {
    std::erase_if(frameHooks_, [token](const auto& h) { return h.first == token; });
}

void Engine::ReportWriteError(const std::string& error) {
    // A full disk fails every write-back, four a second: say it once, then once a minute with a count.
    constexpr double kRepeatEvery = 60;
    if (error == lastWriteError_ && realTime_ - lastWriteErrorAt_ < kRepeatEvery) {
        ++repeatedWriteErrors_;
        return;
    }
    std::string line = "Profile could not be written: " + error;
    if (repeatedWriteErrors_ > 0)
        line += " (the same failure " + std::to_string(repeatedWriteErrors_) + " more times before)";
    Log().Error(line);
    lastWriteError_ = error;
    lastWriteErrorAt_ = realTime_;
    repeatedWriteErrors_ = 0;
}

void Engine::SetTargetFrameRate(int fps) {
    targetFps_ = fps > 0 ? fps : 60;
}

void Engine::SetTimeScale(float scale) {
    if (!std::isfinite(scale)) throw std::invalid_argument("time scale must be a finite number");
    timeScale_ = scale < 0 ? 0 : scale;
}

void Engine::SetPaused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    for (Component* c : AllComponents()) {
        if (!c->created_) continue;
        Guard(c, "OnPause", [c, paused] { c->OnPause(paused); });
    }
    if (paused) {
        try {
            facilities_.prefs->Flush();
        } catch (const std::exception& e) {
            Log().Error(std::string("Preferences could not be written: ") + e.what());
        }
    }
}

void Engine::StartSequence(Component* owner, std::string name, Sequence sequence,
                           std::shared_ptr<void> keepAlive) {
    if (!sequence.Valid()) return;
    sequence.GetHandle().promise().engine = this;
    sequences_.push_back({owner, std::move(name), std::move(keepAlive), std::move(sequence)});
    // Runs at once up to its first wait; the entry may move while it runs, so find it by handle afterwards.
    Sequence::Handle h = sequences_.back().sequence.GetHandle();
    std::size_t index = sequences_.size() - 1;
    ResumeGuarded(sequences_[index], h);
}

bool Engine::Ready(const SequenceWait& w, bool endOfFrame) const {
    using K = SequenceWait::Kind;
    switch (w.kind) {
        case K::None:
            return !endOfFrame;
        case K::GameTime:
            return !endOfFrame && gameTime_ + 1e-9 >= w.until;
        case K::RealTime:
            return !endOfFrame && realTime_ + 1e-9 >= w.until;
        case K::NextFrame:
            return !endOfFrame && frameCount_ > w.frame;
        case K::EndOfFrame:
            return endOfFrame;
        case K::Condition:
            return !endOfFrame && w.condition && w.condition();
        case K::Child:
            return false;
    }
    return false;
}

void Engine::ResumeGuarded(SequenceEntry& entry, Sequence::Handle h) {
    Component* owner = entry.owner;
    std::string name = entry.name;
    Sequence::Handle root = entry.sequence.GetHandle();
    h.resume();
    // The entry may have moved (a sequence started another); look it up again by its root.
    if (root.done()) {
        if (root.promise().error) ReportFailure(owner, name, root.promise().error);
        for (auto& e : sequences_)
            if (e.sequence.GetHandle() == root) e.dead = true;
    }
}

bool Engine::Orphaned(const SequenceEntry& entry) const {
    if (entry.owner && entry.owner->destroyed_) return true;
    for (Sequence::Handle h = entry.sequence.GetHandle(); h; h = h.promise().child) {
        const auto& p = h.promise();
        // The id is checked first: a member whose object was freed cannot be asked anything.
        if (p.member && (!GameObject::IsLive(p.memberObject) || p.member->IsDestroyed())) return true;
        if (p.wait.kind != SequenceWait::Kind::Child) break;
    }
    return false;
}

void Engine::RunSequences(bool endOfFrame) {
    const std::size_t n = sequences_.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (sequences_[i].dead) continue;
        if (Orphaned(sequences_[i])) {
            sequences_[i].dead = true;
            continue;
        }
        Sequence::Handle h = sequences_[i].sequence.GetHandle();
        if (!h || h.done()) {
            sequences_[i].dead = true;
            continue;
        }
        // The innermost running child decides.
        while (h.promise().wait.kind == SequenceWait::Kind::Child && h.promise().child) h = h.promise().child;
        bool ready = false;
        try {
            ready = Ready(h.promise().wait, endOfFrame);
        } catch (...) {
            // A failing wait condition ends its sequence, as a failing step does.
            Guard(sequences_[i].owner, sequences_[i].name,
                  [e = std::current_exception()] { std::rethrow_exception(e); });
            sequences_[i].dead = true;
            continue;
        }
        if (!ready) continue;
        h.promise().wait = {};
        ResumeGuarded(sequences_[i], h);
    }
    std::erase_if(sequences_, [](const SequenceEntry& e) { return e.dead; });
}

void Engine::MarkDestroyed(GameObject& object) {
    if (object.destroyed_) return;
    object.destroyed_ = true;
    destroyQueue_.push_back(&object);
    for (auto& c : object.components_) c->destroyed_ = true;
    for (auto& ch : object.children_) MarkDestroyed(*ch);
}

void Engine::Sweep() {
    if (destroyQueue_.empty()) return;
    // Destruction callbacks first (they may destroy more), then free the objects.
    std::vector<GameObject*> done;
    while (!destroyQueue_.empty()) {
        std::vector<GameObject*> batch = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (GameObject* o : batch) {
            // By index: a destruction callback may add components to this very list.
            for (std::size_t i = 0; i < o->components_.size(); ++i) {
                Component* cp = o->components_[i].get();
                scheduler_.CancelAll(cp);
                if (cp->created_) {
                    Guard(cp, "OnDestroy", [cp] { cp->OnDestroy(); });
                }
            }
            done.push_back(o);
        }
    }
    // Sequences of the dying components, and those running a member of one, end before anything is freed.
    for (auto& s : sequences_)
        if (!s.dead && Orphaned(s)) s.dead = true;
    std::erase_if(sequences_, [](const SequenceEntry& e) { return e.dead; });
    CompactLists();
    // Free from the top: an object whose parent is also going goes with it. Pick the tops before freeing
    // any, since freeing a top frees the children that come after it in `done`.
    std::erase_if(done, [](GameObject* o) { return o->parent_ && o->parent_->destroyed_; });
    for (GameObject* o : done) o->Detach().reset();
}

void Engine::CompactLists() {
    auto gone = [](Component* c) { return c->destroyed_; };
    std::erase_if(frameList_, [](Component* c) { return c->destroyed_ || !c->wantsFrame_; });
    std::erase_if(fixedList_, [](Component* c) { return c->destroyed_ || !c->wantsFixed_; });
    std::erase_if(pendingCreate_, gone);
    std::erase_if(pendingStart_, gone);
    listsDirty_ = false;
}

}  // namespace gorlanth
