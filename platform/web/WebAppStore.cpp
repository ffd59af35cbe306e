// SPDX-License-Identifier: MIT
// The browser's side of LoggingAppStore (in place of platform/appstore/AppStore.cpp, which starts the
// desktop's opener): store pages are logged, web pages open in a new tab of the browser.
#include <emscripten/emscripten.h>

#include "platform/appstore/AppStore.h"
#include "platform/log/DebugLog.h"

namespace gorlanth {

namespace {
// NOLINTNEXTLINE: the page's side, in JavaScript.
EM_JS(void, gorlanth_js_open, (const char* url), { window.open(UTF8ToString(url), '_blank', 'noopener'); });
}  // namespace

void LoggingAppStore::OpenStorePage(const std::string& applicationId) {
    opened.push_back(applicationId);
    DebugLog::Get().Info("Store page: https://play.google.com/store/apps/details?id=" + applicationId);
}

void LoggingAppStore::OpenUrl(const std::string& url) {
    openedUrls.push_back(url);
    DebugLog::Get().Info("Open URL: " + url);
    if (!url.starts_with("http://") && !url.starts_with("https://")) {
        DebugLog::Get().Warning("Open URL: only http and https addresses are opened");
        return;
    }
    gorlanth_js_open(url.c_str());
}

}  // namespace gorlanth
