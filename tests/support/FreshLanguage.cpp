// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "localization/LocalizationManager.h"

namespace gorlanth::testing {
namespace {

/// The language tables and the language shown are process-wide: every test starts from what a new
/// process has (no table read, English), so that one that switched to Russian changes nothing for the
/// next when the whole suite runs in one process.
class FreshLanguage : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { LocalizationManager::ResetForTests(); }
};

[[maybe_unused]] const bool kRegistered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshLanguage);
    return true;
}();

}  // namespace
}  // namespace gorlanth::testing
