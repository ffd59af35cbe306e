// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Registered.h"

namespace gorlanth::testing {

/// A component that counts its callbacks and runs what the test hangs on them. With a `journal`, it
/// writes "tag.OnCreate", "tag.OnFirstRun" and "tag.OnDestroy" there; the journal is shared, since the
/// engine (and so the last OnDestroy) may outlive the test's own variables.
class Probe : public Copyable<Probe> {
  public:
    static constexpr const char* kClassName = "Probe";
    static void Describe(ClassBuilder<Probe>&) {}

    using Journal = std::vector<std::string>;

    explicit Probe(std::string tag = "probe", std::shared_ptr<Journal> journal = nullptr)
        : tag(std::move(tag)), journal(std::move(journal)) {}

    void OnCreate() override {
        ++creates;
        Note("OnCreate");
        if (onCreate) onCreate(*this);
    }
    void OnFirstRun() override {
        ++firstRuns;
        Note("OnFirstRun");
        if (onFirstRun) onFirstRun(*this);
    }
    void OnFrame(float dt) override {
        ++frames;
        frameTime += dt;
        if (onFrame) onFrame(*this, dt);
    }
    void OnFixedStep(float dt) override {
        ++fixedSteps;
        if (onFixedStep) onFixedStep(*this, dt);
    }
    void OnDestroy() override {
        Note("OnDestroy");
        if (onDestroy) onDestroy(*this);
    }

    std::string tag;
    std::shared_ptr<Journal> journal;
    std::function<void(Probe&)> onCreate, onFirstRun, onDestroy;
    std::function<void(Probe&, float)> onFrame, onFixedStep;
    int creates = 0, firstRuns = 0, frames = 0, fixedSteps = 0;
    /// Sum of the frame deltas seen, in game seconds.
    double frameTime = 0;

  private:
    void Note(const char* what) {
        if (journal) journal->push_back(tag + "." + what);
    }
};

}  // namespace gorlanth::testing
