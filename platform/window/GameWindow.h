// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/window/WindowOptions.h"

namespace gorlanth {

class AudioOutput;
class Engine;
class PointerInput;
class TextMeasurer;

/// The game's window as the app sees it: made before the engine (it brings the sound output), attached to
/// the engine (it draws each frame and feeds the player's input), and asked once per frame for what the
/// player did. Knows no window system and no game; the SDL back end implements it.
class GameWindow {
  public:
    virtual ~GameWindow() = default;
    /// The sound output to run the engine with, or nullptr to keep the silent one.
    virtual AudioOutput* Audio() = 0;
    /// Starts drawing the engine's frames and handing it input. The engine outlives nothing here: the
    /// window is not used after the engine is gone.
    virtual void Attach(Engine& engine) = 0;
    /// Handles what the player did since the last frame; false once the player closed the window.
    virtual bool PumpEvents() = 0;
};

/// Opens the window; nullptr with `error` set when there is no display to open it on.
using WindowOpener =
    std::function<std::unique_ptr<GameWindow>(const WindowOptions& options, std::string& error)>;

/// Draws the screen as it is now into a PNG file, without a display. Throws std::runtime_error with a
/// message for the player when the file cannot be written.
class ScreenCapture {
  public:
    virtual ~ScreenCapture() = default;
    /// `input`, when given, is what the pointer and keys go through: what it holds down or focuses shows.
    virtual void Save(const std::filesystem::path& file, const PointerInput* input = nullptr) = 0;
    /// The font the screen is drawn with, for measuring text as it is drawn (nullptr: none). Owned by
    /// the capture.
    virtual TextMeasurer* Measurer() { return nullptr; }
};

/// Makes the capture for an engine (once, at the first screenshot). Throws std::runtime_error when the
/// drawing back end cannot start (no font).
using CaptureMaker =
    std::function<std::unique_ptr<ScreenCapture>(Engine& engine, const WindowOptions& options)>;

}  // namespace gorlanth
