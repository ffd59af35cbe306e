// SPDX-License-Identifier: MIT
#pragma once

namespace gorlanth {

/// A component that writes texts of its own making into labels ("lvl - 7", "30/s", a pack's description).
/// LocalizationSystem asks each one to write them again when a language is applied, so a switch relabels
/// the whole screen at once instead of label by label as each one's own code next runs. `Relabel` only
/// writes labels: it changes no game state.
class Relabelled {
  public:
    virtual ~Relabelled() = default;
    virtual void Relabel() = 0;
};

}  // namespace gorlanth
