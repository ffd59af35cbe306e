// SPDX-License-Identifier: MIT
#include "cashout/PromoCode.h"

#include <algorithm>
#include <limits>
#include <regex>
#include <stdexcept>

#include "cashout/PayoutHistory.h"
#include "cashout/PayoutRequest.h"
#include "cashout/PlayerReport.h"
#include "cashout/PriceRow.h"
#include "cashout/Rc4.h"
#include "cashout/ReferralCode.h"
#include "cashout/ReportCipher.h"
#include "core/Buff.h"
#include "core/PrefKeys.h"
#include "core/ProfileCounter.h"
#include "core/SysNotification.h"
#include "core/UserData.h"
#include "localization/LocalizationManager.h"
#include "localization/ShownText.h"
#include "platform/analytics/Analytics.h"
#include "platform/anim/Animation.h"
#include "platform/appstore/AppStore.h"
#include "platform/engine/Engine.h"
#include "platform/log/DebugLog.h"
#include "platform/net/WebClient.h"
#include "platform/online/OnlineFacilities.h"
#include "platform/remoteconfig/ServicesPlatform.h"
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

// Delays of the sub-panels, game seconds.
constexpr float kSubPanelLock = 0.525f;

// Null covers both an engine without online facilities and facilities without settings, so callers
// need a single test.
const Settings* SettingsOf(const Engine& engine) {
    const OnlineFacilities* o = engine.Online();
    return o ? o->settings : nullptr;
}

}  // namespace

// The operations that this class schedules are registered under the same strings that it gives to
// Schedule.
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
    // Written as a negated comparison so that NaN ends here as well as zero and negative amounts.
    if (!(stars > 0)) return 0;
    // Converting a double outside the 64-bit range is undefined, so anything from 9.0e18 up, a
    // little below the real limit of about 9.22e18, becomes the largest value. Below that the cast
    // drops the fraction: 120.9 stars cost 120.
    if (stars >= 9.0e18) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(stars);
}

void PromoCode::OnCreate() {
    // Without settings the URL field keeps the value it had. Post reads the field when it starts.
    if (const Settings* settings = SettingsOf(GetEngine())) URL = settings->payout_form;
}

void PromoCode::OnFirstRun() {
    // The price row is looked for first. Until one is found, ValueChanged writes only the Stars
    // and pack texts and leaves the price and the button as they are.
    Schedule("FindCurrentPrice", &PromoCode::FindCurrentPrice, 0.f, 1.f);
    Schedule("ValueChanged", &PromoCode::ValueChanged, 0.f, 1.f);
}

std::vector<std::uint8_t> PromoCode::Encrypt(const std::vector<std::uint8_t>& pwd,
                                             const std::vector<std::uint8_t>& data) {
    return Rc4(pwd, data);
}

// RC4 combines the data with a keystream made from the key by exclusive or, so applying it again
// with the same key gives the data back. That is why this is the same call as Encrypt.
std::vector<std::uint8_t> PromoCode::Decrypt(const std::vector<std::uint8_t>& pwd,
                                             const std::vector<std::uint8_t>& data) {
    return Rc4(pwd, data);
}

// A missing slider throws instead of reading as 0, because the callers would otherwise write or
// report an amount nobody chose.
float PromoCode::Amount() const {
    if (!Slider) throw std::logic_error("PromoCode - no Slider to read the amount from");
    return Slider->Value();
}

// Made anew for each call. It holds references to the engine's preferences and culture and no
// figures of its own, so each answer comes from the profile as it stands.
PlayerReport PromoCode::Report() const {
    return PlayerReport(GetEngine().Prefs(), GetEngine().GetCulture());
}

// This changes the profile: each call adds the slider's amount to UserP again, so it must not be
// used just to look at the total.
float PromoCode::GetTotalP() {
    return Report().RaiseProfit(Amount());
}

// Writes on each call just as GetTotalP does, but raises UserPS and compares it with UserTRS_Ads.
float PromoCode::GetTotalPSession() {
    return Report().RaiseSessionProfit(Amount());
}

std::string PromoCode::GetTotalRevenue() {
    return Report().TotalRevenue();
}

std::string PromoCode::GetTotalRevenueSession() {
    return Report().TotalRevenueSession();
}

std::int32_t PromoCode::GetTotalAds() {
    return Report().AdsWatched();
}

std::int32_t PromoCode::GetTotalAdsClick() {
    return Report().AdsClicked();
}

// Goes by the slider's present value and raises both profit sums through the report. The payout
// path calls BuildReport with requestUnits_ instead, so that a slider moved in the meantime does
// not alter the report.
std::string PromoCode::GetData() {
    return BuildReport(Amount());
}

std::string PromoCode::BuildReport(float v) {
    if (!pricecode) throw std::logic_error("PromoCode - no price row to build the report with");
    // The row is copied, so the report keeps to one set of prices even if pricecode is pointed at
    // another row.
    const pricedata row = *pricecode;
    return Report().Text(v, row,
                         {GetEngine().Facilities().systemLanguage, AppRemoteConfig::GameBundleVersion});
}

// ---- Withdrawal panel and pricing ----

void PromoCode::FindCurrentPrice() {
    const AppRemoteConfig* config = AppRemoteConfig::Instance;
    if (!config) return;
    const pricedata* chosen = PriceRow::Choose(config->List_PayoutCountry.payout_country,
                                               Read(GetEngine().Prefs(), keys::Data_Country));
    // With no config or an empty table the method leaves early, and the row, slider ends and
    // labels from the last successful run stay in use.
    if (!chosen) return;
    // A copy: the table is replaced by every applied fetch, the row stays as it was chosen.
    if (!pricecode || !PriceRow::Same(*pricecode, *chosen))
        pricecode = std::make_shared<const pricedata>(*chosen);
    if (Slider) {
        // Both ends are set before the value is handed to SetValue again, so the slider takes up
        // its current value under the new range.
        Slider->minValue = static_cast<float>(pricecode->Min);
        Slider->maxValue = static_cast<float>(pricecode->Max);
        Slider->SetValue(Slider->value);
    }
    const PriceRow price(*pricecode, GetEngine().GetCulture());
    if (tMin) tMin->SetText(price.MinText());
    if (tMax) tMax->SetText(price.MaxText());
}

void PromoCode::ValueChanged() {
    if (!Slider) return;
    const float v = Slider->Value();
    // Comes before the test for a price row because these texts need only the slider.
    WritePackTexts();
    if (!pricecode) return;
    const Preferences& p = GetEngine().Prefs();
    if (tPrice) {
        const PriceRow price(*pricecode, GetEngine().GetCulture());
        // Either mark is enough. BtnBuyGems sets OpenGemsPanel on a press with incomplete payment
        // details, and CheckCode sets PromoCode_Pay when it accepts a code.
        const bool unlocked = Read(p, keys::OpenGemsPanel) != 0 || Read(p, keys::PromoCode_Pay) != 0;
        tPrice->SetText(price.MoneyText(
            v, unlocked,
            price.CurrencyCode(InitIP::Instance ? InitIP::Instance->UserLocation.CurrencyCode : "")));
    }
    const PriceRow::Pack& pack = PriceRow::PackFor(v, Slider->maxValue);
    if (DarkImg) DarkImg->SetSize({pack.icon, pack.icon});

    // While a request is under way the button has been disabled by BtnBuyGems. Without this return
    // the next scheduled run would enable it again in the middle of the request.
    if (BlockBtnRecive) return;
    // A balance that exactly equals the price is enough; an amount of zero is not a request.
    SetPayoutButton(v != 0 && StarsFor(v) <= Read(p, keys::DataUser_CurrencyStar));
}

void PromoCode::WritePackTexts() {
    if (!Slider) return;
    const float v = Slider->Value();
    if (tDarkCoin) tDarkCoin->SetText(PriceRow::StarsText(v));
    if (tDescription) tDescription->SetText(Shown(PriceRow::PackFor(v, Slider->maxValue).description));
}

// The texts rewritten here are those with translated words. The price and the button hold none and
// are left to ValueChanged.
void PromoCode::Relabel() {
    WritePackTexts();
}

void PromoCode::SetPayoutButton(bool interactable) {
    if (!CoinsButton) return;
    if (Button* b = CoinsButton->GetComponent<Button>()) b->interactable = interactable;
}

void PromoCode::Notify(const std::string& message) {
    // With no notification object in place the message is dropped, and the caller carries on as
    // usual.
    if (SysNotification* n = SysNotification::Instance) n->SetText(message);
}

// ---- Promo codes ----

void PromoCode::OnValueEdit() {
    if (!promocodeEnter) return;
    // Only the plain Latin letters and digits are kept, so "ab-1 2" becomes "ab12". The pattern is
    // static and therefore compiled once, not at each edit.
    static const std::regex kNotLetterOrDigit("[^a-zA-Z0-9]");
    // Written straight into the field: the filtered text would only call this again.
    promocodeEnter->text = std::regex_replace(promocodeEnter->text, kNotLetterOrDigit, "");
}

void PromoCode::CheckCode() {
    if (!promocodeEnter || promocodeEnter->text.empty()) return;
    // Takes the current list when there is a config; otherwise the list already held in the field
    // is searched.
    if (const AppRemoteConfig* config = AppRemoteConfig::Instance) List_PromoCode = config->List_PromoCode;
    const std::string typed = promocodeEnter->text;
    Preferences& p = GetEngine().Prefs();
    // An empty list says nothing at all.
    if (const promocode* row = ReferralCode::Find(List_PromoCode, typed)) {
        // The key form of the name is what gets stored below, so the comparison with the stored
        // referral has to use the same form.
        const std::string name = ReferralCode::Key(row->Name);
        // This test has to come first. After any accepted code PromoCode_Pay is set as well, so in
        // the other order entering the same code again would give the general message instead of
        // the one that names the code.
        if (Read(p, keys::PromoCode_Referral) == name) {
            Notify(Shown(shown::kCodeUsed, {typed}));
        } else if (Read(p, keys::PromoCode_Pay) != 0) {
            Notify(Shown(shown::kBonusUsed));
        } else {
            Notify(Shown(shown::kCodeActivated, {typed, std::int64_t{row->Reward}}));
            Write(p, keys::PromoCode_Referral, name);
            Write(p, keys::PromoCode_Referral_Reward, row->Reward);
            if (UserData* user = GetEngine().FindObjectOfType<UserData>()) user->CurrencyPlus(row->Reward);
            // Shuts this branch for later codes, which then get the "bonus used" message, and
            // switches the price text in ValueChanged from "VAL" to the currency.
            Write(p, keys::PromoCode_Pay, 1);
        }
    } else if (!List_PromoCode.promocode.empty()) {
        Notify(Shown(shown::kCodeNotFound, {typed}));
    }
    // Cleared whatever the outcome, so a second press without new typing returns at the top. The
    // messages use the copy in `typed`.
    promocodeEnter->text.clear();
}

// ---- Payout request ----

void PromoCode::BtnBuyGems() {
    // The one reading of the amount: the adverts needed, the report and the deduction all use it.
    if (BlockBtnRecive || !Slider || !pricecode) return;
    const float v = Slider->Value();
    Preferences& p = GetEngine().Prefs();
    // The refresh runs once a second; a drag and a press within that second must not outrun the balance.
    if (v == 0 || StarsFor(v) > Read(p, keys::DataUser_CurrencyStar)) {
        ValueChanged();
        return;
    }
    requestUnits_ = v;
    // Stays set while the probe and the post run. In that time another press returns at the top
    // and ValueChanged leaves the button alone, so each way out of the chain has to clear it
    // again.
    BlockBtnRecive = true;
    SetPayoutButton(false);

    if (PayoutRequest(p).DetailsComplete()) {
        InternetAccess* access = InternetAccess::Instance;
        // No InternetAccess counts as being offline: it takes the path of a failed probe, which
        // releases the button and tells the player.
        if (!access) {
            OnProbe(false);
            return;
        }
        PromoCode* self = this;
        // The press ends here with the flag still set. OnProbe carries on when the test answers
        // and in turn starts Post.
        StartSequence("TestConnection", access->TestConnection([self](bool ok) { self->OnProbe(ok); }));
        return;
    }
    // Reached when payment details are missing. The withdrawal panel is switched on at the first
    // such press only, since the stored mark is then 1.
    if (Read(p, keys::OpenGemsPanel) != 1) {
        Write(p, keys::OpenGemsPanel, 1);
        if (UIWithdrawal) UIWithdrawal->SetActive(true);
    }
    Notify(Shown(shown::kFillPayment));
    // OnAnimationDetails toggles, so calling it while the details are open would close them.
    if (!bDetails) OnAnimationDetails();
    // Nothing was started on this path, so the flag and the button are released at once for the
    // next press.
    BlockBtnRecive = false;
    SetPayoutButton(true);
}

void PromoCode::OnProbe(bool ok) {
    if (!ok) {
        BlockBtnRecive = false;
        SetPayoutButton(true);
        Notify(Shown(shown::kCheckInternet));
        return;
    }
    Engine& engine = GetEngine();
    Preferences& p = engine.Prefs();
    PayoutRequest request(p);
    // Counted with the amount of the press. Zero or a negative result lets the request go on; a
    // positive one goes into the message as the number still to watch.
    const std::int64_t missing =
        request.AdvertsMissing(requestUnits_, *pricecode, Report().AdsWatched(), ReferralWaivesAdverts());
    if (missing > 0) {
        BlockBtnRecive = false;
        SetPayoutButton(true);
        Notify(LocalizationManager::Localize("Main.NeedWatchAds", {missing}));
        return;
    }

    if (Buff* buff = engine.FindObjectOfType<Buff>(); buff && buff->BtnBuff_Point)
        buff->BtnBuff_Point->SetActive(true);
    // Stamped before the report is built because the report prints both dates: the newer one is
    // then this request and the older one the request before it.
    request.StampPayoutDate(engine.GetCulture().FormatDateTime(engine.UtcNow(), "dd/MM/yyyy HH:mm:ss"));
    // The single build for this request. It raises both profit sums, so a second call here would
    // count the amount twice.
    const std::string report = BuildReport(requestUnits_);
    BlockBtnRecive = true;
    SetPayoutButton(false);
    const Settings* settings = SettingsOf(engine);
    if (!settings) {
        // Nothing to encipher with and nowhere to send: the request fails as a refused one would.
        DebugLog::Get().Error("PromoCode - no settings: the payout request cannot be sent");
        BlockBtnRecive = false;
        Notify(Shown(shown::kRequestDenied));
        return;
    }
    // Post reads encodedText when it starts, so the field has to be filled before the sequence is.
    encodedText = EncipherReport(ToAsciiBytes(settings->report_pass_phrase.Reveal()), report);
    StartSequence("Post", Post());
}

bool PromoCode::ReferralWaivesAdverts() const {
    const AppRemoteConfig* config = AppRemoteConfig::Instance;
    // Without a config there is no code list to look in, so nothing is waived and the adverts are
    // required.
    return config && ReferralCode::WaivesAdverts(config->List_PromoCode,
                                                 Read(GetEngine().Prefs(), keys::PromoCode_Referral));
}

Sequence PromoCode::Post() {
    Engine& engine = GetEngine();
    Preferences& p = engine.Prefs();
    // Kept in a local so that the log line after the wait names the address the post went to, even
    // if the field has changed by then.
    const std::string url = URL;
    const OnlineFacilities* online = engine.Online();
    const std::string services = online && online->settings ? online->settings->services_address : "";
    const std::string token = online && online->services ? online->services->Token() : "";
    const WebRequestInfo post = PayoutRequest(p).FormPost(url, encodedText, services, token);
    WebRequest request = online && online->web ? online->web->Send(post) : WebRequest();
    WebResponse r = co_await request;
    DebugLog::Get().Info("[InternetAccess] - URI: " + url +
                         " Network Error: " + (r.IsNetworkError() ? "True" : "False"));
    // Any answer that is not Ok ends here, before the deduction and the reset, so the player keeps
    // the stars and the advert counters for another try.
    if (!r.Ok()) {
        DebugLog::Get().Error(r.error);
        // Only the flag is released. The button follows at the next run of ValueChanged, which
        // judges it by the balance again.
        BlockBtnRecive = false;
        Notify(Shown(shown::kRequestDenied));
        co_return;
    }
    BlockBtnRecive = false;
    // The amount read at the press, whatever the slider shows now; CurrencyMinus stops at zero.
    const std::int64_t stars = StarsFor(requestUnits_);
    UserData* user = engine.FindObjectOfType<UserData>();
    if (user) {
        // The 64-bit price is capped at the largest int before the cast, because a bigger value,
        // such as the upper limit of StarsFor, would not survive the narrowing.
        user->CurrencyMinus(static_cast<int>(std::min<std::int64_t>(stars, std::numeric_limits<int>::max())));
        user->UpdateCurrency();
    }
    if (Buff* buff = engine.FindObjectOfType<Buff>()) buff->Update_Point();
    AddToProfileInt(p, keys::DataUser_PromoCode_Used_New, 1);
    // Runs only after an accepted post and clears the counters that AdvertsMissing draws on, so
    // adverts that covered this payout do not count towards the next.
    DataClear();
    // Has to follow both the deduction and the release of BlockBtnRecive: the button is judged by
    // the new balance, and with the flag still set the method would return before reaching it.
    ValueChanged();
    engine.GetAnalytics().LogEvent("PayOutTotal", 1);
    // The stored number becomes part of the event name, so a value of 3 logs "PayOut_3".
    engine.GetAnalytics().LogEvent("PayOut_" + std::to_string(Read(p, keys::Vouchers_Used)), 1);
    Notify(Shown(shown::kRequestSent));
    // The new request shows in My payouts at once, not at the next refresh.
    if (PayoutHistory* history = engine.FindObjectOfType<PayoutHistory>()) history->Refresh();
    DebugLog::Get().Info("Send");
}

void PromoCode::Send() {
    // Set before the sequence starts because Post works out the stars to deduct from
    // requestUnits_, not from the slider.
    if (Slider) requestUnits_ = Slider->Value();
    StartSequence("Post", Post());
}

void PromoCode::DataClear() {
    PayoutRequest(GetEngine().Prefs()).ClearCounters();
}

void PromoCode::SavePayment() {
    const std::string email = tEmail ? tEmail->text : "";
    // "Null" is the value SaveDetails turns down. It stays when there is no drop-down or its
    // position lies outside the options, so the list is not read past its end.
    std::string system = "Null";
    int systemIndex = 0;
    if (tPaySystem && tPaySystem->value >= 0 &&
        tPaySystem->value < static_cast<int>(tPaySystem->options.size())) {
        systemIndex = tPaySystem->value;
        system = tPaySystem->options[systemIndex];
    }
    const std::string number = tPayment ? tPayment->text : "";
    if (const std::string fix =
            PayoutRequest(GetEngine().Prefs()).SaveDetails(email, systemIndex, system, number);
        !fix.empty()) {
        // The panel stays open with the typed text in it, so the player can correct the field the
        // message names.
        Notify(fix);
        return;
    }
    // Closes the details after a successful save. The test matters because the call toggles and
    // would open a closed panel.
    if (bDetails) OnAnimationDetails();
}

void PromoCode::LoadPayment() {
    const Preferences& p = GetEngine().Prefs();
    if (tEmail) tEmail->text = Read(p, keys::Payment_Email);
    if (tPaySystem) {
        const int index = Read(p, keys::Payment_Card_ID);
        // A stored index the list does not have shows the first option rather than none.
        tPaySystem->value = index >= 0 && index < static_cast<int>(tPaySystem->options.size()) ? index : 0;
    }
    if (tPayment) tPayment->text = Read(p, keys::Payment_Card_Data);
}

// ---- Sub-panels and social pages ----

void PromoCode::OnAnimationCode() {
    Toggle(true);
}

void PromoCode::OnAnimationDetails() {
    // The fields are filled before the panel appears. A closing press does the same, so text typed
    // but not saved gives way to the stored details.
    LoadPayment();
    Toggle(false);
}

// Serves both sub-panels, with `code` choosing which one was pressed. If the details are open and
// the code panel is pressed, bCode turns true and UICode is shown, bDetails turns false,
// "UIDetailsBack" plays, and CloseDetails is scheduled to hide UIDetails 0.525 seconds later.
void PromoCode::Toggle(bool code) {
    // Either flag holds back both panels, so a press on one while the other is still locked is
    // ignored rather than queued.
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
    // The object is left active while its closing clip plays and is switched off by the scheduled
    // call; doing that here would cut the clip off.
    auto close = [this](bool which, GameObject* object) {
        PlayClip(object, which ? "UICodeBack" : "UIDetailsBack");
        if (which)
            Schedule("CloseCode", &PromoCode::CloseCode, kSubPanelLock);
        else
            Schedule("CloseDetails", &PromoCode::CloseDetails, kSubPanelLock);
    };
    if (open) {
        // The flag falls at once although the object is still visible. CloseCode and CloseDetails
        // look at it later to decide whether to hide the panel.
        open = false;
        close(code, panel);
        return;
    }
    open = true;
    // Activated before its clip is started, because the panel may have been switched off by an
    // earlier close.
    if (panel) panel->SetActive(true);
    PlayClip(panel, code ? "UICode" : "UIDetails");
    if (otherOpen) {
        otherOpen = false;
        close(!code, other);
    }
}

// Ends the lock that Toggle set for a press on the code panel; until then Toggle ignores presses
// for both panels.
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
    // Looks at the flag again for the same reason as CloseCode: a panel reopened before this call
    // must stay visible.
    if (!bDetails && UIDetails) UIDetails->SetActive(false);
}

void PromoCode::Btn_OpenInstagram() {
    const OnlineFacilities* online = GetEngine().Online();
    // The page address comes from the settings, and the press does nothing unless the facilities,
    // the store and the settings are all present.
    if (online && online->appStore && online->settings)
        online->appStore->OpenUrl(online->settings->instagram_url);
}

void PromoCode::Btn_OpenTelegram() {
    const OnlineFacilities* online = GetEngine().Online();
    if (online && online->appStore && online->settings)
        online->appStore->OpenUrl(online->settings->telegram_url);
}

}  // namespace gorlanth
