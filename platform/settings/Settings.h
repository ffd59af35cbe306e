// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/net/WebRequestInfo.h"
#include "platform/settings/Secret.h"

namespace gorlanth {

/// Every value the game takes from its settings file (assets/settings.json unless --settings names
/// another), read once at start-up and handed to the parts that need it. An address may name the embedded
/// services server by a placeholder: {services} (its host:port), {geo1}, {geo2}, {geo3} (the geolocation
/// stand-ins' host:port) and {services_cert} (the file of its certificate); ResolvePlaceholders fills them
/// once the server runs.
struct Settings {
    /// Probe addresses of the connectivity gate, tried in order.
    std::vector<std::string> probe_urls{"http://{services}/probe"};
    /// Hosts (host or host:port) of the three geolocation services: 1 is asked at https://HOST/json/,
    /// 2 at http://HOST/json/, 3 at http://HOST/.
    std::string geo1_host = "{geo1}";
    std::string geo2_host = "{geo2}";
    std::string geo3_host = "{geo3}";
    /// A certificate file that the geolocation service 1 host alone is checked against; "" for the system's
    /// authorities only.
    std::string geo1_ca_file = "{services_cert}";
    /// A bundle of certificate authorities (PEM) that every other HTTPS address is also checked against,
    /// beside the system's: a deployment's private authority. "" for the system's alone.
    std::string services_ca_file;
    /// The time service, asked with a plain GET.
    std::string time_service = "http://{services}/time";
    /// Base addresses of the services platform (initialisation, sign-in, remote configuration), the cloud
    /// (authentication, database) and the analytics collector.
    std::string services_address = "http://{services}/services";
    std::string cloud_address = "http://{services}/cloud";
    std::string analytics_address = "http://{services}/analytics";
    /// The payout form's response address.
    std::string payout_form = "http://{services}/forms/payout/formResponse";
    /// The report cipher's pass phrase: 16 printable ASCII characters.
    Secret report_pass_phrase{"Gorlanth-local-1"};
    /// The ad mediation application key: 9 hexadecimal characters.
    Secret ad_app_key{"0a1b2c3d4"};
    /// The ad mediation service's name sent with revenue events.
    std::string ad_platform = "Gorlanth Ads";
    std::string instagram_url = "http://{services}/pages/instagram";
    std::string telegram_url = "http://{services}/pages/telegram";
    /// Seconds; every web request of the game runs under these.
    double connect_timeout_seconds = 10;
    double request_timeout_seconds = 30;
    /// Longest answer body, in bytes.
    std::int64_t max_body_bytes = 1 << 20;
    /// Whether the game starts the services server inside its own process.
    bool embedded_services = true;
    /// The simulated ad network: the chance a video load fills, how long a load takes (seconds, drawn
    /// between the two), the video's length, the range of an impression's revenue (US dollars) and the
    /// chance a banner fails to load.
    double ad_fill_rate = 1.0;
    double ad_load_delay_min_seconds = 2;
    double ad_load_delay_max_seconds = 4;
    double ad_video_seconds = 5;
    double ad_revenue_min_usd = 0.001;
    double ad_revenue_max_usd = 0.02;
    double ad_banner_failure_rate = 0.1;

    template <class B>
    static void Describe(B& b) {
        b.Field("probe_urls", &Settings::probe_urls);
        b.Field("geo1_host", &Settings::geo1_host);
        b.Field("geo2_host", &Settings::geo2_host);
        b.Field("geo3_host", &Settings::geo3_host);
        b.Field("geo1_ca_file", &Settings::geo1_ca_file);
        b.Field("services_ca_file", &Settings::services_ca_file);
        b.Field("time_service", &Settings::time_service);
        b.Field("services_address", &Settings::services_address);
        b.Field("cloud_address", &Settings::cloud_address);
        b.Field("analytics_address", &Settings::analytics_address);
        b.Field("payout_form", &Settings::payout_form);
        b.Field("report_pass_phrase", &Settings::report_pass_phrase);
        b.Field("ad_app_key", &Settings::ad_app_key);
        b.Field("ad_platform", &Settings::ad_platform);
        b.Field("instagram_url", &Settings::instagram_url);
        b.Field("telegram_url", &Settings::telegram_url);
        b.Field("connect_timeout_seconds", &Settings::connect_timeout_seconds);
        b.Field("request_timeout_seconds", &Settings::request_timeout_seconds);
        b.Field("max_body_bytes", &Settings::max_body_bytes);
        b.Field("embedded_services", &Settings::embedded_services);
        b.Field("ad_fill_rate", &Settings::ad_fill_rate);
        b.Field("ad_load_delay_min_seconds", &Settings::ad_load_delay_min_seconds);
        b.Field("ad_load_delay_max_seconds", &Settings::ad_load_delay_max_seconds);
        b.Field("ad_video_seconds", &Settings::ad_video_seconds);
        b.Field("ad_revenue_min_usd", &Settings::ad_revenue_min_usd);
        b.Field("ad_revenue_max_usd", &Settings::ad_revenue_max_usd);
        b.Field("ad_banner_failure_rate", &Settings::ad_banner_failure_rate);
    }

    /// The largest settings file read: the game's own is a few kilobytes.
    static constexpr std::size_t kMaxFileBytes = 1 << 20;
    /// Reads and checks `file`; keys it does not name keep the defaults above. Throws SettingsError naming
    /// the file, the key and the problem (missing or unreadable file, not a regular file, one larger than
    /// kMaxFileBytes, not a JSON object, a value of the wrong type or out of its range).
    static Settings Load(const std::filesystem::path& file);
    /// The same from a text; `file` only names it in messages.
    static Settings Parse(const std::string& text, const std::string& file);

    /// Replaces every {name} in the addresses by `values[name]`. Throws SettingsError (naming `file`) for a
    /// placeholder without a value, and for an address that is still not usable afterwards.
    void ResolvePlaceholders(const std::map<std::string, std::string>& values, const std::string& file);
    /// Whether any address names the embedded server.
    bool UsesPlaceholders() const;

    /// The web limits these settings give.
    WebLimits Limits() const;
    /// Every setting as JSON for dumps and the log, secrets shown as "(hidden)".
    nlohmann::json ToJson() const;
};

}  // namespace gorlanth
