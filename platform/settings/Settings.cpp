// SPDX-License-Identifier: MIT
#include "platform/settings/Settings.h"

#include <cctype>
#include <functional>

#include "platform/net/JsonMapper.h"
#include "platform/settings/SettingsError.h"
#include "platform/util/SmallFile.h"

namespace gorlanth {

namespace {

// Turns a JSON settings file into a checked Settings object and reports problems as a
// SettingsError naming the file and, where known, the key. Load reads the text and Parse fills the
// fields and checks them, with placeholders still in the addresses. ResolvePlaceholders must run
// before such addresses are used; it puts in the real values and checks each address again.
// Checks, substitution and UsesPlaceholders all walk the list made by Addresses, so an address
// missing there is skipped by all three. The names below include their braces, because Substitute
// compares them that way.
const char* const kPlaceholders[] = {"{services}", "{geo1}", "{geo2}", "{geo3}", "{services_cert}"};

// An empty key leaves out the key part, for problems with the file as a whole. With a key the
// message reads like: game.json: key "geo1_host": expected a host.
[[noreturn]] void Fail(const std::string& file, const std::string& key, const std::string& problem) {
    throw SettingsError(file + ": " + (key.empty() ? "" : "key \"" + key + "\": ") + problem);
}

/// Each address-like setting by key, for checks and substitution.
std::vector<std::pair<std::string, std::string*>> Addresses(Settings& s) {
    // The pointers lead into `s`, so they hold only while it lives and probe_urls is not resized.
    // The key text also picks the rule in CheckAddress, so it matters beyond messages.
    std::vector<std::pair<std::string, std::string*>> a;
    for (std::size_t i = 0; i < s.probe_urls.size(); ++i)
        a.emplace_back("probe_urls[" + std::to_string(i) + "]", &s.probe_urls[i]);
    a.emplace_back("geo1_host", &s.geo1_host);
    a.emplace_back("geo2_host", &s.geo2_host);
    a.emplace_back("geo3_host", &s.geo3_host);
    a.emplace_back("geo1_ca_file", &s.geo1_ca_file);
    a.emplace_back("time_service", &s.time_service);
    a.emplace_back("services_address", &s.services_address);
    a.emplace_back("cloud_address", &s.cloud_address);
    a.emplace_back("analytics_address", &s.analytics_address);
    a.emplace_back("payout_form", &s.payout_form);
    a.emplace_back("instagram_url", &s.instagram_url);
    a.emplace_back("telegram_url", &s.telegram_url);
    return a;
}

bool IsUrlKey(const std::string& key) {
    // Whatever is not a host or the certificate file counts as a full address, including indexed
    // keys such as probe_urls[0]. A new key containing "_host" gets the host rules by its name
    // alone.
    return key.find("_host") == std::string::npos && key != "geo1_ca_file";
}

/// `value` with every known placeholder replaced by `with(name)`; unknown {...} are an error.
std::string Substitute(const std::string& value, const std::function<std::string(const std::string&)>& with,
                       const std::string& file, const std::string& key) {
    std::string out;
    std::size_t i = 0;
    while (i < value.size()) {
        std::size_t open = value.find('{', i);
        if (open == std::string::npos) {
            out += value.substr(i);
            break;
        }
        // The name runs to the first closing brace, so braces do not nest: "{a{geo1}" is looked up
        // whole and refused as unknown. A "}" with no "{" before it is copied as plain text.
        std::size_t close = value.find('}', open);
        if (close == std::string::npos) Fail(file, key, "a \"{\" without its \"}\"");
        std::string name = value.substr(open, close - open + 1);
        bool known = false;
        for (const char* p : kPlaceholders) known = known || name == p;
        if (!known) Fail(file, key, "unknown placeholder " + name);
        out += value.substr(i, open - i);
        out += with(name);
        i = close + 1;
    }
    return out;
}

void CheckAddress(const std::string& key, const std::string& value, const std::string& file) {
    // A file path follows neither the address nor the host rules. It must leave here, since
    // IsUrlKey is false for it and the host branch would test it.
    if (key == "geo1_ca_file") return;
    if (IsUrlKey(key)) {
        if (!value.starts_with("http://") && !value.starts_with("https://"))
            Fail(file, key, "expected an address starting with http:// or https://");
        if (value.find_first_of(" \t\r\n") != std::string::npos)
            Fail(file, key, "an address holds no spaces");
    } else {
        // A path after the host names a service that shares the host with others (behind one proxy).
        const std::string host = value.substr(0, value.find('/'));
        const std::string path = value.substr(host.size());
        if (host.empty() || host.find_first_of(" \t\r\n?#@\\") != std::string::npos ||
            path.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~/") !=
                std::string::npos ||
            path.ends_with("/") || path.find("//") != std::string::npos)
            Fail(file, key,
                 "expected a host or host:port, without scheme, optionally with a path such as /geo1");
    }
}

void Check(Settings& s, const std::string& file) {
    for (auto& [key, value] : Addresses(s))
        CheckAddress(key,
                     Substitute(
                         *value, [](const std::string&) { return "placeholder"; }, file, key),
                     file);
    const std::string& pass = s.report_pass_phrase.Reveal();
    bool printable = pass.size() == 16;
    // The unsigned type keeps bytes above 0x7f from turning negative. As only ASCII passes, 16
    // bytes are also 16 characters. The error states the rule and not the value, which must stay
    // out of messages.
    for (unsigned char c : pass) printable = printable && c >= 0x20 && c <= 0x7e;
    if (!printable) Fail(file, "report_pass_phrase", "expected 16 printable ASCII characters");
    const std::string& adKey = s.ad_app_key.Reveal();
    bool hex = adKey.size() == 9;
    // std::isxdigit is undefined for negative values other than EOF, hence the unsigned char.
    for (unsigned char c : adKey) hex = hex && std::isxdigit(c);
    if (!hex) Fail(file, "ad_app_key", "expected 9 hexadecimal characters");
    auto seconds = [&](const char* key, double v) {
        // Written as a negated range so that NaN, which fails every comparison, is refused too.
        if (!(v > 0 && v <= 3600)) Fail(file, key, "expected seconds above 0 and at most 3600");
    };
    seconds("connect_timeout_seconds", s.connect_timeout_seconds);
    seconds("request_timeout_seconds", s.request_timeout_seconds);
    // 64 << 20 is 67108864, the figure in the message; change both together.
    if (s.max_body_bytes < 1 || s.max_body_bytes > (64 << 20))
        Fail(file, "max_body_bytes", "expected a byte count from 1 to 67108864");
    auto chance = [&](const char* key, double v) {
        if (!(v >= 0 && v <= 1)) Fail(file, key, "expected a chance from 0 to 1");
    };
    chance("ad_fill_rate", s.ad_fill_rate);
    chance("ad_banner_failure_rate", s.ad_banner_failure_rate);
    seconds("ad_load_delay_min_seconds", s.ad_load_delay_min_seconds);
    seconds("ad_load_delay_max_seconds", s.ad_load_delay_max_seconds);
    // Equal bounds are allowed and give a fixed delay.
    if (s.ad_load_delay_max_seconds < s.ad_load_delay_min_seconds)
        Fail(file, "ad_load_delay_max_seconds", "expected at least ad_load_delay_min_seconds");
    seconds("ad_video_seconds", s.ad_video_seconds);
    // One test covers the whole chain, so a bad minimum is also reported under ad_revenue_max_usd.
    if (!(s.ad_revenue_min_usd >= 0 && s.ad_revenue_min_usd <= s.ad_revenue_max_usd &&
          s.ad_revenue_max_usd <= 100))
        Fail(file, "ad_revenue_max_usd", "expected 0 <= ad_revenue_min_usd <= ad_revenue_max_usd <= 100");
}

}  // namespace

Settings Settings::Load(const std::filesystem::path& file) {
    const std::string name = file.string();
    std::string text;
    try {
        // A regular file of a settings file's size only: a named pipe would stall the game before its
        // window opens, and a huge file would be held whole in memory to be parsed.
        text = ReadSmallFile(file, kMaxFileBytes);
    } catch (const std::runtime_error& e) {
        // Read errors become a SettingsError here, so callers handle one type for an unreadable
        // file and a wrong value alike.
        Fail(name, "", std::string("cannot be read: ") + e.what());
    }
    return Parse(text, name);
}

Settings Settings::Parse(const std::string& text, const std::string& file) {
    Settings s;
    try {
        // Mapping errors carry their own key and problem; the file name is added on the way out.
        // `file` serves only for messages, so text from elsewhere can be parsed under any label.
        JsonMapper::FillFromJson(text, s);
    } catch (const JsonMapError& e) {
        Fail(file, e.Key(), e.Problem());
    }
    Check(s, file);
    return s;
}

// Keys of `values` include the braces, as in "{geo1}". Addresses are rewritten in place one by
// one, so when one throws, those before it are already replaced.
void Settings::ResolvePlaceholders(const std::map<std::string, std::string>& values,
                                   const std::string& file) {
    for (auto& entry : Addresses(*this)) {
        const std::string& key = entry.first;
        std::string* value = entry.second;
        *value = Substitute(
            *value,
            [&](const std::string& name) {
                // Only a placeholder that is really used needs a value: settings without any
                // resolve even with an empty map.
                auto it = values.find(name);
                if (it == values.end())
                    Fail(file, key, name + " names the embedded services server, which is not running");
                return it->second;
            },
            file, key);
        // The check at parsing saw only the word "placeholder", so the real text, which may hold a
        // space or a scheme, is tested now.
        CheckAddress(key, *value, file);
    }
}

bool Settings::UsesPlaceholders() const {
    // Addresses hands out writable pointers and so needs a non-const object; the copy lets this
    // method stay const.
    Settings copy = *this;
    for (auto& [key, value] : Addresses(copy))
        if (value->find('{') != std::string::npos) return true;
    return false;
}

WebLimits Settings::Limits() const {
    WebLimits l;
    l.connectTimeout = connect_timeout_seconds;
    l.requestTimeout = request_timeout_seconds;
    // Check has held the value between 1 and 67108864 for parsed settings, so the cast cannot meet
    // a negative number there.
    l.maxBodyBytes = static_cast<std::size_t>(max_body_bytes);
    return l;
}

nlohmann::json Settings::ToJson() const {
    // Both secrets are written as Secret::kShown, and a new secret must be added the same way. The
    // result is for showing, not for loading again: "(hidden)" has 8 characters, and Check wants
    // 16 and 9.
    return {{"probe_urls", probe_urls},
            {"geo1_host", geo1_host},
            {"geo2_host", geo2_host},
            {"geo3_host", geo3_host},
            {"geo1_ca_file", geo1_ca_file},
            {"services_ca_file", services_ca_file},
            {"time_service", time_service},
            {"services_address", services_address},
            {"cloud_address", cloud_address},
            {"analytics_address", analytics_address},
            {"payout_form", payout_form},
            {"report_pass_phrase", Secret::kShown},
            {"ad_app_key", Secret::kShown},
            {"ad_platform", ad_platform},
            {"instagram_url", instagram_url},
            {"telegram_url", telegram_url},
            {"connect_timeout_seconds", connect_timeout_seconds},
            {"request_timeout_seconds", request_timeout_seconds},
            {"max_body_bytes", max_body_bytes},
            {"embedded_services", embedded_services},
            {"ad_fill_rate", ad_fill_rate},
            {"ad_load_delay_min_seconds", ad_load_delay_min_seconds},
            {"ad_load_delay_max_seconds", ad_load_delay_max_seconds},
            {"ad_video_seconds", ad_video_seconds},
            {"ad_revenue_min_usd", ad_revenue_min_usd},
            {"ad_revenue_max_usd", ad_revenue_max_usd},
            {"ad_banner_failure_rate", ad_banner_failure_rate}};
}

}  // namespace gorlanth
