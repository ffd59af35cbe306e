// SPDX-License-Identifier: MIT
#include "platform/headless/StateDump.h"

#include "platform/online/ServicesControl.h"

#include <cmath>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/analytics/Analytics.h"
#include "platform/engine/ClassInfo.h"
#include "platform/engine/Engine.h"
#include "platform/engine/FieldJson.h"
#include "platform/headless/RecordingAudio.h"
#include "platform/log/DebugLog.h"
#include "platform/store/Preferences.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Label.h"
#include "platform/ui/RichText.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UiTree.h"

namespace gorlanth {

namespace {

/// Clock values to the microsecond: sums of frame lengths carry float noise past that.
double Rounded(double seconds) {
    // Scales to whole microseconds, rounds, and scales back: 0.1000000015 becomes 100000.0015,
    // then 100000, then 0.1.
    return std::round(seconds * 1e6) / 1e6;
}

using Json = nlohmann::ordered_json;

// The type tag keeps an int 1 and a float 1 apart, which their JSON numbers alone might not.
Json Prefs(const Preferences& prefs) {
    Json out = Json::object();
    for (const auto& [key, value] : prefs.Snapshot()) {
        if (const auto* i = std::get_if<std::int32_t>(&value)) {
            out[key] = {{"type", "int"}, {"value", *i}};
        } else if (const auto* f = std::get_if<float>(&value)) {
            out[key] = {{"type", "float"}, {"value", FloatForJson(*f)}};
        } else {
            // Reached for whatever is neither int nor float; std::get throws if the variant ever
            // holds something other than a string here, so a new value type needs its own branch.
            out[key] = {{"type", "string"}, {"value", std::get<std::string>(value)}};
        }
    }
    return out;
}

// Each field's own dump function reads its value from `c`. Keys keep the order in which Fields()
// lists them; a repeated name overwrites the earlier value.
Json ComponentFields(const Component& c) {
    Json fields = Json::object();
    for (const FieldInfo& f : c.Class().Fields()) fields[f.name] = Json(f.dump(c));
    return fields;
}

Json Components(const Engine& engine) {
    // Grouped by class in the order the classes first appear in the tree.
    std::vector<std::string> order;
    // The map sorts by class name, so `order` separately remembers which class was met first.
    std::map<std::string, std::vector<const Component*>> byClass;
    for (const Component* c : engine.AllComponents()) {
        if (c->Class().IsEngineClass()) continue;
        auto& list = byClass[c->Class().Name()];
        // An empty list means the class is new, so this test must come before the push_back.
        // Components A, B, A give the order A, B, with two entries under A.
        if (list.empty()) order.push_back(c->Class().Name());
        list.push_back(c);
    }
    Json out = Json::object();
    for (const std::string& name : order) {
        const auto& list = byClass[name];
        // The shape depends on the count: a lone component is written as a plain object, two or
        // more as an array in tree order. A reader of the dump has to accept both.
        if (list.size() == 1) {
            out[name] = ComponentFields(*list.front());
        } else {
            Json arr = Json::array();
            for (const Component* c : list) arr.push_back(ComponentFields(*c));
            out[name] = std::move(arr);
        }
    }
    return out;
}

Json Events(const Analytics& analytics) {
    Json out = Json::array();
    for (const AnalyticsEvent& e : analytics.Events()) {
        Json params = Json::object();
        // Parameters become keys of one object, so of two with the same name the later value
        // stays.
        for (const AnalyticsParam& p : e.params)
            std::visit([&](const auto& v) { params[p.name] = v; }, p.value);
        out.push_back({{"name", e.name}, {"params", std::move(params)}});
    }
    return out;
}

// With `first` at 3 and five lines kept, the last two come out; with `first` at or past the end
// the array is empty. The index counts from the start of the kept lines, so it loses its meaning
// once DebugLog::Reset clears them.
Json LogLines(std::size_t first) {
    Json out = Json::array();
    const auto& lines = DebugLog::Get().Lines();
    for (std::size_t i = first; i < lines.size(); ++i)
        out.push_back({{"level", std::string(LogLevelName(lines[i].level))}, {"text", lines[i].text}});
    return out;
}

// Climbs from the object to its root, then joins the names in reverse: a Button in a Panel in a
// Canvas gives "Canvas/Panel/Button".
std::string PathOf(const GameObject& o) {
    std::vector<const GameObject*> chain;
    for (const GameObject* p = &o; p; p = p->Parent()) chain.push_back(p);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        // The second test matters for a root with an empty name: the path is still empty at its
        // child, yet the slash is added, giving "/Menu".
        if (!path.empty() || it != chain.rbegin()) path += '/';
        path += (*it)->Name();
    }
    return path;
}

/// To a hundredth of a unit: enough for a layout, and stable across float noise.
double Units(float v) {
    // 12.3456 becomes 1234.56, then 1235, then 12.35.
    return std::round(static_cast<double>(v) * 100) / 100;
}

Json Screen(const Engine& engine, TextMeasurer* measurer) {
    std::vector<UiNode> nodes;
    CollectUiNodes(engine, engine.GameTime(), nodes);
    Json out = Json::array();
    for (const UiNode& n : nodes) {
        Json controls = Json::array();
        if (n.image) controls.push_back("image");
        if (n.label) controls.push_back("label");
        if (n.button) controls.push_back("button");
        if (n.slider) controls.push_back("slider");
        if (n.input) controls.push_back("input");
        if (n.dropdown) controls.push_back("dropdown");
        // Plain grouping nodes are left out, but a modal one is listed even with an empty
        // "controls" array. The check has to precede the entry, which moves `controls` away.
        if (controls.empty() && !n.modal) continue;
        const UiNode::Box box = n.Bounds();
        Json entry = {
            {"object", PathOf(*n.object)},
            {"layer", n.layer},
            {"rect", {{"x", Units(box.x)}, {"y", Units(box.y)}, {"w", Units(box.w)}, {"h", Units(box.h)}}},
            {"controls", std::move(controls)},
            {"modal", n.modal != nullptr},
            {"decoration", n.decoration}};
        // Without a measurer, or for an empty text, the entry has no "text" key at all.
        if (n.label && measurer && !n.label->text.empty()) {
            const Label& l = *n.label;
            // The node's own size, before its world transform: the text is laid out in these local
            // units and scaled afterwards.
            const float w = n.right - n.left, h = n.top - n.bottom;
            const TextLayout layout = LayOutText(ParseRichText(l.text, l.fontSize, l.richText), w, h,
                                                 l.alignment, l.bold, l.bestFit, *measurer);
            // In canvas units, as the label's box is.
            const float sx = std::hypot(n.world.a, n.world.b), sy = std::hypot(n.world.c, n.world.d);
            // Each scale is the length of a transformed axis, so rotation drops out: a = 0, b = 2
            // gives sx = 2, and a layout 50 wide is reported as 100. The extent therefore runs
            // along the label's own axes.
            entry["text"] = {{"w", Units(layout.width * sx)},
                             {"h", Units(layout.height * sy)},
                             {"fits", layout.fits},
                             {"scale", Units(layout.scale)}};
        }
        out.push_back(std::move(entry));
    }
    return out;
}

}  // namespace

// The ordered JSON type writes keys in the order they are assigned here, so moving a line moves
// its section in the dump.
nlohmann::ordered_json StateDump::Collect() const {
    Json out = Json::object();
    out["scene"] = engine_.SceneName();
    out["time"] = {{"game", Rounded(engine_.GameTime())},
                   {"real", Rounded(engine_.RealTime())},
                   {"frames", engine_.FrameCount()}};
    out["prefs"] = Prefs(engine_.Prefs());
    out["components"] = Components(engine_);
    out["analytics"] = Events(engine_.GetAnalytics());
    out["log"] = LogLines(firstLogLine_);
    // The cast gives null for any other audio backend; "sounds" is then an empty array, so the key
    // is present either way.
    const auto* audio = dynamic_cast<const RecordingAudio*>(&engine_.Audio());
    out["sounds"] = audio ? Json(audio->Dump()) : Json::array();
    if (control_) {
        // The analytics upload is done in the frame loop: what has arrived so far is what is shown.
        nlohmann::json services = control_->Dump();
        // Dump() returns the JSON type that sorts its keys; going through text rebuilds it as the
        // ordered type used here. A null result leaves "services" out.
        if (!services.is_null()) out["services"] = Json::parse(services.dump());
    }
    out["screen"] = Screen(engine_, measurer_);
    return out;
}

// The text is complete before the file is opened, so an exception while collecting does not
// truncate an existing dump.
void StateDump::Write(const std::filesystem::path& file) const {
    // Bytes that are not valid UTF-8 are replaced instead of making dump() throw; other non-ASCII
    // characters are written unescaped.
    const std::string text = Collect().dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    std::ofstream outFile(file, std::ios::binary | std::ios::trunc);
    if (!outFile) throw std::runtime_error("cannot write the state to " + file.string());
    outFile << text << '\n';
    // Buffered output may reach the disk only on closing, so a full disk can first show up in the
    // check after this.
    outFile.close();
    if (!outFile) throw std::runtime_error("cannot write the state to " + file.string());
}

}  // namespace gorlanth
