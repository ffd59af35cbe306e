// SPDX-License-Identifier: MIT
// Replays the seed corpus of the language table fuzz target, so its cases run where clang is not available.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "localization/LangTableDecoder.h"
#include "tests/localization/LangTableReference.h"

namespace gorlanth {
namespace {

TEST(LangTableCorpus, EverySeedDecodesOrFailsWithATableError) {
    int seeds = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(GORLANTH_ASSETS_DIR "/../fuzz/corpus/lang_table")) {
        if (!entry.is_regular_file()) continue;
        ++seeds;
        SCOPED_TRACE(entry.path().filename().string());
        // Binary mode, so that the decoder gets the seed's bytes unchanged, carriage returns
        // included.
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream buffer;
        buffer << in.rdbuf();
        const std::string text = buffer.str();

        LangTable table;
        try {
            DecodeLangTable(text, table);
        } catch (const LangTableError& e) {
            EXPECT_GE(e.Line(), 2) << e.what();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "unexpected error: " << e.what();
        }
        // Runs for seeds that failed to decode as well, since this step works on the text alone
        // and needs no valid rows.
        EXPECT_EQ(ProtectLangTableText(text), reference::ReferenceProtectLangTableText(text));
    }
    // Without this, an empty corpus folder would pass with nothing tested.
    EXPECT_GT(seeds, 0);
}

}  // namespace
}  // namespace gorlanth
