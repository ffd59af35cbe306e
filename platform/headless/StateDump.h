// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <filesystem>

#include <nlohmann/json.hpp>

namespace gorlanth {

class Engine;
class ServicesControl;
class TextMeasurer;

/// The observable state of a run as one JSON object: "scene", "time" ("game" and "real" seconds,
/// "frames"), "prefs" (each key as {"type", "value"}), "components" (by class name, each registered field by
/// its name; an array when several live components share a class), "analytics" (events in order), "log"
/// (lines in order) and "sounds" (clips played, in order).
/// Events, lines and sounds are there only when the run keeps them in memory. With the services controls the
/// dump also holds "services": what the services server received ("forms", "cloud", "config",
/// "analytics").
/// "screen" lists every shown object with a picture, a text or a control, in drawing order: its "object"
/// path, canvas "layer", "rect" on the canvas ("x", "y" of the bottom-left corner, y up, "w", "h"), the
/// "controls" on it, whether it is a "modal" layer or a moving "decoration", and for a label with a text
/// measurer the "text" extent as drawn ("w", "h", "fits" its box, the best-fit "scale").
class StateDump {
  public:
    /// `firstLogLine`: lines of the process-wide debug log before this index belong to earlier runs.
    explicit StateDump(const Engine& engine, std::size_t firstLogLine = 0, ServicesControl* control = nullptr)
        : engine_(engine), firstLogLine_(firstLogLine), control_(control) {}

    /// Measures labels' text for "screen" (not owned; nullptr: no text extents).
    void SetTextMeasurer(TextMeasurer* measurer) { measurer_ = measurer; }

    nlohmann::ordered_json Collect() const;
    /// Writes Collect() pretty-printed to `file`; throws std::runtime_error when it cannot be written.
    void Write(const std::filesystem::path& file) const;

  private:
    const Engine& engine_;
    std::size_t firstLogLine_;
    ServicesControl* control_;
    TextMeasurer* measurer_ = nullptr;
};

}  // namespace gorlanth
