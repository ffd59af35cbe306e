// SPDX-License-Identifier: MIT
#include "cashout/decoder/ReportList.h"

#include "cashout/ReportFigures.h"

namespace gorlanth {

void ReportList::Describe(ClassBuilder<ReportList>& c) {
    c.Field("PayEnter", &ReportList::PayEnter)
        .Field("Output", &ReportList::Output)
        .Field("Problem", &ReportList::Problem);
}

void ReportList::OnCreate() {
    if (Output) Output->richText = false;
    if (Problem) Problem->richText = false;
}

void ReportList::OnFrame(float) {
    if (!PayEnter || !Output) return;
    if (drawn_ && PayEnter->Texts == shown_ && PayEnter->Problem == problem_) return;
    shown_ = PayEnter->Texts;
    problem_ = PayEnter->Problem;
    drawn_ = true;
    Output->richText = false;
    Output->SetText(Format(shown_));
    if (Problem) {
        Problem->richText = false;
        Problem->SetText(ProblemLine(problem_, shown_));
    }
}

std::string ReportList::ProblemLine(const std::string& problem, const std::vector<std::string>& reports) {
    if (!problem.empty()) return problem;
    for (std::size_t i = 0; i < reports.size(); ++i) {
        if (reports[i].empty()) continue;
        std::string why;
        if (!ReadReportFigures(reports[i], &why))
            return "Report " + std::to_string(i + 1) + " does not read as a player report (" + why +
                   "): was it enciphered under another pass phrase?";
    }
    return "";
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
