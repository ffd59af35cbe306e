// SPDX-License-Identifier: MIT
#include "cashout/PriceRow.h"

#include <algorithm>
#include <cmath>

#include "cashout/PromoCode.h"
#include "platform/util/Culture.h"

namespace gorlanth {

namespace {

// Picks the price row for a country and writes the withdrawal panel's texts from it. Choosing and
// comparing rows, the Stars text and the pack lookup need no object; the other texts come from a
// PriceRow built on the chosen row and a culture. The pack lookup takes the first tier whose bound
// is not exceeded, so the table must stay sorted by rising bound.
struct Tier {
    float bound;  // per mille of the slider's maximum
    PriceRow::Pack pack;
};
constexpr Tier kTiers[] = {
    {140, {55, shown::kPackSmallest}}, {280, {65, shown::kPackPopular}}, {480, {75, shown::kPackMedium}},
    {560, {85, shown::kPackMedium}},   {700, {95, shown::kPackLargest}}, {840, {100, shown::kPackLargest}},
};
constexpr PriceRow::Pack kTopPack = {105, shown::kPackLargest};

}  // namespace

const pricedata* PriceRow::Choose(const std::vector<pricedata>& rows, const std::string& country) {
    if (rows.empty()) return nullptr;
    for (const pricedata& row : rows)
        if (row.Country == country) return &row;
    return &rows.back();
}

bool PriceRow::Same(const pricedata& a, const pricedata& b) {
    return a.Country == b.Country && a.Min == b.Min && a.Max == b.Max && a.ToUSD == b.ToUSD &&
           a.NeedWatch == b.NeedWatch;
}

std::string PriceRow::StarsText(float units) {
    const long long stars = std::llround(static_cast<double>(units) * PromoCode::kStarsPerUnit);
    return FormatN0(stars) + "<size=45> " + Shown(shown::kStarsAmount, {std::int64_t{stars}}) + "</size>";
}

const PriceRow::Pack& PriceRow::PackFor(float units, float max) {
    // Bounds are inclusive and scale with the slider. At a maximum of 200 the first two are 28 and
    // 56, so 50 units get the icon of size 65; above 168 no tier fits and kTopPack is used.
    for (const Tier& t : kTiers)
        if (units <= max * t.bound / 1000.f) return t.pack;
    return kTopPack;
}

std::string PriceRow::MinText() const {
    return culture_.FormatInt(row_.Min);
}

std::string PriceRow::MaxText() const {
    return culture_.FormatInt(row_.Max);
}

std::string PriceRow::CurrencyCode(const std::string& located) const {
    return row_.Country != "Other" ? located : "USD";
}

std::string PriceRow::MoneyText(float units, bool unlocked, const std::string& currencyCode) const {
    const float price = units * row_.ToUSD;
    // A whole price reads "15.00"; one with a fraction gets its two decimals rather than "1.5.00".
    auto withCents = [&](float value) {
        return value == std::trunc(value) ? culture_.FormatNumber(value) + ".00"
                                          : culture_.FormatFixed(value, 2);
    };
    if (!unlocked) return withCents(price) + "<size=21>VAL</size>";
    // A comma in the culture's own writing of the rate selects this branch. The price gets two
    // decimals and its comma becomes a point: 4.5 is formatted as 4,50 and shown as 4.50.
    if (culture_.FormatNumber(row_.ToUSD).find(',') != std::string::npos) {
        std::string text = culture_.FormatFixed(price, 2) + "<size=22>" + currencyCode + "</size>";
        std::replace(text.begin(), text.end(), ',', '.');
        return text;
    }
    return withCents(price) + "<size=22>" + currencyCode + "</size>";
}

}  // namespace gorlanth
