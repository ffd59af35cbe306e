/*
 * Polls the decoder's Texts on each frame, keeps a copy of what the label last showed, and redraws
 * only when the two differ.
 */
#include "cashout/decoder/ReportList.h"

namespace gorlanth {

void ReportList::Describe(ClassBuilder<ReportList>& c) {
    c.Field("PayEnter", &ReportList::PayEnter).Field("Output", &ReportList::Output);
}

void ReportList::OnCreate() {
    if (Output) Output->richText = false;
}

void ReportList::OnFrame(float) {
    if (!PayEnter || !Output) return;
    // An empty list equals the initial shown_, so drawn_ is what gets the "No reports decoded
    // yet." text out the first time.
    if (drawn_ && PayEnter->Texts == shown_) return;
    shown_ = PayEnter->Texts;
    drawn_ = true;
    Output->richText = false;
    Output->SetText(Format(shown_));
}

std::string ReportList::Format(const std::vector<std::string>& reports) {
    if (reports.empty()) return "No reports decoded yet.";
    std::string out;
    for (std::size_t i = 0; i < reports.size(); ++i) {
        if (i > 0) out += "\n\n";
        out += "Report " + std::to_string(i + 1) + "\n";
        out += reports[i].empty() ? "(empty)" : reports[i];
    }
    return out;
}

}  // namespace gorlanth
