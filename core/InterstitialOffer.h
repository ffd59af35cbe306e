// SPDX-License-Identifier: MIT
#pragma once

namespace gorlanth {

/// What the game core asks of the advert side between monsters: an interstitial offer. The component
/// that makes it (ADShow) lives above the core and implements this; the core finds it in the scene by
/// this interface, so it needs no header of the advert side.
class InterstitialOffer {
  public:
    virtual void Show_Interstitial() = 0;

  protected:
    InterstitialOffer() = default;
    InterstitialOffer(const InterstitialOffer&) = default;
    InterstitialOffer& operator=(const InterstitialOffer&) = default;
    ~InterstitialOffer() = default;
};

}  // namespace gorlanth
