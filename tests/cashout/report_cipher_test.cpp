// SPDX-License-Identifier: MIT
#include "cashout/ReportCipher.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cashout/Base64.h"
#include "cashout/ReportPassPhrase.h"
#include "support/TempFolder.h"

namespace gorlanth {
namespace {

using testing::TempFolder;

// Made before any test runs. The second argument is the place an error message would name.
const std::vector<std::uint8_t> kKey = PassPhraseKey("Gorlanth-local-1", "the test");

std::string AsText(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// A valid character gives one question mark whatever its byte count, so the three-byte euro sign
// becomes a single one. Bytes that form no valid UTF-8 give one each, so the three bytes of a
// surrogate become three. Some literals are split because a hex escape would otherwise swallow a
// following letter or digit.
TEST(ReportCipherTest, EveryCharacterOutsideAsciiBecomesOneQuestionMark) {
    const struct {
        const char* text;
        const char* ascii;
    } cases[] = {
        {"ID - 5$ - 7.5(USD/USD)", "ID - 5$ - 7.5(USD/USD)"},
        {"caf\xc3\xa9", "caf?"},              // é, two bytes
        {"\xd0\x9f\xd1\x80\xd0\xb8", "???"},  // При
        {"\xe2\x82\xac"
         "5",
         "?5"},                       // €, three bytes
        {"\xf0\x9f\x98\x80!", "?!"},  // an emoji, four bytes
        {"a\xff"
         "b",
         "a?b"},                  // not UTF-8 at all
        {"a\xc3", "a?"},          // cut short at the end
        {"\xc3(", "?("},          // a lead byte without its follower
        {"\xc0\xaf", "??"},       // an overlong "/"
        {"\xed\xa0\x80", "???"},  // a UTF-16 surrogate
        {"\t\n\x7f", "\t\n\x7f"},
    };
    for (const auto& c : cases) EXPECT_EQ(AsText(ToAsciiBytes(c.text)), c.ascii) << c.text;

    std::vector<std::uint8_t> all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<std::uint8_t>(b));
    // Going back, bytes 0 to 127 are kept, the zero byte included, and the 128 above them become
    // question marks, so the length stays 256.
    const std::string text = FromAsciiBytes(all);
    ASSERT_EQ(text.size(), 256u);
    EXPECT_EQ(text.substr(0, 128), AsText(std::vector<std::uint8_t>(all.begin(), all.begin() + 128)));
    EXPECT_EQ(text.substr(128), std::string(128, '?'));
}

TEST(ReportCipherTest, AReportComesBackWithAsManyEncipheredBytesAsCharacters) {
    const std::string report = "ID - 3$ - 4.5(RUB/RUB)\n$Profit - [-3*-3]\nDate - 22/12/2026 19:30:05****";
    const std::string enciphered = EncipherReport(kKey, report);
    // The Base64 text is one unbroken run, without line breaks or spaces.
    EXPECT_EQ(enciphered.find_first_of("\r\n "), std::string::npos);
    EXPECT_EQ(Base64Decode(enciphered).size(), report.size());
    EXPECT_EQ(DecipherReport(kKey, enciphered), report);

    // A name typed in Cyrillic arrives as question marks, one per letter.
    const std::string named = "ID - Игрок*42";
    // 5 characters before the name, 5 letters and 3 after it make 13; counted as UTF-8 bytes it
    // would be 18.
    EXPECT_EQ(Base64Decode(EncipherReport(kKey, named)).size(), 13u);
    EXPECT_EQ(DecipherReport(kKey, EncipherReport(kKey, named)), "ID - ?????*42");

    // Another pass phrase reads back something else, and nothing tells.
    const auto otherKey = PassPhraseKey("Gorlanth-local-2", "the test");
    // RC4 carries no checksum, so a wrong key gives other text instead of an error.
    EXPECT_NE(DecipherReport(otherKey, enciphered), report);
    EXPECT_THROW(EncipherReport({}, report), std::invalid_argument);
    EXPECT_THROW(DecipherReport({}, enciphered), std::invalid_argument);
    // An asterisk is outside the Base64 alphabet, so decoding fails before any deciphering.
    EXPECT_THROW(DecipherReport(kKey, enciphered + "*"), Base64Error);
}

// Length is counted in bytes and tested first: 13 letters and signs plus a two-byte é make 15,
// reported as a wrong length and not as a wrong character. Positions count from 1, and the first
// bad byte is named. Space and ~ are the two ends of the accepted range.
TEST(ReportPassPhraseTest, SixteenPrintableAsciiCharactersAndTheMessageNeverQuotesIt) {
    const struct {
        const char* phrase;
        const char* problem;
    } cases[] = {
        {"Gorlanth-local-1", ""},
        {" !~0123456789abc", ""},
        {"", "it is empty"},
        {"Gorlanth-local-", "it has 15 characters (bytes), not 16"},
        {"Gorlanth-local-12", "it has 17 characters (bytes), not 16"},
        {"Gorlanth-local\t1", "character 15 is not printable ASCII"},
        {"Gorlanth-local-\x7f", "character 16 is not printable ASCII"},
        {"Gorlanth-loca\xc3\xa9", "it has 15 characters (bytes), not 16"},
        {"Gorlanth-loc\xc3\xa9-1", "character 13 is not printable ASCII"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PassPhraseProblem(c.phrase), c.problem) << c.phrase;
        if (*c.problem == '\0') {
            EXPECT_EQ(AsText(PassPhraseKey(c.phrase, "here")), c.phrase);
            continue;
        }
        try {
            PassPhraseKey(c.phrase, "the file x");
            ADD_FAILURE() << c.phrase;
        } catch (const PassPhraseError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find("the file x"), std::string::npos) << message;
            EXPECT_NE(message.find(c.problem), std::string::npos) << message;
            // An empty text is found in any message, so the empty phrase has to skip this check.
            if (*c.phrase != '\0') {
                EXPECT_EQ(message.find(c.phrase), std::string::npos) << message;
            }
        }
    }
}

// A missing file and a missing entry both mean "no phrase here" and give nullopt. A file that is
// there but malformed throws, so a broken setting is not mistaken for an absent one.
TEST(ReportPassPhraseTest, TheSettingsFileMayHoldIt) {
    TempFolder dir;
    const auto file = dir.Path() / "settings.json";
    EXPECT_EQ(PassPhraseFromSettings(file), std::nullopt);
    dir.Write("settings.json", R"({"payout_form": "http://x/form"})");
    EXPECT_EQ(PassPhraseFromSettings(file), std::nullopt);
    dir.Write("settings.json", R"({"report_pass_phrase": "Gorlanth-local-9", "other": 1})");
    EXPECT_EQ(PassPhraseFromSettings(file), "Gorlanth-local-9");

    const struct {
        const char* text;
        const char* message;
    } bad[] = {
        // The parser would quote the text near the fault: here the phrase with a bad escape.
        {R"({"report_pass_phrase": "Secret\qPhrase-1"})", "is not valid JSON (at byte"},
        {R"(["report_pass_phrase"])", "is not a JSON object"},
        {R"({"report_pass_phrase": 1234567890123456})", "\"report_pass_phrase\" is not a text"},
    };
    for (const auto& b : bad) {
        dir.Write("settings.json", b.text);
        try {
            PassPhraseFromSettings(file);
            ADD_FAILURE() << b.text;
        } catch (const PassPhraseError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(file.string()), std::string::npos) << message;
            EXPECT_NE(message.find(b.message), std::string::npos) << message;
            // The message gives the file and the kind of fault but no part of the content.
            EXPECT_EQ(message.find("Secret"), std::string::npos) << message;
        }
    }

    // The settings the game ships with carry a usable phrase.
    const auto shipped = PassPhraseFromSettings(std::filesystem::path(GORLANTH_ASSETS_DIR) / "settings.json");
    ASSERT_TRUE(shipped.has_value());
    EXPECT_EQ(PassPhraseProblem(*shipped), "");
}

TEST(ReportPassPhraseTest, APassPhraseFileGivesItsFirstLine) {
    TempFolder dir;
    const struct {
        const char* content;
        const char* phrase;
    } cases[] = {
        {"Gorlanth-local-1\n", "Gorlanth-local-1"},
        {"Gorlanth-local-1\r\n", "Gorlanth-local-1"},
        {"Gorlanth-local-1", "Gorlanth-local-1"},
        {"Gorlanth-local-1\nsecond line\n", "Gorlanth-local-1"},
        {"", ""},
    };
    for (const auto& c : cases) {
        dir.WriteOwnerOnly("phrase", c.content);
        EXPECT_EQ(PassPhraseFromFile(dir.Path() / "phrase"), c.phrase) << c.content;
    }
    // The phrase deciphers every report: a file others may read is refused however good its phrase.
    for (const auto mode : {0640, 0604, 0644}) {
        dir.Write("readable", "Gorlanth-local-1\n");
        ASSERT_EQ(::chmod((dir.Path() / "readable").c_str(), mode), 0);
        try {
            (void)PassPhraseFromFile(dir.Path() / "readable");
            ADD_FAILURE() << "accepted with mode " << mode;
        } catch (const PassPhraseError& e) {
            EXPECT_EQ(std::string(e.what()), "cannot read " + (dir.Path() / "readable").string() +
                                                 ": others may read it; make it readable by its owner only "
                                                 "(chmod 600)");
        }
    }
    EXPECT_THROW(PassPhraseFromFile(dir.Path() / "missing"), PassPhraseError);
    EXPECT_THROW(PassPhraseFromFile(dir.Path()), PassPhraseError);
}

}  // namespace
}  // namespace gorlanth
