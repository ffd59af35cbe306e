// SPDX-License-Identifier: MIT
#include "views/RetryView.h"

#include "platform/engine/Engine.h"
#include "views/ViewText.h"

namespace gorlanth {

void RetryView::OnCreate() {
    if (Button* b = Retry)
        b->AddListener([self = Ref<RetryView>(this)] {
            if (RetryView* v = self) v->Pressed();
        });
}

void RetryView::Pressed() {
    checking_ = true;
    if (Label* s = Status) {
        s->SetText(ViewText("Main.Checking"));
        s->Object().SetActive(true);
    }
}

void RetryView::OnFrame(float) {
    // The check is over when the button is back (it failed) or the popup has gone (it answered).
    const bool buttonBack = !Retry || Retry->Object().ActiveSelf();
    if (checking_ && !buttonBack && Object().ActiveInHierarchy()) return;
    checking_ = false;
    if (Label* s = Status; s && s->Object().ActiveSelf()) s->Object().SetActive(false);
}

}  // namespace gorlanth
