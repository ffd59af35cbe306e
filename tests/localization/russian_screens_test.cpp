// SPDX-License-Identifier: MIT
// A player who chose Russian meets no English on any screen: every text the game shows, in every panel and
// popup, is Russian apart from proper names, codes and numbers, and reads as a native speaker writes it.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "cashout/CashoutWorld.h"
#include "cashout/PromoCode.h"
#include "core/Buff.h"
#include "core/EngineClicker.h"
#include "core/SysNotification.h"
#include "core/UserData.h"
#include "events/CristmasEvent.h"
#include "localization/LocalizationManager.h"
#include "localization/LocalizationSystem.h"
#include "localization/ShownText.h"
#include "localization/TextStyle.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Label.h"
#include "services/TimeServer.h"

namespace gorlanth::testing {
namespace {

/// Latin words a Russian screen may show: names, codes and the language button that names English in
/// English.
const std::set<std::string> kAllowed = {
    "Gorlanth", "GORLANTH", "Instagram", "Telegram", "PayPal", "Visa", "Mastercard",
    "Payoneer", "English",  "UID",       "VAL",      "USD",    "EUR",  "RUB",
    "UAH",      "KZT",      "BYN",       "PLN",      "GBP",    "size",
};

/// The Latin words of `text` that are not allowed; a rich-text tag's name ("size") and an e-mail address
/// written as an example are not words a player reads.
std::vector<std::string> EnglishWords(const std::string& text) {
    std::vector<std::string> out;
    std::string word;
    bool inAddress = false;
    auto flush = [&] {
        if (!word.empty() && !inAddress && !kAllowed.contains(word)) out.push_back(word);
        word.clear();
    };
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const char c = i < text.size() ? text[i] : ' ';
        if (std::isalpha(static_cast<unsigned char>(c))) {
            word += c;
        } else if (c == '@') {
            inAddress = true;
            word.clear();
        } else {
            flush();
            if (std::isspace(static_cast<unsigned char>(c))) inAddress = false;
        }
    }
    return out;
}

TEST(RussianScreens, TheLatinWordCheckFindsEnglishAndPassesNamesAndCodes) {
    struct Case {
        const char* text;
        std::vector<std::string> english;
    };
    const Case cases[] = {
        {"Загрузка...", {}},
        {"Loading...", {"Loading"}},
        {"Реклама - Gorlanth: ещё больше монстров", {}},
        {"4.000.000<size=45> звёзд</size>", {}},
        {"12.50<size=22>USD</size>", {}},
        {"Самый большой набор Stars", {"Stars"}},
        {"name@example.com", {}},
        {"30/s", {"s"}},
    };
    for (const Case& c : cases) EXPECT_EQ(EnglishWords(c.text), c.english) << c.text;
}

/// The Main scene in Russian from the first start, with a server clock the test sets and the simulated ad
/// network, as a Russian player's device starts it.
class RussianScreensTest : public ::testing::Test {
  protected:
    void SetUp() override { Begin("Russian"); }
    void Begin(const std::string& systemLanguage) {
        LocalizationManager::ResetForTests();
        world.systemLanguage = systemLanguage;
        world.withAds = true;
        world.adSettings.text = ShownAdvertText;
        world.Open({{"Other", 1, 10, 0.5f, 3}}, {{"GORLANTH", 5000, "Hype", "Yes"}});
        TimeServer& clock = world.engine->CreateObject("TestClock").AddComponent<TimeServer>();
        world.Get<CristmasEvent>().TimeServer = &clock;
        world.Run(0.1);
        clock.Cancel("UpdateDataNetwork");
    }
    void TearDown() override { LocalizationManager::ResetForTests(); }

    /// Every text of the scene a player could be shown, whether or not its object is shown now: labels,
    /// the drop-downs' captions and the input fields' hints.
    std::vector<std::pair<std::string, std::string>> Texts() {
        std::vector<std::pair<std::string, std::string>> out;
        for (Component* c : world.engine->AllComponents()) {
            const std::string where = c->Object().Name();
            if (auto* l = dynamic_cast<Label*>(c)) out.emplace_back(where, l->text);
            if (auto* d = dynamic_cast<Dropdown*>(c))
                for (int i = 0; i < static_cast<int>(d->options.size()); ++i)
                    out.emplace_back(where, d->Caption(i));
            if (auto* f = dynamic_cast<InputField*>(c)) out.emplace_back(where, f->placeholder);
        }
        return out;
    }
    /// Fails on each text with English in it; `typed` is what the player typed, shown back as it was.
    void ExpectRussian(const std::string& stage, const std::string& typed = "") {
        for (auto [where, text] : Texts()) {
            if (!typed.empty())
                for (std::size_t at; (at = text.find(typed)) != std::string::npos;)
                    text.erase(at, typed.size());
            EXPECT_EQ(EnglishWords(text), std::vector<std::string>{})
                << stage << ": " << where << " \"" << text << "\"";
            EXPECT_EQ(RussianStyleFaults(text), std::vector<std::string>{})
                << stage << ": " << where << " \"" << text << "\"";
        }
    }
    std::string Message() { return SysNotification::Instance->tMain->text; }

    CashoutWorld world;
};

TEST_F(RussianScreensTest, EveryScreenAndMessageIsRussian) {
    Buff& buff = world.Get<Buff>();
    buff.Btn_Click_x3();
    buff.Btn_Click_MoreClick();
    buff.Btn_Click_Point();
    buff.fBuff_FreeCoins = 0;
    world.Run(1.1);
    ExpectRussian("the game with every boost running");
    world.Get<EngineClicker>().ActiveClicker();
    buff.ActiveBuff_x3();
    world.Run(0.1);
    ExpectRussian("the switches off");

    // Every message of the cash-out: promo codes, payment details, the payout request.
    PromoCode& promo = *world.promo;
    for (const char* code : {"NOPE1", "GORLANTH", "GORLANTH"}) {
        promo.promocodeEnter->text = code;
        promo.CheckCode();
        ExpectRussian(std::string("the promo code ") + code, code);
    }
    world.prefs.SetString("PromoCode_Referral", "");
    promo.promocodeEnter->text = "GORLANTH";
    promo.CheckCode();
    ExpectRussian("a second code of a kind once redeemed", "GORLANTH");
    struct Details {
        const char* email;
        int system;
        const char* number;
    };
    for (const Details& d : {Details{"", 0, ""}, Details{"a@b.cd", 0, ""}, Details{"a@b.cd", 1, "12"}}) {
        promo.tEmail->text = d.email;
        promo.tPaySystem->Choose(d.system);
        promo.tPayment->text = d.number;
        const std::string before = Message();
        promo.SavePayment();
        EXPECT_NE(Message(), before) << "each fault has its own message";
        ExpectRussian(std::string("saving the details ") + d.email);
    }
    world.prefs.SetString("Payment_Email", "");
    world.Get<UserData>().CurrencyPlus(4000000);
    world.Slide(1);
    world.Run(1.1);
    promo.BtnBuyGems();
    world.Run(3);
    ExpectRussian("a payout without the details");

    // Christmas: the claim open.
    CristmasEvent& christmas = world.Get<CristmasEvent>();
    christmas.TimeServer->TimeServerUnix = 1766491200;
    christmas.TimeServer->isLoaded = true;
    christmas.TimeServer->isHttpError = false;
    christmas.TimeServer->isNetworkError = false;
    world.Run(1.1);
    ASSERT_FALSE(christmas.tTime->text.empty());
    ExpectRussian("Christmas with the claim open");

    // The house advert on screen.
    world.ads->ForceAvailability(true);
    world.Run(0.1);
    world.ads->ShowRewardedVideo("DefaultRewardedVideo");
    world.Run(0.5);
    ExpectRussian("an advert");
}

// The promo reward's noun agrees with its number, as the message comes from the redemption itself.
TEST_F(RussianScreensTest, APromoRewardTakesTheFormItsNumberAsks) {
    const struct {
        int reward;
        const char* stars;
    } cases[] = {{1, "+1 звезда"},   {2, "+2 звезды"},   {5, "+5 звёзд"},     {11, "+11 звёзд"},
                 {21, "+21 звезда"}, {22, "+22 звезды"}, {111, "+111 звёзд"}, {1000000, "+1000000 звёзд"}};
    PromoCode& promo = *world.promo;
    for (const auto& c : cases) {
        world.config->List_PromoCode.promocode = {{"GIFT", c.reward, "Hype", "Yes"}};
        world.prefs.SetString("PromoCode_Referral", "");
        world.prefs.SetInt("PromoCode_Pay", 0);
        promo.promocodeEnter->text = "GIFT";
        promo.CheckCode();
        EXPECT_EQ(Message(), std::string("Код «GIFT» активирован!\n") + c.stars);
    }
}

TEST_F(RussianScreensTest, TheStartSceneIsRussianFromItsFirstFrame) {
    world.Start("Start");
    // Before any frame has run: the tables are read when the scene is made.
    ExpectRussian("the start scene, before its first frame");
    world.Run(0.1);
    ExpectRussian("the start scene");
}

// A switch of language rewrites every text on screen in the same call, not label by label as each one's own
// code next runs; and back in English each text reads exactly as before.
TEST_F(RussianScreensTest, SwitchingLanguageRelabelsEverythingAtOnce) {
    world.engine.reset();
    world.prefs.SetString("Language", "English");
    Begin("English");
    Buff& buff = world.Get<Buff>();
    buff.Btn_Click_Point();
    world.Get<EngineClicker>().ActiveClicker();
    CristmasEvent& christmas = world.Get<CristmasEvent>();
    christmas.TimeServer->TimeServerUnix = 1766491200;
    christmas.TimeServer->isLoaded = true;
    christmas.TimeServer->isHttpError = false;
    christmas.TimeServer->isNetworkError = false;
    world.Slide(1);
    world.Run(1.1);
    SysNotification::Instance->SetText("12");
    world.Run(0.1);
    struct Seen {
        const char* what;
        std::string text;
    };
    auto seen = [&] {
        return std::vector<Seen>{
            {"level", buff.tBuff_Point->text},
            {"rate", world.Get<EngineClicker>().Obj_Clicker->Child(2).GetComponent<Label>()->text},
            {"claim", christmas.tTime->text},
            {"title", SysNotification::Instance->tTitle->text},
            {"stars", world.promo->tDarkCoin->text},
            {"pack", world.promo->tDescription->text},
            {"no system", world.promo->tPaySystem->Caption(0)},
        };
    };
    const std::vector<Seen> english = seen();
    const std::vector<Seen> expected = {
        {"level", "lvl - 1"},
        {"rate", "30/s"},
        {"claim", "Claim!"},
        {"title", "Notification"},
        {"stars", "2.000.000<size=45> Stars</size>"},
        {"pack", "The smallest and most affordable stars pack."},
        {"no system", "Not selected"},
    };
    ASSERT_EQ(english.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(english[i].text, expected[i].text) << expected[i].what;

    world.Get<LocalizationSystem>().SetNewLang("Russian");
    // The game's own texts change in the very call that switched...
    const std::vector<Seen> russian = seen();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_FALSE(russian[i].text.empty()) << expected[i].what;
        EXPECT_NE(russian[i].text, expected[i].text) << expected[i].what;
    }
    // ... and the ad network's banner, which follows between frames, by the next frame.
    world.Run(1.0 / 60);
    ExpectRussian("the frame after the switch");

    world.Get<LocalizationSystem>().SetNewLang("English");
    const std::vector<Seen> back = seen();
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(back[i].text, expected[i].text) << expected[i].what;
}

}  // namespace
}  // namespace gorlanth::testing
