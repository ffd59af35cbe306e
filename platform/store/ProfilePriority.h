// SPDX-License-Identifier: MIT
#pragma once

#include "platform/store/Preferences.h"

namespace gorlanth {

class Analytics;
class DebugLog;

/// Gives the profile the first claim on the disk it shares with the debug log and the analytics queue.
/// Told how each write-back period of the store ended (Preferences::SetWriteBackListener): once the profile
/// is written, the waiting analytics events are; after a write-back that found no room, the log file and
/// the analytics file take no more space (one warning) until a write-back succeeds again.
class ProfilePriority {
  public:
    /// Neither is owned; both outlive this.
    ProfilePriority(DebugLog& log, Analytics& analytics) : log_(log), analytics_(analytics) {}

    void OnWriteBack(const WriteBackOutcome& outcome);
    /// True while the log and analytics files are held back for the profile.
    bool Holding() const { return holding_; }

  private:
    DebugLog& log_;
    Analytics& analytics_;
    bool holding_ = false;
};

}  // namespace gorlanth
