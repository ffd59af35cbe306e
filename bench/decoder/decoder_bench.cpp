// SPDX-License-Identifier: MIT
// The operator's decoder on a batch of many small bad blocks, the worst input a player can put in a
// report: the time must grow with the input, not with its square.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "cashout/decoder/DecoderTool.h"
#include "cashout/decoder/PayEnter.h"
#include "platform/log/DebugLog.h"

namespace {

/// Seconds to decode `blocks` blocks that are not Base64, each followed by the marker (10 bytes a block).
double DecodeBadBlocks(int blocks) {
    std::string input;
    for (int i = 0; i < blocks; ++i) input += "bad!!" + std::string(gorlanth::PayEnter::kBlockMarker);
    std::vector<double> runs;
    for (int run = 0; run < 3; ++run) {
        std::istringstream in(input);
        std::ostringstream out, err;
        gorlanth::DecoderTool tool(in, out, err, [](const char* name) -> const char* {
            return std::string(name) == gorlanth::DecoderTool::kPassPhraseVariable ? "Gorlanth-local-1"
                                                                                   : nullptr;
        });
        const auto t0 = std::chrono::steady_clock::now();
        (void)tool.Run({});
        runs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(runs.begin(), runs.end());
    return runs[1];
}

}  // namespace

int main() {
    gorlanth::DebugLog::Get().SetStderr(false);
    const double small = DecodeBadBlocks(16000);
    const double large = DecodeBadBlocks(64000);
    const double ratio = small > 0 ? large / small : 0;
    std::printf("\n%-44s %14s %14s %8s %s\n", "figure", "16,000 blocks", "64,000 blocks", "ratio", "target");
    std::printf("%-44s %11.3f s  %11.3f s  %8.2f %s\n", "decoder, bad blocks of a batch (median of 3)", small,
                large, ratio,
                large <= 1.0 && ratio <= 6 ? "<= 1 s, ratio <= 6 (linear): met"
                                           : "<= 1 s, ratio <= 6 (linear): MISSED");
    return 0;
}
