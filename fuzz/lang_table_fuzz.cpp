// SPDX-License-Identifier: MIT
// Decodes arbitrary bytes as a language table file, and checks the quick quoted-span pass against the literal
// one on inputs small enough for the latter.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "localization/LangTableDecoder.h"
#include "tests/localization/LangTableReference.h"

namespace {

// The literal pass is quadratic; beyond this it would dominate the run.
constexpr std::size_t kReferenceLimit = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    gorlanth::LangTable table;
    try {
        gorlanth::DecodeLangTable(text, table);
    } catch (const gorlanth::LangTableError& error) {
        if (error.Line() < 2) std::abort();  // the header line cannot be at fault
    }

    if (size <= kReferenceLimit &&
        gorlanth::ProtectLangTableText(text) != gorlanth::reference::ReferenceProtectLangTableText(text)) {
        std::abort();
    }
    return 0;
}
