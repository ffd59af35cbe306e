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

    Ref<gorlanth::PayEnter> PayEnter;
    Ref<Label> Output;

  private:
    std::vector<std::string> shown_;
    bool drawn_ = false;
};

}  // namespace gorlanth
