// SPDX-License-Identifier: MIT
#pragma once

namespace gorlanth {

class Engine;

/// Assembles the start scene "Start": the connectivity gate with its fade into "Main", the loading and
/// no-internet popups and the retry control, and the service components, each on a root object of its
/// own so that each can be kept across scene loads.
void BuildStartScene(Engine& engine);

}  // namespace gorlanth
