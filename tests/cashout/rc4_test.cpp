// SPDX-License-Identifier: MIT
#include "cashout/Rc4.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "cashout/PromoCode.h"
#include "cashout/decoder/PayEnter.h"

namespace gorlanth {
namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Writes two lowercase digits per byte, high half first, so 0x0a becomes "0a" and the length is
// twice the byte count.
std::string Hex(const std::vector<std::uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

TEST(Rc4Test, PublishedCiphertexts) {
    const struct {
        const char* key;
        const char* plain;
        const char* cipher;
    } cases[] = {
        {"Key", "Plaintext", "bbf316e8d940af0ad3"},
        {"Wiki", "pedia", "1021bf0420"},
        {"Secret", "Attack at dawn", "45a01f645fc35b383552544b9bf5"},
    };
    for (const auto& c : cases) EXPECT_EQ(Hex(Rc4(Bytes(c.key), Bytes(c.plain))), c.cipher) << c.key;
}

// RFC 6229: the keystream (RC4 of zeros) at the offsets it lists, for a 40-bit and a 128-bit key; 16 bytes
// is the length of a report pass phrase.
TEST(Rc4Test, Rfc6229Keystreams) {
    // Zeros XORed with the keystream leave the keystream itself, which is how it can be compared
    // directly. The offsets around 256 matter because RC4's index into its 256-byte table wraps
    // there.
    const std::vector<std::uint8_t> key40 = {0x01, 0x02, 0x03, 0x04, 0x05};
    std::vector<std::uint8_t> key128;
    for (std::uint8_t b = 1; b <= 16; ++b) key128.push_back(b);
    const struct {
        const std::vector<std::uint8_t>* key;
        std::size_t offset;
        const char* stream;
    } cases[] = {
        {&key40, 0, "b2396305f03dc027ccc3524a0a1118a8"},
        {&key40, 16, "6982944f18fc82d589c403a47a0d0919"},
        {&key40, 240, "28cb1132c96ce286421dcaadb8b69eae"},
        {&key40, 256, "1cfcf62b03eddb641d77dfcf7f8d8c93"},
        {&key40, 4080, "068326a2118416d21f9d04b2cd1ca050"},
        {&key40, 4096, "ff25b58995996707e51fbdf08b34d875"},
        {&key128, 0, "9ac7cc9a609d1ef7b2932899cde41b97"},
        {&key128, 16, "5248c4959014126a6e8a84f11d1a9e1c"},
        {&key128, 240, "065902e4b620f6cc36c8589f66432f2b"},
        {&key128, 256, "d39d566bc6bce3010768151549f3873f"},
        {&key128, 4080, "ff38265c1642c1abe8d3c2fe5e572bf8"},
        {&key128, 4096, "a36a4c301ae8ac13610ccbc12256cacc"},
    };
    for (const auto& c : cases) {
        // The stream cannot be entered midway: offset + 16 bytes are produced from the start and
        // the last 16 compared.
        const std::vector<std::uint8_t> stream = Rc4(*c.key, std::vector<std::uint8_t>(c.offset + 16, 0));
        EXPECT_EQ(Hex(std::vector<std::uint8_t>(stream.begin() + static_cast<long>(c.offset), stream.end())),
                  c.stream)
            << c.key->size() * 8 << "-bit key at " << c.offset;
    }
}

TEST(Rc4Test, TheSameCallDeciphersAndTheComponentsShareIt) {
    const auto key = Bytes("Gorlanth-local-1");
    const auto text = Bytes("ID - 2$ - 1.5(USD/USD)\n$Profit - [-2*-2]");
    const auto keyBefore = key;
    const auto textBefore = text;

    const auto enciphered = PromoCode::Encrypt(key, text);
    EXPECT_EQ(enciphered.size(), text.size());
    EXPECT_NE(enciphered, text);
    // Equal output from a second call with the same key also shows that no cipher state is carried
    // over from the first.
    EXPECT_EQ(PayEnter::Encrypt(key, text), enciphered);
    EXPECT_EQ(PromoCode::Decrypt(key, enciphered), text);
    EXPECT_EQ(PayEnter::Decrypt(key, enciphered), text);
    // Inputs are left alone; the result is a new array.
    EXPECT_EQ(key, keyBefore);
    EXPECT_EQ(text, textBefore);

    // Empty data is accepted and gives an empty result, unlike an empty key.
    EXPECT_TRUE(Rc4(key, {}).empty());
}

// RC4's key setup takes key bytes at an index modulo the key length, which has no meaning for
// length zero.
TEST(Rc4Test, AnEmptyKeyIsRefused) {
    EXPECT_THROW(Rc4({}, Bytes("data")), std::invalid_argument);
    EXPECT_THROW(PayEnter::Encrypt({}, Bytes("data")), std::invalid_argument);
}

}  // namespace
}  // namespace gorlanth
