// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Registered.h"
#include "platform/ui/InputField.h"

namespace gorlanth {

/// The operator's decoder tool: turns the enciphered reports of payout requests, pasted into `EnterText`,
/// back into player reports, oldest first in `Texts`.
class PayEnter : public Registered<PayEnter> {
  public:
    static constexpr const char* kClassName = "PayEnter";
    static void Describe(ClassBuilder<PayEnter>& c);

    /// Written directly after each enciphered report of a batch.
    static constexpr std::string_view kBlockMarker = "nxFX1";
    /// A marker ends a block only after at least this many characters.
    static constexpr std::size_t kShortestBlock = 6;
    /// Marked reports decoded by one LoadText.
    static constexpr int kBatchLimit = 20;

    /// Length of the first marked block of `text` (the marker follows it), or nullopt when no marker ends
    /// one.
    static std::optional<std::size_t> FindBlockEnd(std::string_view text);

    /// RC4 of `data` under `pwd`, as a new array; neither argument is changed. Throws std::invalid_argument
    /// for an empty `pwd`.
    static std::vector<std::uint8_t> Encrypt(const std::vector<std::uint8_t>& pwd,
                                             const std::vector<std::uint8_t>& data);
    /// The same operation under its other name: RC4 is its own inverse.
    static std::vector<std::uint8_t> Decrypt(const std::vector<std::uint8_t>& pwd,
                                             const std::vector<std::uint8_t>& data);

    /// Sets the pass phrase whose ASCII bytes are the key; the scene does it before the component comes to
    /// life. Throws PassPhraseError (naming `source`) for one that is not 16 printable ASCII characters.
    void SetPassPhrase(std::string_view phrase, std::string_view source);

    /// Decodes up to 20 marked reports from the front of the input, then the rest as one report. When the
    /// rest still holds a marked report, it stays in the input for the next press instead.
    void LoadText();
    /// Decodes the whole input as one report and empties the input.
    void Btn_Decrpt();
    /// Forgets the decoded reports.
    void clear();
    /// Self-test of the cipher: a test word enciphered and deciphered, both written to the debug log.
    void Tests();

    Ref<InputField> EnterText;
    std::vector<std::string> Texts;
    /// Why the last press could not read what was pasted, in a sentence for the operator; "" once a press
    /// reads it (or `clear`).
    std::string Problem;
    std::vector<std::uint8_t> encodedWinSD;
    std::string encodedWin;
    std::string FindText;

  private:
    /// The key and the input field are there; logs why not otherwise, and says it in `Problem`.
    bool Ready();
    /// Decodes one block into encodedWinSD and encodedWin and adds the report to Texts. On text that is not
    /// Base64 it logs why, naming the block (`which`), and changes nothing.
    bool DecodeBlock(std::string_view block, const std::string& which);

    // Never registered: the key stays out of dumps and logs.
    std::vector<std::uint8_t> key;
};

}  // namespace gorlanth
