// SPDX-License-Identifier: MIT
#include "platform/net/WebRequestInfo.h"

#include "platform/util/Text.h"

namespace gorlanth {

// Builds a form body from percent-encoded pairs; even an empty pair writes '=', so a non-empty out
// means '&' is due.
std::string EncodeForm(const WebForm& fields) {
    std::string out;
    for (const auto& [name, value] : fields) {
        if (!out.empty()) out += '&';
        out += PercentEncode(name);
        out += '=';
        out += PercentEncode(value);
    }
    return out;
}

}  // namespace gorlanth
