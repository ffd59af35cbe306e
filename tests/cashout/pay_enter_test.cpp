// SPDX-License-Identifier: MIT
#include "cashout/decoder/PayEnter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cashout/Base64.h"
#include "cashout/ReportCipher.h"
#include "cashout/ReportPassPhrase.h"
#include "platform/headless/StateDump.h"
#include "platform/ui/InputField.h"
#include "support/EngineFixture.h"

namespace gorlanth {
namespace {

// The helpers and the decoder have to share this phrase, or the expected texts would not match the
// deciphered ones.
constexpr const char* kPhrase = "Gorlanth-local-1";
const std::string kMarker(PayEnter::kBlockMarker);

std::string Enc(const std::string& report) {
    return EncipherReport(PassPhraseKey(kPhrase, "the test"), report);
}

// Gives what arbitrary valid Base64 deciphers to, readable or not, so a test can check where a
// block was cut without needing a real report in it.
std::string Dec(const std::string& base64) {
    return DecipherReport(PassPhraseKey(kPhrase, "the test"), base64);
}

/// One object with the input field and the decoder, as the decoder scene has them.
class PayEnterTest : public ::testing::Test, public testing::EngineFixture {
  protected:
    // The phrase has to be set before a test loads anything, since without one the decoder logs an
    // error and leaves the input as it is.
    void SetUp() override {
        LoadScene([this](Engine& e) {
            GameObject& o = e.CreateObject("Decoder");
            input = &o.AddComponent<InputField>();
            decoder = &o.AddComponent<PayEnter>();
            decoder->EnterText = input;
            decoder->SetPassPhrase(kPhrase, "the test");
        });
    }

    /// Pastes `text` and runs LoadText.
    void Load(const std::string& text) {
        input->SetText(text);
        decoder->LoadText();
    }

    // Looks for a part of a line, so a caller need not repeat the whole message.
    bool Logged(LogLevel level, const std::string& fragment) const {
        for (const auto& l : DebugLog::Get().Lines())
            if (l.level == level && l.text.find(fragment) != std::string::npos) return true;
        return false;
    }

    // Both point at components created on the scene's object and are set by SetUp; the fixture
    // does not delete them.
    InputField* input = nullptr;
    PayEnter* decoder = nullptr;
};

TEST_F(PayEnterTest, ThreeMarkedReportsThenTheEmptyRest) {
    Load(Enc("first\nline two") + kMarker + Enc("second") + kMarker + Enc("third report") + kMarker);
    // What follows the last marker counts as a report even when it is empty, so three marked
    // reports give four texts. That empty rest is also the last one decoded, which is why
    // encodedWin and encodedWinSD end up empty.
    EXPECT_EQ(decoder->Texts, (std::vector<std::string>{"first\nline two", "second", "third report", ""}));
    EXPECT_EQ(input->text, "");
    EXPECT_EQ(decoder->FindText, "");
    EXPECT_EQ(decoder->encodedWin, "");
    EXPECT_TRUE(decoder->encodedWinSD.empty());

    // Each report on a line of its own, as pasted from a list: the line breaks are no part of Base64.
    decoder->clear();
    Load(Enc("first") + kMarker + "\n" + Enc("second") + kMarker + "\r\n");
    EXPECT_EQ(decoder->Texts, (std::vector<std::string>{"first", "second", ""}));
    EXPECT_EQ(Errors(), std::vector<std::string>{});
}

TEST_F(PayEnterTest, OneReportWithoutAMarkerIsDecodedOnce) {
    const std::string enciphered = Enc("ID - 2$ - 3(USD/USD)");
    Load(enciphered);
    EXPECT_EQ(decoder->Texts, std::vector<std::string>{"ID - 2$ - 3(USD/USD)"});
    // After a load, encodedWin holds the last report as text and encodedWinSD the bytes it was
    // deciphered from.
    EXPECT_EQ(decoder->encodedWin, "ID - 2$ - 3(USD/USD)");
    EXPECT_EQ(decoder->encodedWinSD, Base64Decode(enciphered));
    EXPECT_EQ(input->text, "");
}

TEST_F(PayEnterTest, AMarkerEndsABlockOnlyAfterSixCharacters) {
    // The fillers keep the Base64 valid whichever way it is cut: in "four", 4 + 5 + 3 = 12
    // characters make one block with the marker inside it. The leading spaces count towards the
    // six characters but not towards the Base64, so "six" is cut at the marker and its block is
    // just "AAAA".
    const struct {
        const char* name;
        std::string input;
        std::vector<std::string> texts;
    } cases[] = {
        // 4 and 5 characters before the marker: the scan goes past it to the next one.
        {"four", "AAAA" + kMarker + "BBB" + kMarker, {Dec("AAAAnxFX1BBB"), ""}},
        {"five", " AAAA" + kMarker + "BBB" + kMarker, {Dec("AAAAnxFX1BBB"), ""}},
        // 6 characters (two of them spaces, which Base64 skips): a block.
        {"six", "  AAAA" + kMarker + Enc("next") + kMarker, {Dec("AAAA"), "next", ""}},
        // The marker as the whole input, and a marker at its very front.
        {"marker alone", kMarker + "AAA", {Dec("nxFX1AAA")}},
    };
    for (const auto& c : cases) {
        decoder->clear();
        Load(c.input);
        EXPECT_EQ(decoder->Texts, c.texts) << c.name;
        EXPECT_EQ(input->text, "") << c.name;
    }
}

// The whole text has 8 + 5 + 3 = 16 characters, a multiple of four, and decodes in one piece. Cut
// at the marker, the first 8 still decode, but the last 3 do not and stay in the input.
TEST_F(PayEnterTest, MarkerCharactersInsideBase64CutTheBlockThere) {
    // Valid Base64 as a whole ("nxFX1" is in the alphabet), so the single-report button reads it as one.
    const std::string text = "AAAAAAAA" + kMarker + "BBB";
    input->SetText(text);
    decoder->Btn_Decrpt();
    EXPECT_EQ(decoder->Texts, std::vector<std::string>{Dec(text)});

    // The batch reads a block up to the marker; the 3 characters left are no Base64 on their own.
    decoder->clear();
    Load(text);
    EXPECT_EQ(decoder->Texts, std::vector<std::string>{Dec("AAAAAAAA")});
    EXPECT_EQ(input->text, "BBB");
}

// Blocks decoded before the bad one leave the input; the bad one and everything after it stay,
// markers included. encodedWin and encodedWinSD keep the last report that succeeded.
TEST_F(PayEnterTest, TextThatIsNotBase64StopsAtItsBlockAndLosesNothing) {
    const std::string rest = "bad*text" + kMarker + Enc("fourth") + kMarker;
    Load(Enc("first") + kMarker + Enc("second") + kMarker + rest);
    EXPECT_EQ(decoder->Texts, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(decoder->encodedWin, "second");
    EXPECT_EQ(decoder->encodedWinSD, Base64Decode(Enc("second")));
    EXPECT_EQ(input->text, rest);
    // The message counts from 1: '*' has index 3 in "bad*text" and is reported as character 4.
    EXPECT_TRUE(Logged(LogLevel::Error,
                       "PayEnter - report 3 is not valid Base64: a character outside the "
                       "Base64 alphabet ('*' at character 4)"));

    // Mended by hand, the same press goes on from there.
    input->SetText("YmFkYmFk" + input->text.substr(8));
    decoder->LoadText();
    // Without a clear() the new texts are added behind the two from the first press.
    EXPECT_EQ(decoder->Texts, (std::vector<std::string>{"first", "second", Dec("YmFkYmFk"), "fourth", ""}));

    // The rest after the last marker is decoded as one report, and may fail the same way.
    decoder->clear();
    Load(Enc("first") + kMarker + "Zm9");
    EXPECT_EQ(decoder->Texts, std::vector<std::string>{"first"});
    EXPECT_EQ(input->text, "Zm9");
    EXPECT_TRUE(Logged(LogLevel::Error, "PayEnter - the report is not valid Base64: a wrong length"));
}

TEST_F(PayEnterTest, LettersOutsideAsciiArriveAsQuestionMarks) {
    // Five Cyrillic letters of two bytes each give five question marks, one per character and not
    // one per byte; the accented letter gives one more. The '*' also ends the escape \xba, which
    // would otherwise take in the letters of "caf" as hex digits.
    Load(Enc("ID - \xd0\x98\xd0\xb3\xd1\x80\xd0\xbe\xd0\xba*caf\xc3\xa9") + kMarker);
    EXPECT_EQ(decoder->Texts, (std::vector<std::string>{"ID - ?????*caf?", ""}));
}

TEST_F(PayEnterTest, TwentyMarkedReportsAPressAndTheRestWaits) {
    std::string batch;
    std::vector<std::string> reports;
    for (int i = 1; i <= 25; ++i) {
        reports.push_back("report " + std::to_string(i));
        batch += Enc(reports.back()) + kMarker;
    }
    Load(batch);
    // No empty text follows the twentieth: the rest is decoded only by a press that gets through
    // the marked blocks.
    ASSERT_EQ(decoder->Texts.size(), 20u);
    EXPECT_EQ(decoder->Texts, std::vector<std::string>(reports.begin(), reports.begin() + 20));
    std::string left;
    for (int i = 21; i <= 25; ++i) left += Enc("report " + std::to_string(i)) + kMarker;
    EXPECT_EQ(input->text, left);
    EXPECT_TRUE(Logged(LogLevel::Info, "PayEnter - 20 reports decoded; the rest stays in the input"));

    decoder->LoadText();
    // The second press adds reports 21 to 25 and then the empty rest, 26 texts in all.
    reports.push_back("");
    EXPECT_EQ(decoder->Texts, reports);
    EXPECT_EQ(input->text, "");

    // Exactly 20 and a last one without a marker: the last is the rest.
    decoder->clear();
    batch.clear();
    for (int i = 1; i <= 20; ++i) batch += Enc("report " + std::to_string(i)) + kMarker;
    // The limit counts marked blocks, so the unmarked rest is still decoded in the same press, as
    // text 21.
    Load(batch + Enc("unmarked"));
    ASSERT_EQ(decoder->Texts.size(), 21u);
    EXPECT_EQ(decoder->Texts.back(), "unmarked");
    EXPECT_EQ(input->text, "");
}

TEST_F(PayEnterTest, TheSingleReportButtonTakesTheWholeInput) {
    std::string enciphered = Enc("a report long enough to be cut into several lines of Base64 text");
    // Breaks the text after every 76 characters. The step is 77 because each inserted line break
    // moves the remaining text on by one.
    for (std::size_t at = 76; at < enciphered.size(); at += 77) enciphered.insert(at, "\n");
    input->SetText(enciphered);
    decoder->Btn_Decrpt();
    input->SetText("");
    decoder->Btn_Decrpt();
    EXPECT_EQ(decoder->Texts, (std::vector<std::string>{
                                  "a report long enough to be cut into several lines of Base64 text", ""}));

    decoder->clear();
    EXPECT_TRUE(decoder->Texts.empty());
    EXPECT_EQ(decoder->encodedWin, "");
}

TEST_F(PayEnterTest, TheSelfTestShowsTheWordComingBackAndThePhraseStaysOut) {
    decoder->Tests();
    std::vector<std::string> lines;
    for (const auto& l : DebugLog::Get().Lines())
        if (l.text.rfind("PayEnter - Tests: ", 0) == 0) lines.push_back(l.text);
    ASSERT_EQ(lines.size(), 2u);
    // Enciphering the same word with the same key has to give the same bytes again, or the logged
    // line could not be compared.
    const auto enciphered = PayEnter::Encrypt(PassPhraseKey(kPhrase, "the test"), ToAsciiBytes("Gorlanth"));
    std::string bytes;
    for (auto b : enciphered) bytes += (bytes.empty() ? "" : ", ") + std::to_string(b);
    EXPECT_EQ(lines[0], "PayEnter - Tests: [" + bytes + "]");
    EXPECT_EQ(lines[1], "PayEnter - Tests: Gorlanth");

    Load(Enc("dumped") + kMarker);
    const std::string dump = StateDump(engine).Collect().dump();
    EXPECT_NE(dump.find("\"Texts\":[\"dumped\",\"\"]"), std::string::npos) << dump;
    // The dump shows the decoder's state, but the phrase must not appear anywhere in it.
    EXPECT_EQ(dump.find(kPhrase), std::string::npos);
}

// Uses a fixture of its own because PayEnterTest sets a phrase in SetUp. Each of the three calls
// logs one error, and the input keeps its text.
TEST(PayEnterAloneTest, WithoutAPassPhraseNothingIsDecoded) {
    testing::EngineFixture f;
    InputField* input = nullptr;
    PayEnter* decoder = nullptr;
    f.LoadScene([&](Engine& e) {
        GameObject& o = e.CreateObject("Decoder");
        input = &o.AddComponent<InputField>();
        decoder = &o.AddComponent<PayEnter>();
        decoder->EnterText = input;
    });
    input->SetText(Enc("x"));
    decoder->LoadText();
    decoder->Btn_Decrpt();
    decoder->Tests();
    EXPECT_TRUE(decoder->Texts.empty());
    EXPECT_EQ(input->text, Enc("x"));
    EXPECT_EQ(f.Errors().size(), 3u);
    EXPECT_EQ(f.Errors().front(), "PayEnter - no report pass phrase is set");
    EXPECT_THROW(decoder->SetPassPhrase("short", "the test"), PassPhraseError);
}

}  // namespace
}  // namespace gorlanth
