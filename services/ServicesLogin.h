// SPDX-License-Identifier: MIT
#pragma once

#include "platform/engine/Registered.h"

namespace gorlanth {

/// Initialises the services platform and signs the player in anonymously there from the moment it is
/// created, apart from the connectivity gate; registers itself only once that has finished.
class ServicesLogin : public Registered<ServicesLogin> {
  public:
    static constexpr const char* kClassName = "ServicesLogin";
    static void Describe(ClassBuilder<ServicesLogin>& c);

    void OnCreate() override;
    void OnDestroy() override;

    /// Subscribes the signed-in and sign-in-failed log lines, then signs in; raises on failure.
    Sequence SignInAnonymously();

    static inline Ref<ServicesLogin> Instance;

  private:
    Sequence Login();
};

}  // namespace gorlanth
