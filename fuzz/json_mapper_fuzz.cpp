// SPDX-License-Identifier: MIT
// Maps arbitrary text onto a record with every kind of field the mapper knows: it either fills the record or
// raises JsonMapError, and a filled record read back from its own JSON is the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/JsonMapper.h"

namespace {

struct Row {
    std::string Country;
    int Min = 0;
    float ToUSD = 0;
    bool operator==(const Row&) const = default;
    template <class B>
    static void Describe(B& b) {
        b.Field("Country", &Row::Country);
        b.Field("Min", &Row::Min);
        b.Field("ToUSD", &Row::ToUSD);
    }
};

struct Record {
    std::vector<Row> rows;
    std::vector<std::vector<int>> grid;
    Row one;
    std::int64_t big = 0;
    std::uint8_t small = 0;
    double ratio = 0;
    bool flag = false;
    std::string text;
    bool operator==(const Record&) const = default;
    template <class B>
    static void Describe(B& b) {
        b.Field("rows", &Record::rows);
        b.Field("grid", &Record::grid);
        b.Field("one", &Record::one);
        b.Field("big", &Record::big);
        b.Field("small", &Record::small);
        b.Field("ratio", &Record::ratio);
        b.Field("flag", &Record::flag);
        b.Field("text", &Record::text);
    }
};

nlohmann::json RowJson(const Row& r) {
    return {{"Country", r.Country}, {"Min", r.Min}, {"ToUSD", r.ToUSD}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Record record;
    try {
        record = gorlanth::JsonMapper::FromJson<Record>(text);
    } catch (const gorlanth::JsonMapError&) {
        return 0;  // any other exception escapes and fails the run
    }
    nlohmann::json back = nlohmann::json::object();
    back["rows"] = nlohmann::json::array();
    for (const auto& r : record.rows) back["rows"].push_back(RowJson(r));
    back["grid"] = record.grid;
    back["one"] = RowJson(record.one);
    back["big"] = record.big;
    back["small"] = record.small;
    back["ratio"] = record.ratio;
    back["flag"] = record.flag;
    back["text"] = record.text;
    const std::string again = back.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
    if (!(gorlanth::JsonMapper::FromJson<Record>(again) == record)) std::abort();
    return 0;
}
