#include "views/RetryView.h"

#include "platform/engine/Engine.h"
#include "platform/ui/Image.h"
#include "views/ViewText.h"

namespace gorlanth {

void RetryView::OnCreate() {
    if (Button* b = Retry)
        b->AddListener([self = Ref<RetryView>(this)] {
            if (RetryView* v = self) v->Pressed();
        });
}

void RetryView::Pressed() {
    until_ = GetEngine().RealTime() + kCheckSeconds;
    if (Label* s = Status) {
        s->SetText(ViewText("Main.Checking"));
        s->Object().SetActive(true);
    }
    if (Retry)
        if (Image* i = Retry->Object().GetComponent<Image>()) i->color = 0xA0A0B0FFu;
}

void RetryView::OnFrame(float) {
    if (until_ < 0) return;
    const bool shown = Retry && Retry->Object().ActiveInHierarchy();
    if (shown && GetEngine().RealTime() < until_) return;
    until_ = -1;
    if (Label* s = Status) s->Object().SetActive(false);
    if (Retry)
        if (Image* i = Retry->Object().GetComponent<Image>()) i->color = 0xFFFFFFFFu;
}

}  // namespace gorlanth
