// SPDX-License-Identifier: MIT
#include "localization/LangTableDecoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/localization/LangTableReference.h"

namespace gorlanth {
namespace {

// Checks the language table decoder from three sides. One set of cases gives a file text and the
// exact table DecodeLangTable must build from it, another gives files that must end in a
// LangTableError together with the partial table left behind, and the plain tests cover table
// sharing, markers, trimming and agreement with the slow reference. In the first two the cases are
// pure data run by one shared body, so a new rule needs only another entry. Tables are compared
// whole, so a surplus language or key fails just as a missing one does.
struct DecodeCase {
    // Becomes the end of the test's name, so it must be unique within its suite and hold only
    // letters, digits and underscores.
    const char* name;
    std::string text;
    // A language the header declares but no row fills still has to be listed, with an empty map,
    // as in HeaderOnly.
    LangTable expected;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// DecodeCase; without it a failure would dump the raw bytes of the struct.
void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

class LangTableDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(LangTableDecodeTest, DecodesTheFile) {
    LangTable table;
    DecodeLangTable(GetParam().text, table);
    EXPECT_EQ(table, GetParam().expected);
}

// The Russian values are Cyrillic letters that look like the Latin ones beside them; typed in
// Latin, they would no longer match the file texts.
const LangTable kAb = {{"English", {{"A", "a"}, {"B", "b"}}}, {"Russian", {{"A", "а"}, {"B", "б"}}}};

// Doubled quotes are turned into a marker before quoted spans are looked for, which decides the
// DoubledQuotes case: `"say ""hi"""` becomes `"say [quotes]hi[quotes]"`, loses its outer quotes
// and ends as `say "hi"`. By the same order a cell holding just `""` reads as one quote character,
// not as empty text, and `""""` reads as two.
INSTANTIATE_TEST_SUITE_P(
    Rules, LangTableDecodeTest,
    ::testing::Values(
        DecodeCase{"Clean", "Key,English,Russian\nA,a,а\nB,b,б\n", kAb},
        DecodeCase{"EmptyLinesAndCrLf", "\n\nKey,English,Russian\r\n\r\n\nA,a,а\r\n\r\n\r\nB,b,б\r\n\n", kAb},
        DecodeCase{"NoFinalLineBreak", "Key,English,Russian\nA,a,а\nB,b,б", kAb},
        DecodeCase{"QuotedCommaAndLineBreak",
                   "Key,English\nA,\"one, two\"\nB,\"first\nsecond\"\nC,\"x,\r\ny\"",
                   {{"English", {{"A", "one, two"}, {"B", "first\nsecond"}, {"C", "x,\r\ny"}}}}},
        DecodeCase{
            "DoubledQuotes",
            "Key,English,Russian\nA,\"say \"\"hi\"\"\",\"\"\nB,a\"\"b,\"\"\"\"",
            {{"English", {{"A", "say \"hi\""}, {"B", "a\"b"}}}, {"Russian", {{"A", "\""}, {"B", "\"\""}}}}},
        DecodeCase{"TrimsInsideAndOutsideQuotes",
                   "Key,English,Russian\n  A\t,\"  padded  \",\t\xC2\xA0x\xE3\x80\x80\xE2\x80\x83 \r",
                   {{"English", {{"A", "padded"}}}, {"Russian", {{"A", "x"}}}}},
        DecodeCase{"NewlineMarkerInsideQuotesIsALineBreak",
                   "Key,English\nA,\"first[Newline]second, third\"",
                   {{"English", {{"A", "first\nsecond, third"}}}}},
        DecodeCase{"NewlineMarkerOutsideQuotesEndsTheRow",
                   "Key,English\nA,one[Newline]B,two",
                   {{"English", {{"A", "one"}, {"B", "two"}}}}},
        DecodeCase{
            "MarkersWrittenDirectly",
            "Key,English\nA,x[comma]y[newline]z[quotes]\nB, [newline]x[newline] \nC[comma]D,k\n"
            "E,[NEWLINE][Comma]",
            {{"English", {{"A", "x,y\nz\""}, {"B", "\nx\n"}, {"C,D", "k"}, {"E", "[NEWLINE][Comma]"}}}}},
        DecodeCase{"HeaderEndingWithCommaDeclaresAnEmptyLanguage",
                   "Key,English,\nA,a,\nB,b,c",
                   {{"", {{"A", ""}, {"B", "c"}}}, {"English", {{"A", "a"}, {"B", "b"}}}}},
        DecodeCase{"HeaderCellsTrimmedButNotUnmarked",
                   "Key , English[comma]UK ,\"Rus, sian\"\r\nA,a,b",
                   {{"English[comma]UK", {{"A", "a"}}}, {"Rus[comma] sian", {{"A", "b"}}}}},
        DecodeCase{"HeaderOnly", "Key,English,Russian\r\n", {{"English", {}}, {"Russian", {}}}},
        DecodeCase{"NothingButLineBreaks", "\n\n\n", {}},
        DecodeCase{
            "RowWithEmptyOrBlankKeyIsSkippedWhateverItHolds",
            "Key,English,Russian\n,ignored\n   ,also,ignored,too\n\xC2\xA0\t,nbsp\n\"  \",q,q\nA,a,а\n",
            {{"English", {{"A", "a"}}}, {"Russian", {{"A", "а"}}}}},
        DecodeCase{"CellsBeyondTheHeaderAreIgnored",
                   "Key,English\nA,a,extra,\"more, more\"",
                   {{"English", {{"A", "a"}}}}},
        DecodeCase{"KeysAreCaseSensitive",
                   "Key,English\nkey,lower\nKEY,upper\nKey,title",
                   {{"English", {{"KEY", "upper"}, {"Key", "title"}, {"key", "lower"}}}}},
        // Each quoted span is replaced wherever its exact text occurs: here "a" also matches the stretch
        // between the quotes of the next row's cells, which then keep their quotes.
        DecodeCase{"QuotedSpanReplacedWhereverItOccurs",
                   "Key,English\nA,\"a\"\nB,\"b\"a\"c\"",
                   {{"English", {{"A", "a"}, {"B", "\"bac\""}}}}},
        DecodeCase{"UnpairedQuoteStaysInTheText", "Key,English\nA,\"x\"y\"", {{"English", {{"A", "xy\""}}}}},
        // Quotes pair in order, so an odd one pairs with the first quote of the next row and joins the rows.
        DecodeCase{
            "OddQuotePairsAcrossRows", "Key,English\nA,\"x\"y\"\nB,\"b", {{"English", {{"A", "xy\nB,b"}}}}}),
    [](const ::testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

struct ErrorCase {
    const char* name;
    std::vector<std::string> files;  // decoded in order into one table; the last one fails
    int line;
    // Cells are stored one by one, so a failing row can leave its first ones behind: "A,x" under
    // two languages keeps "x" for English and leaves Russian without the key.
    LangTable expected;  // what the table holds after the error
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

class LangTableErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(LangTableErrorTest, StopsAtTheRowAndKeepsWhatCameBefore) {
    const ErrorCase& c = GetParam();
    LangTable table;
    // These files are decoded outside the try block, so an error in one of them fails the test
    // instead of passing for the expected one.
    for (std::size_t i = 0; i + 1 < c.files.size(); ++i) DecodeLangTable(c.files[i], table);
    try {
        DecodeLangTable(c.files.back(), table);
        // Does not end the test, so the table is still compared below.
        ADD_FAILURE() << "no error";
    } catch (const LangTableError& e) {
        EXPECT_EQ(e.Line(), c.line) << e.what();
    }
    EXPECT_EQ(table, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, LangTableErrorTest,
    ::testing::Values(
        ErrorCase{
            "RowOneCellShort", {"Key,English,Russian\nA,x"}, 2, {{"English", {{"A", "x"}}}, {"Russian", {}}}},
        ErrorCase{"ShortRowKeepsRowsAboveAndSkipsRowsBelow",
                  {"Key,English,Russian\n\nB,b,бэ\r\n\r\nA,x\nC,c,ц\n"},
                  5,
                  {{"English", {{"A", "x"}, {"B", "b"}}}, {"Russian", {{"B", "бэ"}}}}},
        ErrorCase{"QuotedLineBreakDoesNotCountAsALine",
                  {"Key,English,Russian\nB,\"two\nlines\",c\nA"},
                  3,
                  {{"English", {{"B", "two\nlines"}}}, {"Russian", {{"B", "c"}}}}},
        ErrorCase{"EmptyLanguageColumnMustBeThere",
                  {"Key,English,\nA,a"},
                  2,
                  {{"", {}}, {"English", {{"A", "a"}}}}},
        ErrorCase{"KeyRepeatedInOneFile",
                  {"Key,English,Russian\nA,a,а\nB,b,б\nA,c,ц\nC,d,д"},
                  4,
                  {{"English", {{"A", "a"}, {"B", "b"}}}, {"Russian", {{"A", "а"}, {"B", "б"}}}}},
        ErrorCase{
            "LanguageRepeatedInTheHeader", {"Key,English,English\nA,a,b"}, 2, {{"English", {{"A", "a"}}}}},
        ErrorCase{"KeyRepeatedInAnotherFile",
                  {"Key,English\nA,a", "Key,Russian,English\nB,б,b\nA,а,x\nC,ц,c"},
                  3,
                  {{"English", {{"A", "a"}, {"B", "b"}}}, {"Russian", {{"A", "а"}, {"B", "б"}}}}},
        // The lone comma in quotes is also found between the next row's quoted cells and takes their comma
        // away, so that row falls one cell short.
        ErrorCase{"LoneQuotedCommaSwallowsTheCommaBetweenLaterQuotedCells",
                  {"Key,English,Russian\nSep,\",\",\";\"\nA,\"x\",\"y\""},
                  3,
                  {{"English", {{"A", "\"x,y\""}, {"Sep", ","}}}, {"Russian", {{"Sep", ";"}}}}}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

// Languages and keys are merged without filling gaps: German never gets "A" and Russian never gets
// "B", while English keeps "A" from the first file when the third adds "B".
TEST(LangTableDecoder, FilesShareOneTable) {
    LangTable table;
    DecodeLangTable("Key,English\nA,a\n", table);
    DecodeLangTable("Key,Russian\nA,а\n", table);
    DecodeLangTable("Key,English,German\nB,b,b-de\n", table);
    const LangTable expected = {
        {"English", {{"A", "a"}, {"B", "b"}}}, {"German", {{"B", "b-de"}}}, {"Russian", {{"A", "а"}}}};
    EXPECT_EQ(table, expected);
}

// The match is exact, so other spellings and a marker without its closing bracket pass through
// unchanged.
TEST(LangTableDecoder, ReplaceMarkersTurnsOnlyTheCapitalisedMarkerIntoLineFeeds) {
    EXPECT_EQ(ReplaceMarkers("a[Newline]b[newline]c[NEWLINE][Newline][Newline"),
              "a\nb[newline]c[NEWLINE]\n[Newline");
    EXPECT_EQ(ReplaceMarkers(""), "");
}

// White space is recognised by whole UTF-8 sequences. A lone 0xA0 stays although it is the last
// byte of a no-break space; trimming byte by byte would damage other characters. Text made only of
// white space becomes empty.
TEST(LangTableDecoder, TrimRemovesDotNetWhiteSpaceOnly) {
    const struct {
        std::string text;
        std::string trimmed;
    } cases[] = {
        {" \t\n\v\f\rx y\r\n", "x y"},
        {"\xC2\xA0\xC2\x85x\xE1\x9A\x80\xE2\x80\x80\xE2\x80\x8A", "x"},
        {"\xE2\x80\xA8\xE2\x80\xA9x\xE2\x80\xAF\xE2\x81\x9F\xE3\x80\x80", "x"},
        {"\xE2\x80\x8Bx\xEF\xBB\xBF", "\xE2\x80\x8Bx\xEF\xBB\xBF"},  // zero-width space and BOM stay
        {"x\xC2", "x\xC2"},                                          // a cut-off sequence is not white space
        {"\xA0x", "\xA0x"},
        {" \xC2\xA0 ", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(TrimWhiteSpace(c.text), c.trimmed) << c.text;
}

// The quick quoted-span pass must agree with the literal one on every text, including the odd ones where a
// replacement hits other occurrences; texts from a small alphabet make those frequent.
TEST(LangTableDecoder, ProtectionAgreesWithTheLiteralAlgorithm) {
    // Entries longer than one character raise the odds of the hard cases: `"a"` as a unit repeats
    // whole spans, and a literal "[quotes]" mixes with the markers that doubled quotes produce.
    const std::vector<std::vector<std::string>> alphabets = {
        {"\"", "a"},
        {"\"", "a", "b", ","},
        {"\"", "\"\"", "a", "[Newline]", ",", "\n"},
        {"\"a\"", "\"", "a", "b", "[quotes]"},
    };
    // The fixed seed and plain remainders give the same texts with every standard library, which
    // the standard distributions do not promise. All alphabets draw from one generator, so
    // changing one also changes the texts of those after it.
    std::mt19937 random(20240611);
    for (const auto& alphabet : alphabets) {
        for (int i = 0; i < 5000; ++i) {
            std::string text;
            // Counts pieces, not characters: 0 to 29 of them, so empty text is covered and the
            // longest, 29 times "[Newline]", is 261 bytes, short enough for the quadratic
            // reference.
            const int length = static_cast<int>(random() % 30);
            for (int k = 0; k < length; ++k) text += alphabet[random() % alphabet.size()];
            // Stops at the first mismatch and prints its text, which is enough to reproduce it.
            ASSERT_EQ(ProtectLangTableText(text), reference::ReferenceProtectLangTableText(text)) << text;
        }
    }
}

}  // namespace
}  // namespace gorlanth
