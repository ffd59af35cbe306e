// SPDX-License-Identifier: MIT
#include "platform/store/ProfilePriority.h"

#include "platform/analytics/Analytics.h"
#include "platform/log/DebugLog.h"

namespace gorlanth {

void ProfilePriority::OnWriteBack(const WriteBackOutcome& outcome) {
    if (outcome.noSpace) {
        if (holding_) return;
        holding_ = true;
        // Held first: the warning itself must not take the room the profile needs.
        log_.HoldFile(true);
        analytics_.HoldFile(true);
        log_.Warning(
            "No room to write the profile: the debug log and analytics files wait in memory until the "
            "profile "
            "is written again");
        return;
    }
    // A write-back that failed for another reason frees nothing.
    if (holding_ && !outcome.written) return;
    if (holding_) {
        holding_ = false;
        log_.HoldFile(false);
        analytics_.HoldFile(false);
        log_.Info("The profile is written again; so are the debug log and analytics files");
    }
    analytics_.Flush();
}

}  // namespace gorlanth
