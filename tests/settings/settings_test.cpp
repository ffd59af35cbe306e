// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "platform/settings/Settings.h"
#include "platform/settings/SettingsError.h"
#include "support/TempFolder.h"

namespace gorlanth {
namespace {

using testing::TempFolder;

const std::string kShipped = std::string(GORLANTH_ASSETS_DIR) + "/settings.json";

TEST(SettingsTest, TheShippedFileHoldsTheDefaultsAndResolvesToTheEmbeddedServer) {
    Settings s = Settings::Load(kShipped);
    // This has to run before ResolvePlaceholders, which rewrites s in place; afterwards the
    // addresses would differ from the untouched defaults.
    EXPECT_EQ(s.ToJson(), Settings{}.ToJson()) << "file and built-in defaults agree";
    EXPECT_TRUE(s.UsesPlaceholders());
    s.ResolvePlaceholders({{"{services}", "127.0.0.1:4100"},
                           {"{geo1}", "127.0.0.1:4101"},
                           {"{geo2}", "127.0.0.1:4102"},
                           {"{geo3}", "127.0.0.1:4103"},
                           {"{services_cert}", "/tmp/x/cert.pem"}},
                          kShipped);
    EXPECT_FALSE(s.UsesPlaceholders());
    EXPECT_EQ(s.probe_urls, std::vector<std::string>{"http://127.0.0.1:4100/probe"});
    EXPECT_EQ(s.geo1_host, "127.0.0.1:4101");
    EXPECT_EQ(s.geo1_ca_file, "/tmp/x/cert.pem");
    EXPECT_EQ(s.payout_form, "http://127.0.0.1:4100/forms/payout/formResponse");
    EXPECT_EQ(s.Limits().connectTimeout, 10);
    EXPECT_EQ(s.Limits().requestTimeout, 30);
    // 1u << 20 is 1048576 bytes, well inside the 1 to 67108864 range that Parse enforces for
    // max_body_bytes.
    EXPECT_EQ(s.Limits().maxBodyBytes, 1u << 20);

    // A default-built Settings still holds placeholders, as the comparison above shows, so an
    // empty map leaves them without a value and resolving must throw.
    Settings off;
    EXPECT_THROW(off.ResolvePlaceholders({}, "f.json"), SettingsError) << "no embedded server to name";
}

/// The deployment's file: no embedded server, no placeholder, and every service at the one proxy, over TLS
/// but for the two geolocation services the game asks in plain HTTP.
TEST(SettingsTest, TheDeploymentFileNamesEveryServiceAtTheProxy) {
    const std::string file = std::string(GORLANTH_ASSETS_DIR) + "/settings-deployment.json";
    const Settings s = Settings::Load(file);
    EXPECT_FALSE(s.embedded_services);
    EXPECT_FALSE(s.UsesPlaceholders());
    EXPECT_EQ(s.services_ca_file, "/etc/ssl/gorlanth-ca.pem");
    EXPECT_EQ(s.geo1_ca_file, "") << "checked against the authority, as every other address";
    const std::string tls = "https://services.example.org:443/";
    for (const std::string& url : {s.probe_urls.at(0), s.time_service, s.services_address, s.cloud_address,
                                   s.analytics_address, s.payout_form, s.instagram_url, s.telegram_url})
        EXPECT_TRUE(url.starts_with(tls)) << url;
    EXPECT_EQ(s.geo1_host, "services.example.org:443/geo1");
    EXPECT_EQ(s.geo2_host, "services.example.org:80/geo2");
    EXPECT_EQ(s.geo3_host, "services.example.org:80/geo3");
}

TEST(SettingsTest, KeysGivenReplaceDefaultsOthersStay) {
    const Settings s = Settings::Parse(R"({"time_service": "https://time.example/now", "probe_urls": [],
        "request_timeout_seconds": 0.5, "report_pass_phrase": "0123456789abcdef", "comment": "ignored"})",
                                       "mine.json");
    EXPECT_EQ(s.time_service, "https://time.example/now");
    // An explicit empty list replaces the default probe address instead of falling back to it.
    EXPECT_TRUE(s.probe_urls.empty());
    EXPECT_EQ(s.request_timeout_seconds, 0.5);
    EXPECT_EQ(s.report_pass_phrase.Reveal(), "0123456789abcdef");
    // This key is absent from the text, so the default of 10 seconds stays.
    EXPECT_EQ(s.connect_timeout_seconds, 10);
}

struct BadCase {
    const char* text;
    const char* message;
};

TEST(SettingsTest, AnUnusableFileIsNamedWithTheKeyAndTheProblemAndNoSecret) {
    const BadCase cases[] = {
        {"", "s.json: not a JSON object: the text is empty"},
        {"{\"time_service\": ", "s.json: not a JSON object: not valid JSON at byte 18"},
        {"[]", "s.json: not a JSON object: found an array"},
        {"{\"connect_timeout_seconds\": \"10\"}",
         "s.json: key \"connect_timeout_seconds\": expected a number, found a text"},
        {"{\"probe_urls\": [\"http://a\", 5]}",
         "s.json: key \"probe_urls[1]\": expected a text, found a whole number"},
        {"{\"probe_urls\": [\"ftp://a\"]}",
         "s.json: key \"probe_urls[0]\": expected an address starting with http:// or https://"},
        {"{\"geo2_host\": \"http://ip.example/json/\"}",
         "s.json: key \"geo2_host\": expected a host or host:port, without scheme, optionally with a path "
         "such as /geo1"},
        {"{\"geo3_host\": \"ip.example/geo3/\"}",
         "s.json: key \"geo3_host\": expected a host or host:port, without scheme, optionally with a path "
         "such as /geo1"},
        {"{\"time_service\": \"http://{server}/time\"}",
         "s.json: key \"time_service\": unknown placeholder {server}"},
        {"{\"report_pass_phrase\": \"short-secret\"}",
         "s.json: key \"report_pass_phrase\": expected 16 printable ASCII characters"},
        {"{\"report_pass_phrase\": 1234567890123456}",
         "s.json: key \"report_pass_phrase\": expected a text, found a whole number"},
        {"{\"ad_app_key\": \"zzzzzzzzz\"}", "s.json: key \"ad_app_key\": expected 9 hexadecimal characters"},
        {"{\"request_timeout_seconds\": 0}",
         "s.json: key \"request_timeout_seconds\": expected seconds above 0 and at most 3600"},
        {"{\"max_body_bytes\": 0}",
         "s.json: key \"max_body_bytes\": expected a byte count from 1 to 67108864"},
        {"{\"embedded_services\": \"yes\"}",
         "s.json: key \"embedded_services\": expected true or false, found a text"},
        {"{\"ad_fill_rate\": 1.5}", "s.json: key \"ad_fill_rate\": expected a chance from 0 to 1"},
        {"{\"ad_load_delay_min_seconds\": 5, \"ad_load_delay_max_seconds\": 3}",
         "s.json: key \"ad_load_delay_max_seconds\": expected at least ad_load_delay_min_seconds"},
        {"{\"ad_revenue_min_usd\": 0.5, \"ad_revenue_max_usd\": 0.1}",
         "s.json: key \"ad_revenue_max_usd\": expected 0 <= ad_revenue_min_usd <= ad_revenue_max_usd <= 100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            (void)Settings::Parse(c.text, "s.json");
            ADD_FAILURE() << "accepted";
        } catch (const SettingsError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
            EXPECT_EQ(std::string(e.what()).find("short-secret"), std::string::npos);
        }
    }
}

TEST(SettingsTest, AMissingFileIsNamed) {
    TempFolder folder;
    // The folder is new and nothing creates this file, so opening it fails with the system's own
    // text for a missing file.
    const auto file = folder.Path() / "nowhere.json";
    try {
        (void)Settings::Load(file);
        ADD_FAILURE() << "accepted";
    } catch (const SettingsError& e) {
        EXPECT_EQ(std::string(e.what()), file.string() + ": cannot be read: No such file or directory");
    }
}

TEST(SettingsTest, SecretsNeverShowInDumpsOrStreams) {
    // Both secrets must be well formed, 16 printable characters and 9 hexadecimal ones, or Parse
    // would throw before anything is dumped.
    const Settings s =
        Settings::Parse(R"({"report_pass_phrase": "P4ss-phrase-1234", "ad_app_key": "abcdef012"})", "s.json");
    const std::string dumped = s.ToJson().dump();
    std::ostringstream streamed;
    streamed << s.report_pass_phrase << s.ad_app_key;
    for (const std::string& text : {dumped, streamed.str()}) {
        EXPECT_EQ(text.find("P4ss-phrase-1234"), std::string::npos);
        EXPECT_EQ(text.find("abcdef012"), std::string::npos);
    }
    EXPECT_EQ(s.ToJson()["report_pass_phrase"], "(hidden)");
}

}  // namespace
}  // namespace gorlanth
