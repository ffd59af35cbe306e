// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "core/PrefKeys.h"
#include "services/InitIP.h"
#include "support/OnlineFixture.h"

namespace gorlanth {
namespace {

// Runs InitIP's country lookup against a fake web client and compares the services asked, the
// location found and the profile keys written. The three addresses stand in the order in which the
// lookup turns to them. Spawn makes a component with a small country table, Lookup steps its
// sequence frame by frame and answers the open requests, and Keys reads the outcome from prefs.
// The profile outlives a Spawn, so a test that needs a first lookup has to clear it, and one about
// repeated lookups must not.
const char* kGeo1 = "https://geo1/json/";
const char* kGeo2 = "http://geo2/json/";
const char* kGeo3 = "http://geo3/";

class InitIPTest : public ::testing::Test, protected testing::OnlineFixture {
  protected:
    /// A fresh InitIP; the one of an earlier lookup (kept across loads) goes first.
    InitIP& Spawn() {
        if (InitIP* old = InitIP::Instance) {
            // InitIP::Instance still points to the earlier component, so that one is destroyed and
            // a frame passes before the new one is made.
            engine.Destroy(old->Object());
            RunFrames(1);
        }
        InitIP* ip = nullptr;
        LoadScene([&](Engine& e) {
            ip = &e.CreateObject("InitIP").AddComponent<InitIP>();
            // The two Russia rows differ in currency, which shows which of several matches is
            // taken. The Other row, without a code, is what a lookup ends on when no service names
            // a country.
            ip->DataCountry = {{"Germany", "DE", "Euro", "EUR"},
                               {"Russia", "RU", "Ruble", "RUB"},
                               {"Russia", "RU", "Russian ruble", "RUB2"},
                               {"Other", "", "Dollar", "USD"}};
        });
        return *ip;
    }
    /// Runs the lookup, answering each service from `answers` (a missing one stays unanswered); returns
    /// the addresses asked, in order.
    std::vector<std::string> Lookup(InitIP& ip, const std::map<std::string, WebResponse>& answers) {
        // SetCountry is a sequence that pauses while a request is open, so it advances with the
        // frames run below and not inside this call.
        ip.StartSequence("SetCountry", ip.SetCountry());
        std::vector<std::string> asked;
        // Three services need at most three rounds of answer and frame; five leave room to notice
        // a request too many. A request without an answer stays open and would be listed again in
        // each round.
        for (int i = 0; i < 5; ++i) {
            for (const auto* s : fake->Open()) {
                asked.push_back(s->info.url);
                auto it = answers.find(s->info.url);
                if (it != answers.end()) fake->Finish(s->id, it->second);
            }
            RunFrames(1);
        }
        return asked;
    }
    std::map<std::string, std::string> Keys() const {
        // A key that was never written is left out, not shown as empty. The difference matters for
        // the unknown country, where the first-time keys are absent and the duplicates are present
        // but empty.
        std::map<std::string, std::string> out;
        for (TextKey k : {keys::Data_Country, keys::Data_Country_Currency, keys::Data_Country_IP,
                          keys::Data_Country_Duplicate, keys::Data_Country_Currency_Duplicate,
                          keys::Data_Country_IP_Duplicate})
            if (Has(prefs, k)) out[std::string(k.text)] = Read(prefs, k);
        return out;
    }
};

using R = WebResponse;

// The answers by address, then what has to follow: the addresses asked in order, the three fields
// of UserLocation and the exact set of profile keys.
struct ChainCase {
    const char* name;
    std::map<std::string, WebResponse> answers;
    std::vector<std::string> asked;
    std::string ip, countryByIP, currencyCode;
    std::map<std::string, std::string> keys;
};

TEST_F(InitIPTest, TheChainAsksTheNextServiceOnlyWhenItMustAndWritesTheProfile) {
    // RUB2 and not RUB, because the later of the two Russia rows supplies the currency.
    const std::map<std::string, std::string> russia = {{"Data_Country", "Russia"},
                                                       {"Data_Country_Currency", "RUB2"},
                                                       {"Data_Country_IP", "5.6.7.8"},
                                                       {"Data_Country_Duplicate", "Russia"},
                                                       {"Data_Country_Currency_Duplicate", "RUB2"},
                                                       {"Data_Country_IP_Duplicate", "5.6.7.8"}};
    // The services name their fields differently: the first gives the country as country_name, the
    // second the address as query. An answer without a country passes the turn, but one that has a
    // country ends the chain even without an address, as with Atlantis. A third service that
    // answers {} leads to the fallback values, while one whose request fails leaves everything
    // unwritten.
    const ChainCase cases[] = {
        {"service 1 knows",
         {{kGeo1, R::Success(R"({"ip":"1.2.3.4","country_name":"Germany","country":"DE"})")}},
         {kGeo1},
         "1.2.3.4",
         "Germany",
         "EUR",
         {{"Data_Country", "Germany"},
          {"Data_Country_Currency", "EUR"},
          {"Data_Country_IP", "1.2.3.4"},
          {"Data_Country_Duplicate", "Germany"},
          {"Data_Country_Currency_Duplicate", "EUR"},
          {"Data_Country_IP_Duplicate", "1.2.3.4"}}},
        {"an object without keys passes the turn; the last of two equal rows wins",
         {{kGeo1, R::Success(R"({"error":true})")},
          {kGeo2, R::Success(R"({"query":"5.6.7.8","country":"Russia"})")}},
         {kGeo1, kGeo2},
         "5.6.7.8",
         "Russia",
         "RUB2",
         russia},
        {"a failed request and a page that is not JSON pass the turn too",
         {{kGeo1, R::HttpFailure(503, "HTTP 503", "<html>busy</html>")},
          {kGeo2, R::Success("<html>")},
          {kGeo3, R::Success(R"({"ip":"5.6.7.8","country":"Russia"})")}},
         {kGeo1, kGeo2, kGeo3},
         "5.6.7.8",
         "Russia",
         "RUB2",
         russia},
        {"nobody knows: the fallback and the Other row",
         {{kGeo1, R::Success("{}")}, {kGeo2, R::Success("{}")}, {kGeo3, R::Success("{}")}},
         {kGeo1, kGeo2, kGeo3},
         "NotFindIP",
         "Other",
         "USD",
         {{"Data_Country", "Other"},
          {"Data_Country_Currency", "USD"},
          {"Data_Country_IP", "NotFindIP"},
          {"Data_Country_Duplicate", "Other"},
          {"Data_Country_Currency_Duplicate", "USD"},
          {"Data_Country_IP_Duplicate", "NotFindIP"}}},
        {"service 3 failing ends the lookup with nothing written",
         {{kGeo1, R::ConnectionFailure("refused")},
          {kGeo2, R::ConnectionFailure("refused")},
          {kGeo3, R::ConnectionFailure("Request timeout")}},
         {kGeo1, kGeo2, kGeo3},
         "",
         "",
         "",
         {}},
        {"a country not in the table, and a country without an IP",
         {{kGeo1, R::Success(R"({"country_name":"Atlantis"})")}},
         {kGeo1},
         "",
         "Atlantis",
         "",
         {{"Data_Country_Duplicate", ""},
          {"Data_Country_Currency_Duplicate", ""},
          {"Data_Country_IP_Duplicate", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the first-time keys of the previous case would stay and keep the new values
        // out.
        prefs.DeleteAll();
        InitIP& ip = Spawn();
        EXPECT_EQ(Lookup(ip, c.answers), c.asked);
        EXPECT_EQ(ip.UserLocation.IP, c.ip);
        EXPECT_EQ(ip.UserLocation.CountryByIP, c.countryByIP);
        EXPECT_EQ(ip.UserLocation.CurrencyCode, c.currencyCode);
        EXPECT_EQ(Keys(), c.keys);
    }
}

TEST_F(InitIPTest, FirstTimeKeysKeepTheFirstValuesAndTheDuplicatesFollowTheLatest) {
    InitIP& ip = Spawn();
    Lookup(ip, {{kGeo1, R::Success(R"({"ip":"1.2.3.4","country_name":"Germany"})")}});
    // The profile is deliberately not cleared here, so the second lookup finds the keys of the
    // first.
    InitIP& again = Spawn();
    Lookup(again, {{kGeo1, R::Success(R"({"ip":"5.6.7.8","country_name":"Russia"})")}});
    // A copy that is not const, as reading a map with [] may insert. A missing key then reads as
    // an empty text and fails its comparison.
    auto keys = Keys();
    EXPECT_EQ(keys["Data_Country"], "Germany");
    EXPECT_EQ(keys["Data_Country_IP"], "1.2.3.4");
    EXPECT_EQ(keys["Data_Country_Duplicate"], "Russia");
    // The currency follows the country of the latest lookup: Russia gives RUB2, although
    // Data_Country still says Germany.
    EXPECT_EQ(keys["Data_Country_Currency_Duplicate"], "RUB2");
    EXPECT_EQ(keys["Data_Country_IP_Duplicate"], "5.6.7.8");
    EXPECT_TRUE(Logged("{InitIP} - Used First Server"));
}

}  // namespace
}  // namespace gorlanth
