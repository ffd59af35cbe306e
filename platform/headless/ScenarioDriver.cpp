// SPDX-License-Identifier: MIT
#include "platform/headless/ScenarioDriver.h"

#include <exception>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <typeindex>

#include "platform/ads/SimulatedAdNetwork.h"
#include "platform/engine/ClassInfo.h"
#include "platform/engine/Engine.h"
#include "platform/headless/HeadlessRunner.h"
#include "platform/headless/ScenarioError.h"
#include "platform/headless/ScenarioScript.h"
#include "platform/headless/StateDump.h"
#include "platform/online/ServicesControl.h"
#include "platform/store/Preferences.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "platform/ui/PointerInput.h"
#include "platform/ui/Slider.h"
#include "platform/util/BoundedJson.h"

namespace gorlanth {

namespace {

using Kind = ScenarioCommand::Kind;

// Plays parsed scenario commands one after another against the engine. Run hands them to Execute,
// which switches on the kind; commands aimed at a class go through FindComponent, and those aimed
// at a control go on through a field of that component. A line that names something absent ends in
// a ScenarioError, while a stop request ends the run with false. Taps and keys share one
// PointerInput, made at first use, which the screenshot callback is also given.
[[noreturn]] void Fail(const ScenarioCommand& command, const std::string& reason) {
    throw ScenarioError(command.line, command.source, reason);
}

// A player cannot reach a control that is greyed out or not on screen.
template <class T>
bool Reachable(const T& control) {
    // IsDestroyed is tested before Object(), so a destroyed control is not asked for its object.
    return control.interactable && !control.IsDestroyed() && control.Object().ActiveInHierarchy();
}

std::string WithArticle(std::string_view noun) {
    // The empty test must come first, as front() needs a character. Only the first letter decides:
    // "input field" gets "an", "drop-down" gets "a".
    const bool vowel =
        !noun.empty() && std::string_view("aeiou").find(noun.front()) != std::string_view::npos;
    return (vowel ? "an " : "a ") + std::string(noun);
}

}  // namespace

ScenarioDriver::ScenarioDriver(Engine& engine, HeadlessRunner& runner, std::size_t firstLogLine)
    : engine_(engine), runner_(runner), firstLogLine_(firstLogLine) {}

// Defined here because the header only forward-declares PointerInput, and destroying the
// unique_ptr needs the complete type.
ScenarioDriver::~ScenarioDriver() = default;

bool ScenarioDriver::Run(const ScenarioScript& script) {
    for (const ScenarioCommand& command : script.Commands()) {
        // Asked before each command, since only a wait reports a stop through its own result. A
        // stop that comes during the last command, if that is not a wait, still lets Run return
        // true.
        if (runner_.StopRequested()) return false;
        if (!Execute(command)) return false;
    }
    return true;
}

bool ScenarioDriver::Execute(const ScenarioCommand& command) {
    switch (command.kind) {
        case Kind::Wait:
            return runner_.RunFor(command.number);
        case Kind::Call:
            Call(command);
            break;
        case Kind::Press:
            Control<Button>(command, "button").Press();
            break;
        case Kind::Type: {
            InputField& field = Control<InputField>(command, "input field");
            // An unreachable field is left as it is and the line counts as done, as it would for a
            // player typing in vain. Only a field or control that cannot be found is an error.
            if (Reachable(field)) field.SetText(command.text);
            break;
        }
        case Kind::Slide: {
            Slider& slider = Control<Slider>(command, "slider");
            if (Reachable(slider)) slider.SetValue(static_cast<float>(command.number));
            break;
        }
        case Kind::Choose: {
            Dropdown& dropdown = Control<Dropdown>(command, "drop-down");
            const int index = static_cast<int>(command.number);
            // The index is checked before Reachable, so a bad one is an error even on a greyed out
            // drop-down. With 3 options, 2 passes and 3 fails; the parser has already refused
            // negative ones.
            if (index >= static_cast<int>(dropdown.options.size()))
                Fail(command, "the drop-down has " + std::to_string(dropdown.options.size()) + " options");
            if (Reachable(dropdown)) dropdown.Choose(index);
            break;
        }
        case Kind::PrefSet: {
            Preferences& prefs = engine_.Prefs();
            // The type held in the value picks the setter, so the type word of the script line
            // decides how the preference is stored. The last branch takes the strings.
            std::visit(
                [&](const auto& v) {
                    using V = std::decay_t<decltype(v)>;
                    if constexpr (std::is_same_v<V, std::int32_t>)
                        prefs.SetInt(command.text, v);
                    else if constexpr (std::is_same_v<V, float>)
                        prefs.SetFloat(command.text, v);
                    else
                        prefs.SetString(command.text, v);
                },
                command.value);
            break;
        }
        case Kind::PrefDelete:
            engine_.Prefs().DeleteKey(command.text);
            break;
        case Kind::Scene:
            if (!engine_.HasScene(command.text)) Fail(command, "no scene named \"" + command.text + "\"");
            engine_.LoadScene(command.text);
            // Applied here instead of being left to a later frame, so the next command looks up
            // its names after the load.
            engine_.ApplyPendingLoad();
            break;
        case Kind::Ads:
            Ads(command);
            break;
        case Kind::Dump:
            try {
                StateDump dump(engine_, firstLogLine_, control_);
                // The measurer is asked anew for each dump, and without one the dump keeps its own
                // default.
                if (measurer_) dump.SetTextMeasurer(measurer_());
                dump.Write(command.text);
            } catch (const std::runtime_error& e) {
                Fail(command, e.what());
            }
            break;
        case Kind::Net:
            Control(command).SetNetworkOff(command.number != 0);
            break;
        case Kind::ServicesFault:
        case Kind::ServicesGeo:
        case Kind::ServicesTime:
        case Kind::ServicesConfig:
            // The handler below takes std::invalid_argument only. ScenarioError derives from
            // std::runtime_error, so the Fail calls inside this block pass through it unchanged.
            try {
                ServicesControl& control = Control(command);
                if (command.kind == Kind::ServicesFault) {
                    control.SetFault(command.className, command.member, command.text);
                } else if (command.kind == Kind::ServicesGeo) {
                    control.SetGeo(command.text, command.member);
                } else if (command.kind == Kind::ServicesTime) {
                    // An empty optional stands for `real`, so both forms of the command go through
                    // this one call.
                    control.SetTime(command.unixTime);
                } else {
                    std::ifstream in(command.text, std::ios::binary);
                    if (!in) Fail(command, "cannot read the configuration file " + command.text);
                    std::ostringstream text;
                    text << in.rdbuf();
                    // Whatever else is wrong with it the server says; a file nested too deep must not reach
                    // it, as copying it out would overflow the stack.
                    const std::string content = text.str();
                    // Two checks tell a file that is too deep from one that is malformed: accept
                    // only tests the syntax, without building a value, and is true for well-formed
                    // text of greater depth. Malformed text therefore fails the second test and
                    // goes on to SetConfig.
                    if (ParseBoundedJson(content, false).is_discarded() && nlohmann::json::accept(content))
                        Fail(command, "the configuration file " + command.text + " nests deeper than " +
                                          std::to_string(kMaxJsonDepth) + " levels");
                    control.SetConfig(content);
                }
            } catch (const std::invalid_argument& e) {
                Fail(command, e.what());
            }
            break;
        case Kind::Tap: {
            // The window's path: the same hit test, a press and a release at one point.
            if (!pointer_) pointer_ = std::make_unique<PointerInput>(engine_);
            const Vec2 at{static_cast<float>(command.x), static_cast<float>(command.y)};
            // Both calls use pointer 0, so the release pairs with the press, and no frame runs
            // between them.
            pointer_->PointerDown(0, at);
            pointer_->PointerUp(0, at);
            break;
        }
        case Kind::Key:
            // The window's path: the same handler its keyboard goes through.
            if (!pointer_) pointer_ = std::make_unique<PointerInput>(engine_);
            // The parser has already refused unknown names; the test keeps an empty optional from
            // being dereferenced if a command was built in another way.
            if (const std::optional<Key> key = KeyNamed(command.text)) pointer_->KeyPress(*key);
            break;
        case Kind::Screenshot:
            // Calling an empty std::function would throw std::bad_function_call, which the handler
            // below does not take.
            if (!screenshot_) Fail(command, "this program was built without the drawing back end");
            try {
                screenshot_(command.text, pointer_.get());
            } catch (const std::runtime_error& e) {
                // The line is sound and the run failed at it, as it fails when the profile cannot be written.
                throw std::runtime_error("line " + std::to_string(command.line) + ": " + e.what());
            }
            break;
    }
    // Only a wait can give false; the other kinds either finish here or throw.
    return true;
}

ServicesControl& ScenarioDriver::Control(const ScenarioCommand& command) const {
    // Every net and services command comes through this test, so control_ may stay null for runs
    // that use none of them.
    if (!control_) Fail(command, "this run has no online services");
    return *control_;
}

Component& ScenarioDriver::FindComponent(const ScenarioCommand& command) const {
    // Holds the first inactive match while the search goes on for an active one. With an inactive
    // and then an active component of the class, the second is returned; with two inactive ones,
    // the first.
    Component* first = nullptr;
    for (Component* c : engine_.AllComponents()) {
        if (c->Class().Name() != command.className) continue;
        if (c->Object().ActiveInHierarchy()) return *c;
        if (!first) first = c;
    }
    if (first) return *first;
    // Reached when nothing matched. The registry tells a class name that does not exist from a
    // known class that has no component at the moment, so the message fits the mistake.
    if (!ClassRegistry::Get().Find(command.className))
        Fail(command, "no component class named \"" + command.className + "\"");
    Fail(command, "no live " + command.className + " in scene \"" + engine_.SceneName() + "\"");
}

void ScenarioDriver::Call(const ScenarioCommand& command) {
    Component& target = FindComponent(command);
    const ClassInfo& info = target.Class();
    // The lookup uses the name and the number of arguments together, so a known name with the
    // wrong count also gives null; HasOperation then chooses between the two messages.
    const OperationInfo* op = info.FindOperation(command.member, command.args.size());
    if (!op) {
        if (info.HasOperation(command.member))
            Fail(command, command.className + "." + command.member + " takes no " +
                              std::to_string(command.args.size()) + " arguments");
        Fail(command, command.className + " has no operation \"" + command.member + "\"");
    }
    // The operation's own failures are the game's: logged like any other, and the run goes on. Arguments
    // that do not convert are the script's.
    std::exception_ptr badArguments;
    // An ArgumentError is caught inside the guarded function and carried out as an exception_ptr.
    // If it left the lambda, Guard would treat it as a failure of the game and the bad line would
    // go unreported.
    engine_.Guard(&target, command.member, [&] {
        try {
            op->invoke(target, command.args);
        } catch (const ArgumentError&) {
            badArguments = std::current_exception();
        }
    });
    if (badArguments) {
        try {
            std::rethrow_exception(badArguments);
        } catch (const ArgumentError& e) {
            Fail(command, e.what());
        }
    }
}

void ScenarioDriver::Ads(const ScenarioCommand& command) {
    // The cast gives null both when there is no ad network and when it is of another type, so one
    // test covers both.
    auto* network = dynamic_cast<SimulatedAdNetwork*>(engine_.Ads());
    if (!network) Fail(command, "the game runs without the simulated ad network");
    const std::string& action = command.member;
    if (action == "available") {
        network->ForceAvailability(command.args[0] == "yes");
    } else if (action == "finish") {
        if (!network->FinishVideo()) Fail(command, "no video is showing");
    } else if (action == "close") {
        if (!network->CloseVideo()) Fail(command, "no video is showing");
    } else if (action == "impression") {
        ImpressionData data;
        data.revenue = command.revenue;
        data.lifetimeRevenue = command.lifetimeRevenue;
        // The arguments still include the two revenue words, so the optional names sit at 2, 3 and
        // 4 and a full line has 5. With only 2 arguments the names keep their defaults.
        if (command.args.size() == 5) {
            data.adNetwork = command.args[2];
            data.adUnit = command.args[3];
            data.instanceName = command.args[4];
        }
        network->DeliverImpression(std::move(data));
    } else if (action == "banner fail") {
        network->DeliverBannerFailure(command.text);
    } else if (action == "banner load") {
        network->DeliverBannerLoad();
    }
    // What the network says arrives at once, between frames, as the frame hook would hand it over.
    network->Dispatch();
}

template <class T>
T& ScenarioDriver::Control(const ScenarioCommand& command, std::string_view kind) const {
    Component& owner = FindComponent(command);
    const FieldInfo* field = owner.Class().FindField(command.member);
    if (!field) Fail(command, command.className + " has no field \"" + command.member + "\"");
    const std::string what = command.className + "." + command.member;
    // A field without an object accessor cannot lead to a control at all, so this is tested before
    // the accessor is called.
    if (!field->object) Fail(command, what + " is not " + WithArticle(kind));
    // A field that is the control, or names the object it sits on (a sign, a picture, the tap area's
    // animation). A reference whose object is gone reads as empty.
    GameObject* object = field->object(owner);
    if (!object) Fail(command, what + " refers to nothing (empty, or its object is gone)");
    T* control = nullptr;
    // The component the field itself names is tried first, so it wins if its object carries
    // several of type T. If it is of another type, the cast gives null and the object is searched
    // instead.
    if (field->component) control = dynamic_cast<T*>(field->component(owner));
    if (!control) control = object->GetComponent<T>();
    if (!control) Fail(command, what + " refers to an object without " + WithArticle(kind));
    return *control;
}

}  // namespace gorlanth
