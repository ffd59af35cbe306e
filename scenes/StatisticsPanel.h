// SPDX-License-Identifier: MIT
#pragma once

namespace gorlanth {

class Button;
class Engine;
class Label;

/// Builds the statistics screen on a canvas of its own over the game (under the notification panel) and
/// binds `opener` to open it; returns the caption of its close button (the language menu's position 9).
Label& BuildStatisticsPanel(Engine& engine, Button& opener, int rosterSize);

}  // namespace gorlanth
