// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <string_view>

#include "cashout/decoder/PayEnter.h"
#include "platform/ui/InputField.h"

namespace gorlanth {

class Engine;

/// The decoder tool away from any screen: an engine on in-memory facilities with one object that carries an
/// input field and `PayEnter`, for the command-line decoder and the fuzz target. What they decode goes
/// through the component's own operations.
class DecoderSession {
  public:
    /// Throws PassPhraseError (naming `source`) for a pass phrase that is not usable.
    DecoderSession(std::string_view passPhrase, std::string_view source);
    DecoderSession(const DecoderSession&) = delete;
    DecoderSession& operator=(const DecoderSession&) = delete;
    ~DecoderSession();

    PayEnter& Decoder() { return *decoder_; }
    InputField& Input() { return *input_; }

  private:
    struct Facilities;
    std::unique_ptr<Facilities> facilities_;
    std::unique_ptr<Engine> engine_;
    PayEnter* decoder_ = nullptr;
    InputField* input_ = nullptr;
};

}  // namespace gorlanth
