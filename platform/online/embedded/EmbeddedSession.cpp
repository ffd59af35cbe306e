// SPDX-License-Identifier: MIT
#include "platform/online/embedded/EmbeddedSession.h"

#include <chrono>
#include <stdexcept>

#include "platform/log/DebugLog.h"
#include "platform/net/WebClient.h"
#include "platform/net/curl/CurlTransport.h"
#include "platform/online/KeptAccounts.h"
#include "platform/online/OnlineFacilities.h"
#include "platform/online/ServicesControl.h"
#include "platform/settings/Settings.h"
#include "platform/settings/SettingsError.h"
#include "platform/store/ProfileFolder.h"
#include "platform/util/BoundedJson.h"
#include "server/ServicesServer.h"

namespace gorlanth {

namespace {

/// Longest wait for loopback answers before one frame of the virtual clock; past it what is still under
/// way ends as timed out, so a stuck peer cannot stall a scripted run. A request the server holds on
/// purpose is not waited for: it times out on the virtual clock.
constexpr auto kSettleLimit = std::chrono::seconds(10);
/// How long to turn the client and the server without blocking before waiting on the sockets.
constexpr auto kSpinLimit = std::chrono::milliseconds(2);

class EmbeddedSession : public OnlineSession, public ServicesControl {
  public:
    EmbeddedSession(Settings& settings, const std::string& settingsFile, const std::filesystem::path& profile,
                    const std::filesystem::path& analyticsQueue) {
        if (settings.embedded_services && settings.UsesPlaceholders()) {
            server::ServicesServerOptions options;
            options.dataDir = profile / "services";
            // A folder of the profile like any other: not a link to somewhere else, not another user's.
            std::vector<std::string> warnings;
            PrepareProfileSubfolder(options.dataDir, warnings);
            for (const std::string& w : warnings) DebugLog::Get().Warning(w);
            options.bindAddress = "127.0.0.1";
            options.port = 0;
            // Only the game talks to it: headless on the virtual clock, the game's own thread serves it.
            options.callerMayServe = true;
            // A held request lasts until the game gives up on it, after its own time-out, which on the
            // virtual clock may come after more real time than the server would otherwise hold it.
            options.holdSeconds = 3600;
            // Like the profile's own database: what is damaged is kept aside, and the game plays on.
            options.renewDamagedFiles = true;
            // No other process reads its data.
            options.dataForThisProcessOnly = true;
            options.notices = [](const std::string& line) { DebugLog::Get().Warning(line); };
            // The operator's console of the embedded server decodes reports with the game's own phrase.
            options.reportPassPhrase = settings.report_pass_phrase.Reveal();
            server_ = std::make_unique<server::ServicesServer>(options);
            server_->Start();
            settings.ResolvePlaceholders(server_->Placeholders(), settingsFile);
        } else if (settings.UsesPlaceholders()) {
            // Without the embedded server nothing can fill them: the check names the first one.
            settings.ResolvePlaceholders({}, settingsFile);
        }
        auto transport = std::make_unique<CurlTransport>();
        if (!settings.geo1_ca_file.empty())
            transport->TrustForOrigin("https://" + settings.geo1_host, settings.geo1_ca_file);
        if (!settings.services_ca_file.empty()) {
            try {
                transport->TrustAlsoFile(settings.services_ca_file);
            } catch (const std::runtime_error& e) {
                throw SettingsError(settingsFile + ": key \"services_ca_file\": " + e.what());
            }
        }
        web_ = std::make_unique<WebClient>(std::move(transport), settings.Limits());
        web_->SetTimeSource([this] { return now_; });
        http_ = std::make_unique<HttpOnlineFacilities>(*web_, settings, analyticsQueue,
                                                       profile / KeptAccounts::kFileName);
    }
    ~EmbeddedSession() override {
        // The clients go before the server they talk to.
        http_.reset();
        web_.reset();
        if (server_) server_->Stop();
    }

    OnlineFacilities& Online() override { return http_->Get(); }

    void BeforeFrame(bool virtualClock, double realTime) override {
        if (virtualClock && server_ && !servingHere_) {
            server_->TakeOverServing();
            // A simulated day commits thousands of times a second; waiting for the disk would be most of
            // it. A kill of the game still loses nothing acknowledged; only a crash of the system could
            // damage the file, which the next start sets aside and makes anew. Played in real time, the
            // commits wait for the disk as ever.
            server_->CommitWithoutDiskSyncs();
            servingHere_ = true;
        }
        now_ = realTime;
        if (virtualClock) Settle();
        http_->Get().Poll(realTime);
    }

    void SetNetworkOff(bool off) override { web_->SetNetworkOff(off); }
    void SetFault(const std::string& name, const std::string& kind, const std::string& text) override {
        Server().SetFault(name, kind, text);
    }
    void SetGeo(const std::string& country, const std::string& ip) override { Server().SetGeo(country, ip); }
    void SetTime(std::optional<std::int64_t> unixTime) override { Server().SetTime(unixTime); }
    void SetConfig(const std::string& text) override { Server().SetConfig(text); }

    nlohmann::json Dump() override {
        if (!server_) return nullptr;
        nlohmann::json forms = nlohmann::json::array();
        for (const auto& f : server_->Forms()) {
            nlohmann::json fields = nlohmann::json::array();
            for (const auto& [name, value] : f.fields) fields.push_back({{"name", name}, {"value", value}});
            forms.push_back({{"received", f.received},
                             {"fields", fields},
                             {"status", server::PayoutStatusName(f.status)},
                             {"reason", f.reason},
                             {"owned", !f.owner.empty()}});
        }
        nlohmann::json events = nlohmann::json::array();
        for (const auto& e : server_->AnalyticsEvents()) {
            nlohmann::json params = ParseBoundedJson(e.params, false);
            events.push_back({{"id", e.id},
                              {"name", e.name},
                              {"params", params.is_discarded() ? nullptr : params},
                              {"owned", !e.owner.empty()}});
        }
        return {{"forms", forms},
                {"cloud", server_->CloudTree()},
                {"config", server_->ConfigContent()},
                {"analytics", events}};
    }

  private:
    server::ServicesServer& Server() {
        if (!server_) throw std::invalid_argument("the services server does not run in this game");
        return *server_;
    }
    void Serve() {
        if (servingHere_) server_->Serve();
    }
    void Settle() {
        web_->Poll();
        // Most frames have nothing under way: the clock is read only when something is.
        if (web_->InFlight() == 0) return;
        const auto start = std::chrono::steady_clock::now();
        const auto end = start + kSettleLimit;
        while (web_->InFlight() > 0) {
            // Everything left is held unanswered on purpose: each waits for its own time-out, counted on
            // the virtual clock as the transport counts it in real time.
            if (server_ && server_->HeldRequests() >= web_->InFlight()) {
                web_->TimeOutOverdue(now_);
                return;
            }
            const auto now = std::chrono::steady_clock::now();
            if (now >= end) break;
            // Served on this thread, a loopback answer is back within a few turns of both sides; a peer
            // outside the process or a slow disk is waited for on the sockets, still serving in between.
            if (now - start > kSpinLimit) web_->Transport().Wait(std::chrono::milliseconds(1));
            Serve();
            web_->Poll();
        }
        if (web_->InFlight() > 0) web_->TimeOutAll();
    }

    std::unique_ptr<server::ServicesServer> server_;
    /// The server's own thread has ended and this one serves it (the virtual clock runs).
    bool servingHere_ = false;
    std::unique_ptr<WebClient> web_;
    std::unique_ptr<HttpOnlineFacilities> http_;
    /// Real seconds of the run (virtual ones on the virtual clock) at the start of the current frame.
    double now_ = 0;
};

}  // namespace

OpenedSession OpenEmbeddedSession(Settings& settings, const std::string& settingsFile,
                                  const std::filesystem::path& profile,
                                  const std::filesystem::path& analyticsQueue) {
    auto session = std::make_unique<EmbeddedSession>(settings, settingsFile, profile, analyticsQueue);
    ServicesControl* control = session.get();
    return {std::move(session), control};
}

}  // namespace gorlanth
