// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "cashout/decoder/PayEnter.h"
#include "platform/engine/Registered.h"
#include "platform/ui/Label.h"

namespace gorlanth {

/// Shows the decoder tool's reports on a label, numbered, as plain text: reports come from a public form,
/// and a forged one must not hide lines behind rich-text tags.
class ReportList : public Registered<ReportList> {
  public:
    static constexpr const char* kClassName = "ReportList";
    static void Describe(ClassBuilder<ReportList>& c);

    void OnCreate() override;
    /// Rewrites the label when the decoded reports have changed.
    void OnFrame(float dt) override;

    /// The label text for `reports`.
    static std::string Format(const std::vector<std::string>& reports);
    /// The one line that says what could not be read: the decoder's own problem (`PayEnter::Problem`),
    /// else the first report that came out as no player report; "" when everything reads.
    static std::string ProblemLine(const std::string& problem, const std::vector<std::string>& reports);

    Ref<gorlanth::PayEnter> PayEnter;
    Ref<Label> Output;
    /// Where `ProblemLine` is shown (plain text, like the reports).
    Ref<Label> Problem;

  private:
    std::vector<std::string> shown_;
    std::string problem_;
    bool drawn_ = false;
};

}  // namespace gorlanth
