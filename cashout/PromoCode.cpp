#include "cashout/PromoCode.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <regex>
#include <stdexcept>

#include "cashout/Rc4.h"
#include "cashout/ReportCipher.h"
#include "core/Buff.h"
#include "core/ProfileCounter.h"
#include "core/SysNotification.h"
#include "core/UserData.h"
#include "localization/LocalizationManager.h"
#include "platform/analytics/Analytics.h"
#include "platform/anim/Animation.h"
#include "platform/appstore/AppStore.h"
#include "platform/engine/Engine.h"
#include "platform/log/DebugLog.h"
#include "platform/net/WebClient.h"
#include "platform/online/OnlineFacilities.h"
#include "platform/settings/Settings.h"
#include "platform/store/Preferences.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Label.h"
#include "services/AppRemoteConfig.h"
#include "services/InitIP.h"
#include "services/InternetAccess.h"

namespace gorlanth {

namespace {

constexpr const char* kAdsWatched[4] = {
    "DataUser_AdsWatched_Reward_Btn_0", "DataUser_AdsWatched_Reward_Btn_1",
    "DataUser_AdsWatched_Reward_Btn_2", "DataUser_AdsWatched_Reward_FreeCoin"};
constexpr const char* kAdsClicked[4] = {"DataUser_AdsClick_Reward_Btn_0", "DataUser_AdsClick_Reward_Btn_1",
                                        "DataUser_AdsClick_Reward_Btn_2",
                                        "DataUser_AdsClick_Reward_FreeCoin"};

// Delays of the sub-panels, game seconds.
constexpr float kSubPanelLock = 0.525f;

struct Tier {
    float bound;  // per mille of the slider's maximum
    float icon;
    const char* description;
};
constexpr Tier kTiers[] = {
    {140, 55, "The smallest and most affordable stars pack."},
    {280, 65, "The most popular stars pack among users."},
    {480, 75, "Medium and more affordable stars pack."},
    {560, 85, "Medium and more affordable stars pack."},
    {700, 95, "Very largest stars pack available."},
    {840, 100, "Very largest stars pack available."},
};
constexpr Tier kTopTier = {0, 105, "Very largest stars pack available."};

const Settings* SettingsOf(const Engine& engine) {
    const OnlineFacilities* o = engine.Online();
    return o ? o->settings : nullptr;
}

void PlayClip(GameObject* object, const char* clip) {
    if (!object) return;
    if (Animation* a = object->GetComponent<Animation>()) a->Play(clip);
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

void PromoCode::Describe(ClassBuilder<PromoCode>& c) {
    c.Field("URL", &PromoCode::URL)
        .Field("encodedText", &PromoCode::encodedText)
        .Field("UICode", &PromoCode::UICode)
        .Field("UIDetails", &PromoCode::UIDetails)
        .Field("UIWithdrawal", &PromoCode::UIWithdrawal)
        .Field("bCode", &PromoCode::bCode)
        .Field("bDetails", &PromoCode::bDetails)
        .Field("bCodeWait", &PromoCode::bCodeWait)
        .Field("bDetailsWait", &PromoCode::bDetailsWait)
        .Field("Slider", &PromoCode::Slider)
        .Field("DarkImg", &PromoCode::DarkImg)
        .Field("CoinsButton", &PromoCode::CoinsButton)
        .Field("tDescription", &PromoCode::tDescription)
        .Field("tPrice", &PromoCode::tPrice)
        .Field("tDarkCoin", &PromoCode::tDarkCoin)
        .Field("tMin", &PromoCode::tMin)
        .Field("tMax", &PromoCode::tMax)
        .Field("tEmail", &PromoCode::tEmail)
        .Field("tPaySystem", &PromoCode::tPaySystem)
        .Field("tPayment", &PromoCode::tPayment)
        .Field("pricecode", &PromoCode::pricecode)
        .Field("promocodeEnter", &PromoCode::promocodeEnter)
        .Field("List_PromoCode", &PromoCode::List_PromoCode)
        .Field("BlockBtnRecive", &PromoCode::BlockBtnRecive)
        .Op("FindCurrentPrice", &PromoCode::FindCurrentPrice)
        .Op("ValueChanged", &PromoCode::ValueChanged)
        .Op("OnValueEdit", &PromoCode::OnValueEdit)
        .Op("CheckCode", &PromoCode::CheckCode)
        .Op("BtnBuyGems", &PromoCode::BtnBuyGems)
        .Op("Send", &PromoCode::Send)
        .Op("DataClear", &PromoCode::DataClear)
        .Op("SavePayment", &PromoCode::SavePayment)
        .Op("LoadPayment", &PromoCode::LoadPayment)
        .Op("OnAnimationCode", &PromoCode::OnAnimationCode)
        .Op("OnAnimationDetails", &PromoCode::OnAnimationDetails)
        .Op("CodeWait", &PromoCode::CodeWait)
        .Op("DetailsWait", &PromoCode::DetailsWait)
        .Op("CloseCode", &PromoCode::CloseCode)
        .Op("CloseDetails", &PromoCode::CloseDetails)
        .Op("Btn_OpenInstagram", &PromoCode::Btn_OpenInstagram)
        .Op("Btn_OpenTelegram", &PromoCode::Btn_OpenTelegram)
        .Op("GetData", &PromoCode::GetData)
        .Op("GetTotalP", &PromoCode::GetTotalP)
        .Op("GetTotalPSession", &PromoCode::GetTotalPSession)
        .Op("GetTotalRevenue", &PromoCode::GetTotalRevenue)
        .Op("GetTotalRevenueSession", &PromoCode::GetTotalRevenueSession)
        .Op("GetTotalAds", &PromoCode::GetTotalAds)
        .Op("GetTotalAdsClick", &PromoCode::GetTotalAdsClick);
}

std::int64_t PromoCode::StarsFor(float units) {
    const double stars = static_cast<double>(units) * static_cast<double>(kStarsPerUnit);
    if (!(stars > 0)) return 0;
    if (stars >= 9.0e18) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(stars);
}

void PromoCode::OnCreate() {
    if (const Settings* settings = SettingsOf(GetEngine())) URL = settings->payout_form;
}

void PromoCode::OnFirstRun() {
    Schedule("FindCurrentPrice", &PromoCode::FindCurrentPrice, 0.f, 1.f);
    Schedule("ValueChanged", &PromoCode::ValueChanged, 0.f, 1.f);
}

std::vector<std::uint8_t> PromoCode::Encrypt(const std::vector<std::uint8_t>& pwd,
                                             const std::vector<std::uint8_t>& data) {
    return Rc4(pwd, data);
}

std::vector<std::uint8_t> PromoCode::Decrypt(const std::vector<std::uint8_t>& pwd,
                                             const std::vector<std::uint8_t>& data) {
    return Rc4(pwd, data);
}

float PromoCode::Amount() const {
    if (!Slider) throw std::logic_error("PromoCode - no Slider to read the amount from");
    return Slider->Value();
}

float PromoCode::RaiseSum(const char* sumKey, const char* revenueKey, float v) {
    Preferences& p = GetEngine().Prefs();
    const float sum = p.GetFloat(sumKey) + v;
    p.SetFloat(sumKey, sum);
    return p.GetFloat(revenueKey) - sum;
}

float PromoCode::GetTotalP() {
    return RaiseSum("UserP", "UserTR_Ads", Amount());
}

float PromoCode::GetTotalPSession() {
    return RaiseSum("UserPS", "UserTRS_Ads", Amount());
}

std::string PromoCode::GetTotalRevenue() {
    return GetEngine().GetCulture().FormatFixed(GetEngine().Prefs().GetFloat("UserTR_Ads"), 3);
}

std::string PromoCode::GetTotalRevenueSession() {
    return GetEngine().GetCulture().FormatFixed(GetEngine().Prefs().GetFloat("UserTRS_Ads"), 3);
}

std::int32_t PromoCode::SumOfInts(const char* const (&keys)[4]) const {
    const Preferences& p = GetEngine().Prefs();
    // Held at the 32-bit ends rather than wrapping into a negative count.
    std::int32_t sum = 0;
    for (const char* key : keys) sum = AddClamped(sum, p.GetInt(key));
    return sum;
}

std::int32_t PromoCode::GetTotalAds() {
    return SumOfInts(kAdsWatched);
}

std::int32_t PromoCode::GetTotalAdsClick() {
    return SumOfInts(kAdsClicked);
}

std::string PromoCode::GetData() {
    return BuildReport(Amount());
}

std::string PromoCode::BuildReport(float v) {
    if (!pricecode) throw std::logic_error("PromoCode - no price row to build the report with");
    const pricedata row = *pricecode;

    Engine& engine = GetEngine();
    const Preferences& p = engine.Prefs();
    const Culture& culture = engine.GetCulture();
    auto number = [&](float value) { return culture.FormatNumber(value); };
    auto whole = [&](long long value) { return culture.FormatInt(value); };
    auto integer = [&](const char* key) { return whole(p.GetInt(key)); };
    auto text = [&](const char* key) { return p.GetString(key); };
    auto stored = [&](const char* key) { return p.GetFloat(key); };

    // The two profit totals write the profile: one each, in this order, before anything else is read.
    const float profit = RaiseSum("UserP", "UserTR_Ads", v);
    const float profitSession = RaiseSum("UserPS", "UserTRS_Ads", v);
    const std::int32_t ads = GetTotalAds();
    const float stars = v * kStarsPerUnit;

    std::string r;
    r += "ID - " + number(v) + "$ - " + number(v * row.ToUSD) + "(" + text("Data_Country_Currency") + "/" +
         text("Data_Country_Currency_Duplicate") + ")";
    r += "\n$Profit - [" + number(profit) + "*" + number(profitSession) + "]";
    r += "\n$Revenue - " + GetTotalRevenue() + "*" + GetTotalRevenueSession();
    r += "\n$Rev. Ads - " + culture.FormatFixed(stored("UserTR_Ads"), 3) + "*" +
         culture.FormatFixed(stored("UserTRS_Ads"), 3) + " - [" + whole(ads) + "]";
    r += "\nAds R*B - [" + whole(GetTotalAdsClick()) + "*" + whole(ads) + "] - [" +
         integer("DataUser_AdsShow_Banner") + "]";
    r += "\nOfferwall - [" + integer("Data_Mode_Offerwall_Count") + "*" +
         integer("Data_Mode_Offerwall_Credits_Total") + "*" + integer("Data_Mode_Offerwall_Credits_Income") +
         "]";
    r += "\nGameInfo - " + integer("DataUser_ClickedEnemy") + "*" + integer("DataUser_EnemyKill") + "*" +
         integer("DataUser_ClickedEnemy_Auto");
    r += "\nBuff - " + integer("Buff_x3") + "*" + integer("Buff_Point") + "*" + integer("Buff_MoreClick");
    const std::int32_t playedTotal = p.GetInt("DataUser_TimePlayed_Total");
    const std::int32_t played = p.GetInt("DataUser_TimePlayed");
    r += "\nTime - [" + integer("DataUser_GameOpened_Total") + "*" + integer("DataUser_GameOpened") +
         "] - [" + whole(playedTotal) + "*" + whole(played) + "] - [" +
         culture.FormatFixed(static_cast<float>(playedTotal) / 3600.f, 2) + "*" +
         culture.FormatFixed(static_cast<float>(played) / 3600.f, 2) + "]";
    r += "\nVouchers - [" + whole(static_cast<long long>(p.GetInt("Vouchers_Used")) + 1) + "*" +
         number(stars) + "*" + number(row.ToUSD) + "] - [" + text("PromoCode_Referral") + "*" +
         integer("PromoCode_Referral_Reward") + "]";
    const std::int32_t balance = p.GetInt("DataUser_CurrencyStar");
    r += "\nCurrency - " + whole(balance) + "*" + number(static_cast<float>(balance) - stars);
    r += "\nGameData - " + text("Data_Country") + "*" + text("Data_Country_Duplicate") + "*" +
         engine.Facilities().systemLanguage + "*" + GORLANTH_VERSION + "*(" +
         whole(AppRemoteConfig::GameBundleVersion) + ")";
    r += "\nID - " + text("DataUser_Name") + "*" + text("DataUser_DeviceID");
    r += "\nIP - " + text("Data_Country_IP") + "**" + text("Data_Country_IP_Duplicate");
    r += "\nDate - " + text("DataUser_Date_Registration") + "**" + text("DataUser_Date_PayOut") + "**" +
         text("DataUser_Date_PayOut_Old");
    return r;
}

// ---- Withdrawal panel and pricing ----

void PromoCode::FindCurrentPrice() {
    const AppRemoteConfig* config = AppRemoteConfig::Instance;
    if (!config) return;
    const std::vector<pricedata>& rows = config->List_PayoutCountry.payout_country;
    if (rows.empty()) return;
    const std::string country = GetEngine().Prefs().GetString("Data_Country");
    const pricedata* chosen = &rows.back();
    for (const pricedata& row : rows) {
        if (row.Country == country) {
            chosen = &row;
            break;
        }
    }
    // A copy: the table is replaced by every applied fetch, the row stays as it was chosen.
    if (!pricecode || pricecode->Country != chosen->Country || pricecode->Min != chosen->Min ||
        pricecode->Max != chosen->Max || pricecode->ToUSD != chosen->ToUSD ||
        pricecode->NeedWatch != chosen->NeedWatch)
        pricecode = std::make_shared<const pricedata>(*chosen);
    const Culture& culture = GetEngine().GetCulture();
    if (Slider) {
        Slider->minValue = static_cast<float>(pricecode->Min);
        Slider->maxValue = static_cast<float>(pricecode->Max);
        Slider->SetValue(Slider->value);
    }
    if (tMin) tMin->SetText(culture.FormatInt(pricecode->Min));
    if (tMax) tMax->SetText(culture.FormatInt(pricecode->Max));
}

void PromoCode::ValueChanged() {
    if (!Slider) return;
    const float v = Slider->Value();
    if (tDarkCoin)
        tDarkCoin->SetText(FormatN0(std::llround(static_cast<double>(v) * kStarsPerUnit)) +
                           "<size=45> Stars</size>");
    if (!pricecode) return;
    const pricedata& row = *pricecode;
    const Culture& culture = GetEngine().GetCulture();
    const Preferences& p = GetEngine().Prefs();

    const float price = v * row.ToUSD;
    std::string code = "USD";
    if (row.Country != "Other") code = InitIP::Instance ? InitIP::Instance->UserLocation.CurrencyCode : "";
    const bool unlocked = p.GetInt("OpenGemsPanel") != 0 || p.GetInt("PromoCode_Pay") != 0;
    // A whole price reads "15.00"; one with a fraction gets its two decimals rather than "1.5.00".
    auto withCents = [&](float value) {
        return value == std::trunc(value) ? culture.FormatNumber(value) + ".00"
                                          : culture.FormatFixed(value, 2);
    };
    if (tPrice) {
        std::string text;
        if (!unlocked) {
            text = withCents(price) + "<size=21>VAL</size>";
        } else if (culture.FormatNumber(row.ToUSD).find(',') != std::string::npos) {
            text = culture.FormatFixed(price, 2) + "<size=22>" + code + "</size>";
            std::replace(text.begin(), text.end(), ',', '.');
        } else {
            text = withCents(price) + "<size=22>" + code + "</size>";
        }
        tPrice->SetText(std::move(text));
    }

    const float max = Slider->maxValue;
    const Tier* tier = &kTopTier;
    for (const Tier& t : kTiers) {
        if (v <= max * t.bound / 1000.f) {
            tier = &t;
            break;
        }
    }
    if (tDescription) tDescription->SetText(tier->description);
    if (DarkImg) DarkImg->SetSize({tier->icon, tier->icon});

    if (BlockBtnRecive) return;
    SetPayoutButton(v != 0 && StarsFor(v) <= p.GetInt("DataUser_CurrencyStar"));
}

void PromoCode::SetPayoutButton(bool interactable) {
    if (!CoinsButton) return;
    if (Button* b = CoinsButton->GetComponent<Button>()) b->interactable = interactable;
}

void PromoCode::Notify(const std::string& message) {
    if (SysNotification* n = SysNotification::Instance) n->SetText(message);
}

// ---- Promo codes ----

void PromoCode::OnValueEdit() {
    if (!promocodeEnter) return;
    static const std::regex kNotLetterOrDigit("[^a-zA-Z0-9]");
    // Written straight into the field: the filtered text would only call this again.
    promocodeEnter->text = std::regex_replace(promocodeEnter->text, kNotLetterOrDigit, "");
}

void PromoCode::CheckCode() {
    if (!promocodeEnter || promocodeEnter->text.empty()) return;
    if (const AppRemoteConfig* config = AppRemoteConfig::Instance) List_PromoCode = config->List_PromoCode;
    const std::string typed = promocodeEnter->text;
    const std::string key = Lower(typed);
    Preferences& p = GetEngine().Prefs();
    const std::vector<promocode>& rows = List_PromoCode.promocode;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const promocode& row = rows[i];
        const std::string name = Lower(row.Name);
        if (row.Type == "Hype" && name == key) {
            if (p.GetString("PromoCode_Referral") == name) {
                Notify("Code \"" + typed + "\" - was activated!");
            } else if (p.GetInt("PromoCode_Pay") != 0) {
                Notify("Bonuses of this type have already been activated.");
            } else {
                Notify("Code \"" + typed + "\" - activated!\n+" + std::to_string(row.Reward) +
                       " Stars Coins");
                p.SetString("PromoCode_Referral", name);
                p.SetInt("PromoCode_Referral_Reward", row.Reward);
                if (UserData* user = GetEngine().FindObjectOfType<UserData>()) user->CurrencyPlus(row.Reward);
                p.SetInt("PromoCode_Pay", 1);
            }
            break;
        }
        if (i + 1 == rows.size()) Notify("Code \"" + typed + "\" - not found!");
    }
    promocodeEnter->text.clear();
}

// ---- Payout request ----

void PromoCode::BtnBuyGems() {
    // The one reading of the amount: the adverts needed, the report and the deduction all use it.
    if (BlockBtnRecive || !Slider || !pricecode) return;
    const float v = Slider->Value();
    Preferences& p = GetEngine().Prefs();
    // The refresh runs once a second; a drag and a press within that second must not outrun the balance.
    if (v == 0 || StarsFor(v) > p.GetInt("DataUser_CurrencyStar")) {
        ValueChanged();
        return;
    }
    requestUnits_ = v;
    BlockBtnRecive = true;
    SetPayoutButton(false);

    const std::string email = p.GetString("Payment_Email");
    const bool complete =
        email.size() >= 4 && email.find('@') != std::string::npos && email.find('.') != std::string::npos &&
        p.GetString("Payment_Card_Text") != "Null" && p.GetString("Payment_Card_Data").size() >= 2;
    if (complete) {
        InternetAccess* access = InternetAccess::Instance;
        if (!access) {
            OnProbe(false);
            return;
        }
        PromoCode* self = this;
        StartSequence("TestConnection", access->TestConnection([self](bool ok) { self->OnProbe(ok); }));
        return;
    }
    if (p.GetInt("OpenGemsPanel") != 1) {
        p.SetInt("OpenGemsPanel", 1);
        if (UIWithdrawal) UIWithdrawal->SetActive(true);
    }
    Notify("Fill in the data to send the payment!");
    if (!bDetails) OnAnimationDetails();
    BlockBtnRecive = false;
    SetPayoutButton(true);
}

void PromoCode::OnProbe(bool ok) {
    if (!ok) {
        BlockBtnRecive = false;
        SetPayoutButton(true);
        Notify("Check your internet connection and try again.");
        return;
    }
    Engine& engine = GetEngine();
    Preferences& p = engine.Prefs();
    const std::int64_t watched =
        static_cast<std::int64_t>(GetTotalAds()) + p.GetInt("DataUser_AdsShow_Inter") / 4;
    std::int64_t needed = static_cast<std::int64_t>(pricecode->NeedWatch) *
                          static_cast<std::int64_t>(std::trunc(requestUnits_));
    if (const AppRemoteConfig* config = AppRemoteConfig::Instance) {
        const std::string referral = p.GetString("PromoCode_Referral");
        for (const promocode& row : config->List_PromoCode.promocode) {
            if (row.Type == "Hype" && Lower(row.Name) == referral && row.Ads == "No") {
                needed = 0;
                break;
            }
        }
    }
    if (needed - watched > 0) {
        BlockBtnRecive = false;
        SetPayoutButton(true);
        Notify(LocalizationManager::Localize("Main.NeedWatchAds", {needed - watched}));
        return;
    }

    if (Buff* buff = engine.FindObjectOfType<Buff>(); buff && buff->BtnBuff_Point)
        buff->BtnBuff_Point->SetActive(true);
    p.SetString("DataUser_Date_PayOut_Old", p.GetString("DataUser_Date_PayOut"));
    p.SetString("DataUser_Date_PayOut",
                engine.GetCulture().FormatDateTime(engine.UtcNow(), "dd/MM/yyyy HH:mm:ss"));
    const std::string report = BuildReport(requestUnits_);
    BlockBtnRecive = true;
    SetPayoutButton(false);
    const Settings* settings = SettingsOf(engine);
    if (!settings) {
        // Nothing to encipher with and nowhere to send: the request fails as a refused one would.
        DebugLog::Get().Error("PromoCode - no settings: the payout request cannot be sent");
        BlockBtnRecive = false;
        Notify("Request was denied");
        return;
    }
    encodedText = EncipherReport(ToAsciiBytes(settings->report_pass_phrase.Reveal()), report);
    StartSequence("Post", Post());
}

Sequence PromoCode::Post() {
    Engine& engine = GetEngine();
    Preferences& p = engine.Prefs();
    const std::string url = URL;
    // Named before the co_await: g++ 12 cannot build a braced list inside one.
    const WebForm form = {{"emailAddress", p.GetString("Payment_Email")},
                          {"entry.785109500", encodedText},
                          {"entry.1417047358", p.GetString("Payment_Card_Text")},
                          {"entry.1143269957", p.GetString("Payment_Card_Data")}};
    const OnlineFacilities* online = engine.Online();
    WebRequest request = online && online->web ? online->web->Post(url, form) : WebRequest();
    WebResponse r = co_await request;
    DebugLog::Get().Info("[InternetAccess] - URI: " + url +
                         " Network Error: " + (r.IsNetworkError() ? "True" : "False"));
    if (!r.Ok()) {
        DebugLog::Get().Error(r.error);
        BlockBtnRecive = false;
        Notify("Request was denied");
        co_return;
    }
    BlockBtnRecive = false;
    // The amount read at the press, whatever the slider shows now; CurrencyMinus stops at zero.
    const std::int64_t stars = StarsFor(requestUnits_);
    UserData* user = engine.FindObjectOfType<UserData>();
    if (user) {
        user->CurrencyMinus(static_cast<int>(std::min<std::int64_t>(stars, std::numeric_limits<int>::max())));
        user->UpdateCurrency();
    }
    if (Buff* buff = engine.FindObjectOfType<Buff>()) buff->Update_Point();
    AddToProfileInt(p, "DataUser_PromoCode_Used_New", 1);
    DataClear();
    ValueChanged();
    engine.GetAnalytics().LogEvent("PayOutTotal", 1);
    engine.GetAnalytics().LogEvent("PayOut_" + std::to_string(p.GetInt("Vouchers_Used")), 1);
    Notify("Request was sent successfully.\nPayment will be received within 2-14 days.");
    DebugLog::Get().Info("Send");
}

void PromoCode::Send() {
    if (Slider) requestUnits_ = Slider->Value();
    StartSequence("Post", Post());
}

void PromoCode::DataClear() {
    Preferences& p = GetEngine().Prefs();
    for (const char* key : {"DataUser_AdsClick_Reward_Btn_0", "DataUser_AdsWatched_Reward_Btn_0",
                            "DataUser_AdsClick_Reward_Btn_1", "DataUser_AdsWatched_Reward_Btn_1",
                            "DataUser_AdsClick_Reward_Btn_2", "DataUser_AdsWatched_Reward_Btn_2",
                            "DataUser_AdsClick_Reward_FreeCoin", "DataUser_AdsWatched_Reward_FreeCoin",
                            "DataUser_EnemyKill", "DataUser_ClickedEnemy", "DataUser_ClickedEnemy_Auto",
                            "DataUser_AdsShow_Inter", "DataUser_AdsShow_Banner"})
        p.SetInt(key, 0);
    p.SetFloat("UserTRS_Ads", 0.f);
    p.SetInt("DataUser_TimePlayed", 0);
    p.SetInt("DataUser_GameOpened", 0);
}

void PromoCode::SavePayment() {
    const std::string email = tEmail ? tEmail->text : "";
    std::string system = "Null";
    int systemIndex = 0;
    if (tPaySystem && tPaySystem->value >= 0 &&
        tPaySystem->value < static_cast<int>(tPaySystem->options.size())) {
        systemIndex = tPaySystem->value;
        system = tPaySystem->options[systemIndex];
    }
    const std::string number = tPayment ? tPayment->text : "";
    if (email.find('@') == std::string::npos || email.find('.') == std::string::npos || email.size() < 5) {
        Notify("Fill in the field about your mail");
        return;
    }
    if (system == "Null") {
        Notify("Fill in the field about your payment system");
        return;
    }
    if (number.size() < 5) {
        Notify("Fill in the field about your billing number");
        return;
    }
    Preferences& p = GetEngine().Prefs();
    p.SetString("Payment_Email", email);
    p.SetInt("Payment_Card_ID", systemIndex);
    p.SetString("Payment_Card_Text", system);
    p.SetString("Payment_Card_Data", number);
    if (bDetails) OnAnimationDetails();
}

void PromoCode::LoadPayment() {
    const Preferences& p = GetEngine().Prefs();
    if (tEmail) tEmail->text = p.GetString("Payment_Email");
    if (tPaySystem) {
        const int index = p.GetInt("Payment_Card_ID");
        // A stored index the list does not have shows the first option rather than none.
        tPaySystem->value = index >= 0 && index < static_cast<int>(tPaySystem->options.size()) ? index : 0;
    }
    if (tPayment) tPayment->text = p.GetString("Payment_Card_Data");
}

// ---- Sub-panels and social pages ----

void PromoCode::OnAnimationCode() {
    Toggle(true);
}

void PromoCode::OnAnimationDetails() {
    LoadPayment();
    Toggle(false);
}

void PromoCode::Toggle(bool code) {
    if (bCodeWait || bDetailsWait) return;
    bool& open = code ? bCode : bDetails;
    bool& otherOpen = code ? bDetails : bCode;
    GameObject* panel = code ? UICode.Get() : UIDetails.Get();
    GameObject* other = code ? UIDetails.Get() : UICode.Get();
    if (code) {
        bCodeWait = true;
        Schedule("CodeWait", &PromoCode::CodeWait, kSubPanelLock);
    } else {
        bDetailsWait = true;
        Schedule("DetailsWait", &PromoCode::DetailsWait, kSubPanelLock);
    }
    auto close = [this](bool which, GameObject* object) {
        PlayClip(object, which ? "UICodeBack" : "UIDetailsBack");
        if (which)
            Schedule("CloseCode", &PromoCode::CloseCode, kSubPanelLock);
        else
            Schedule("CloseDetails", &PromoCode::CloseDetails, kSubPanelLock);
    };
    if (open) {
        open = false;
        close(code, panel);
        return;
    }
    open = true;
    if (panel) panel->SetActive(true);
    PlayClip(panel, code ? "UICode" : "UIDetails");
    if (otherOpen) {
        otherOpen = false;
        close(!code, other);
    }
}

void PromoCode::CodeWait() {
    bCodeWait = false;
}

void PromoCode::DetailsWait() {
    bDetailsWait = false;
}

void PromoCode::CloseCode() {
    // Opened again since the close was scheduled (the whole panel closing, then a quick reopen): stays.
    if (!bCode && UICode) UICode->SetActive(false);
}

void PromoCode::CloseDetails() {
    if (!bDetails && UIDetails) UIDetails->SetActive(false);
}

void PromoCode::Btn_OpenInstagram() {
    const OnlineFacilities* online = GetEngine().Online();
    if (online && online->appStore && online->settings)
        online->appStore->OpenUrl(online->settings->instagram_url);
}

void PromoCode::Btn_OpenTelegram() {
    const OnlineFacilities* online = GetEngine().Online();
    if (online && online->appStore && online->settings)
        online->appStore->OpenUrl(online->settings->telegram_url);
}

}  // namespace gorlanth
