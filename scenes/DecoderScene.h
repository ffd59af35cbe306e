// SPDX-License-Identifier: MIT
#pragma once

namespace gorlanth {

class Engine;

/// The operator's decoder scene, outside the player's path.
inline constexpr const char* kDecoderScene = "Decoder";

/// Assembles the decoder scene: a field to paste enciphered reports into, the decoder's controls and the
/// decoded reports as plain text. The pass phrase is the "report_pass_phrase" of settings.json in the
/// engine's assets folder; when it is missing or not usable the scene does not open (PassPhraseError).
void BuildDecoderScene(Engine& engine);

}  // namespace gorlanth
