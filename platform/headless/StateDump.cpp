/*
 * Turns the live state of an engine into one ordered JSON object and saves it as text. Collect
 * fills the sections one by one, mostly through the file-local helpers, and Write serializes its
 * result. Keys keep the order of insertion, so the order of the statements in Collect is the order
 * in the output.
 */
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

namespace gorlanth {

namespace {

/// Clock values to the microsecond: sums of frame lengths carry float noise past that.
double Rounded(double seconds) {
    // 0.1 added three times gives 0.30000000000000004; scaled, it rounds to 300000 and comes out
    // as 0.3.
    return std::round(seconds * 1e6) / 1e6;
}

using Json = nlohmann::ordered_json;

Json Prefs(const Preferences& prefs) {
    Json out = Json::object();
    for (const auto& [key, value] : prefs.Snapshot()) {
        if (const auto* i = std::get_if<std::int32_t>(&value)) {
            out[key] = {{"type", "int"}, {"value", *i}};
        } else if (const auto* f = std::get_if<float>(&value)) {
            out[key] = {{"type", "float"}, {"value", FloatForJson(*f)}};
        } else {
            out[key] = {{"type", "string"}, {"value", std::get<std::string>(value)}};
        }
    }
    return out;
}

Json ComponentFields(const Component& c) {
    Json fields = Json::object();
    for (const FieldInfo& f : c.Class().Fields()) fields[f.name] = Json(f.dump(c));
    return fields;
}

Json Components(const Engine& engine) {
    // Grouped by class in the order the classes first appear in the tree.
    std::vector<std::string> order;
    // The map sorts by name, so `order` carries the sequence: components B, A, B give the keys B,
    // A, with B an array of two and A a plain object.
    std::map<std::string, std::vector<const Component*>> byClass;
    for (const Component* c : engine.AllComponents()) {
        if (c->Class().IsEngineClass()) continue;
        auto& list = byClass[c->Class().Name()];
        // Tested before the push, as an empty list marks the first sight of a class.
        if (list.empty()) order.push_back(c->Class().Name());
        list.push_back(c);
    }
    Json out = Json::object();
    for (const std::string& name : order) {
        const auto& list = byClass[name];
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
        for (const AnalyticsParam& p : e.params)
            std::visit([&](const auto& v) { params[p.name] = v; }, p.value);
        out.push_back({{"name", e.name}, {"params", std::move(params)}});
    }
    return out;
}

Json LogLines(std::size_t first) {
    Json out = Json::array();
    const auto& lines = DebugLog::Get().Lines();
    for (std::size_t i = first; i < lines.size(); ++i)
        out.push_back({{"level", std::string(LogLevelName(lines[i].level))}, {"text", lines[i].text}});
    return out;
}

}  // namespace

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
    // The cast gives null for another kind of audio, and "sounds" is then an empty array, not a
    // missing key.
    const auto* audio = dynamic_cast<const RecordingAudio*>(&engine_.Audio());
    out["sounds"] = audio ? Json(audio->Dump()) : Json::array();
    if (control_) {
        // The analytics upload is done in the frame loop: what has arrived so far is what is shown.
        nlohmann::json services = control_->Dump();
        // The services come in the json type that sorts its keys; going through text converts them
        // to the ordered one. A null result leaves the key out.
        if (!services.is_null()) out["services"] = Json::parse(services.dump());
    }
    return out;
}

void StateDump::Write(const std::filesystem::path& file) const {
    // Built before the file is opened, so an exception while collecting leaves an existing file
    // untouched. Bytes that are not valid UTF-8 become replacement characters here instead of
    // throwing.
    const std::string text = Collect().dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    std::ofstream outFile(file, std::ios::binary | std::ios::trunc);
    if (!outFile) throw std::runtime_error("cannot write the state to " + file.string());
    outFile << text << '\n';
    outFile.close();
    // Buffered output may fail only at the close, for instance on a full disk, so the stream is
    // checked again.
    if (!outFile) throw std::runtime_error("cannot write the state to " + file.string());
}

}  // namespace gorlanth
