// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/headless/ScenarioCommand.h"

namespace gorlanth {

class Component;
class Engine;
class HeadlessRunner;
class PointerInput;
class TextMeasurer;
class ServicesControl;
class ScenarioScript;

/// Plays a scenario on a running engine as a player would: waits run frames on the runner's clock, calls go
/// through the registered operations, presses and typing through the controls the fields refer to.
/// A name is resolved when its line runs: `Class` is the live component whose class has that name in the
/// current scene or among the kept objects (the first active one in tree order, else the first).
class ScenarioDriver {
  public:
    /// `firstLogLine` is passed to the state dumps (see StateDump). Nothing is owned.
    ScenarioDriver(Engine& engine, HeadlessRunner& runner, std::size_t firstLogLine = 0);
    ~ScenarioDriver();

    /// What the net and services commands control (not owned; nullptr: none).
    void SetServicesControl(ServicesControl* control) { control_ = control; }
    /// Runs every command in order. Throws ScenarioError for a line that names something that does not
    /// exist. Returns false when the run was stopped (a signal, the game quit) before the end.
    bool Run(const ScenarioScript& script);
    /// Runs one command; returns false when it was a wait cut short by a stop.
    bool Execute(const ScenarioCommand& command);
    /// What `screenshot FILE` does; throws std::runtime_error with a message when it cannot, and the run
    /// then ends with that error, the line named (a failure at run time, not a bad line). Without it the
    /// command is a bad line.
    /// It is given what the scenario's taps and keys go through (nullptr before the first), so the
    /// keyboard's focus shows.
    void SetScreenshot(std::function<void(const std::filesystem::path&, const PointerInput*)> take) {
        screenshot_ = std::move(take);
    }

    /// Where the dumps measure labels' text as drawn (returns nullptr when it cannot).
    void SetTextMeasurer(std::function<TextMeasurer*()> measurer) { measurer_ = std::move(measurer); }

  private:
    ServicesControl& Control(const ScenarioCommand& command) const;
    Component& FindComponent(const ScenarioCommand& command) const;
    void Call(const ScenarioCommand& command);
    /// The ads commands, on the simulated ad network.
    void Ads(const ScenarioCommand& command);
    /// The control of type T that the field `command.member` refers to: a T* field, or a GameObject* field
    /// whose object carries a T.
    template <class T>
    T& Control(const ScenarioCommand& command, std::string_view kind) const;

    Engine& engine_;
    HeadlessRunner& runner_;
    std::size_t firstLogLine_;
    ServicesControl* control_ = nullptr;
    std::function<void(const std::filesystem::path&, const PointerInput*)> screenshot_;
    /// What `tap` goes through, made at the first tap.
    std::unique_ptr<PointerInput> pointer_;
    std::function<TextMeasurer*()> measurer_;
};

}  // namespace gorlanth
