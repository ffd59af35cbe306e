// SPDX-License-Identifier: MIT
#include "platform/util/Md5.h"

#include <gtest/gtest.h>

#include <string>

namespace gorlanth {
namespace {

// "abc...zabc..." of the given length: lengths around 56 and 64 bytes hit every padding case.
std::string Letters(std::size_t length) {
    std::string s;
    for (std::size_t i = 0; i < length; ++i) s += static_cast<char>('a' + i % 26);
    return s;
}

struct Md5Case {
    std::string input;
    const char* hex;
};

TEST(Md5Test, MatchesReferenceDigests) {
    const Md5Case cases[] = {
        // RFC 1321, appendix A.5.
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        // Device identifiers: the all-sources-failed fallback and a MAC address with its colons removed.
        {"00000000000000000000000000000000", "cd9e459ea708a948d5c2f5a6ca8838cf"},
        {"aabbccddeeff", "d6ce01d2e191f83c4396ee41eed4e076"},
        // Padding boundaries, checked against md5sum.
        {Letters(55), "0d7ae056b2f015cd7dc67494efd658f1"},
        {Letters(56), "31fcfb5165169eb55898e7e4cf34d19a"},
        {Letters(57), "fd62afaf3aa1e2a52882cb464f5ccc4d"},
        {Letters(63), "1b30c0670c15e7da3c2ba7bce77ebe99"},
        {Letters(64), "a2eaf6295c32adc403865fd96a2f182b"},
        {Letters(65), "eba2cce0ca8df47e62414a736b3105a2"},
        {Letters(119), "b05187e08da41fa3ef16bd56afaafd99"},
        {Letters(120), "62af9b597a9f55e16ab2b897387fc052"},
        {Letters(128), "3e8c1ccbd71838ef3df4b72e57fb9bf6"},
        {std::string(1'000'000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
        // Bytes with the high bit set must not be sign-extended.
        {std::string("\x00\xff\x80", 3), "4fd64cb80c3f86e1e9d0f559af8b370f"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Md5Hex(c.input), c.hex) << "length " << c.input.size();
    }
}

}  // namespace
}  // namespace gorlanth
