// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/net/JsonMapper.h"

namespace gorlanth {
namespace {

struct Row {
    std::string Country;
    int Min = 0;
    float ToUSD = 0;
    template <class B>
    static void Describe(B& b) {
        b.Field("Country", &Row::Country);
        b.Field("Min", &Row::Min);
        b.Field("ToUSD", &Row::ToUSD);
    }
};

struct Table {
    std::vector<Row> payout_country;
    std::int64_t big = 7;
    bool flag = false;
    double ratio = 0.5;
    std::string note = "default";
    template <class B>
    static void Describe(B& b) {
        b.Field("payout_country", &Table::payout_country);
        b.Field("big", &Table::big);
        b.Field("flag", &Table::flag);
        b.Field("ratio", &Table::ratio);
        b.Field("note", &Table::note);
    }
};

TEST(JsonMapperTest, FillsFieldsByExactKeyKeepsDefaultsAndIgnoresUnknownKeys) {
    const Table t = JsonMapper::FromJson<Table>(R"({
        "payout_country": [{"Country": "Germany", "Min": 1, "ToUSD": 0.25, "Extra": [1, {"x": 2}]},
                           {"country": "lower-case key is another key"}],
        "big": 9007199254740993, "flag": true, "Note": "not ours", "unknown": {"deep": [null]}})");
    ASSERT_EQ(t.payout_country.size(), 2u);
    EXPECT_EQ(t.payout_country[0].Country, "Germany");
    EXPECT_EQ(t.payout_country[0].Min, 1);
    EXPECT_FLOAT_EQ(t.payout_country[0].ToUSD, 0.25f);
    EXPECT_EQ(t.payout_country[1].Country, "") << "letter case counts";
    EXPECT_EQ(t.big, 9007199254740993);
    EXPECT_TRUE(t.flag);
    EXPECT_EQ(t.ratio, 0.5) << "absent key keeps its default";
    EXPECT_EQ(t.note, "default");

    const Table empty = JsonMapper::FromJson<Table>("{}");
    EXPECT_TRUE(empty.payout_country.empty());
    EXPECT_EQ(empty.big, 7);
}

struct ErrorCase {
    std::string text;
    const char* key;
    const char* message;
};

TEST(JsonMapperTest, NamesTheKeyAndTheProblemOfTextThatDoesNotFit) {
    const ErrorCase cases[] = {
        {"", "", "not a JSON object: the text is empty"},
        {"  \n", "", "not a JSON object: the text is empty"},
        {"<html>503</html>", "", "not a JSON object: not valid JSON at byte 1"},
        {"{\"big\": 1,", "", "not a JSON object: not valid JSON at byte 11"},
        {"[1, 2]", "", "not a JSON object: found an array"},
        {"{\"ratio\": 1e400}", "", "not a JSON object: a number in it is too large"},
        {"\"text\"", "", "not a JSON object: found a text"},
        {"null", "", "not a JSON object: found null"},
        {"{\"big\": \"12\"}", "big", "key \"big\": expected a whole number, found a text"},
        {"{\"big\": 1.5}", "big", "key \"big\": expected a whole number, found a decimal number"},
        {"{\"big\": 18446744073709551615}", "big",
         "key \"big\": 18446744073709551615 is out of range for this field"},
        {"{\"flag\": 1}", "flag", "key \"flag\": expected true or false, found a whole number"},
        {"{\"note\": null}", "note", "key \"note\": expected a text, found null"},
        {"{\"ratio\": \"0.5\"}", "ratio", "key \"ratio\": expected a number, found a text"},
        {"{\"payout_country\": {}}", "payout_country",
         "key \"payout_country\": expected an array, found an object"},
        {"{\"payout_country\": [{}, 3]}", "payout_country[1]",
         "key \"payout_country[1]\": expected an object, found a whole number"},
        {"{\"payout_country\": [{\"Min\": 2147483648}]}", "payout_country[0].Min",
         "key \"payout_country[0].Min\": 2147483648 is out of range for this field"},
        {"{\"payout_country\": [{\"Min\": -2147483649}]}", "payout_country[0].Min",
         "key \"payout_country[0].Min\": -2147483649 is out of range for this field"},
        {"{\"payout_country\": [{\"ToUSD\": 1e300}]}", "payout_country[0].ToUSD",
         "key \"payout_country[0].ToUSD\": the number is out of range for this field"},
        // Refused as a whole even where the deep part is a key the record ignores.
        {"{\"note\": \"x\", \"unknown\": " + std::string(100000, '[') + std::string(100000, ']') + "}", "",
         "not a JSON object: nested deeper than 64 levels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            (void)JsonMapper::FromJson<Table>(c.text);
            ADD_FAILURE() << "no error";
        } catch (const JsonMapError& e) {
            EXPECT_EQ(e.Key(), c.key);
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(JsonMapperTest, EdgesOfTheIntegerRangeFit) {
    const Row low = JsonMapper::FromJson<Row>(R"({"Min": -2147483648})");
    EXPECT_EQ(low.Min, -2147483648);
    const Row high = JsonMapper::FromJson<Row>(R"({"Min": 2147483647, "ToUSD": 3})");
    EXPECT_EQ(high.Min, 2147483647);
    EXPECT_EQ(high.ToUSD, 3.f) << "a whole number is a number";
}

}  // namespace
}  // namespace gorlanth
