#include "platform/appstore/AppStore.h"

#include "platform/log/DebugLog.h"

namespace gorlanth {

void LoggingAppStore::OpenStorePage(const std::string& applicationId) {
    opened.push_back(applicationId);
    DebugLog::Get().Info("Store page: https://play.google.com/store/apps/details?id=" + applicationId);
}

void LoggingAppStore::OpenUrl(const std::string& url) {
    openedUrls.push_back(url);
    DebugLog::Get().Info("Open URL: " + url);
}

}  // namespace gorlanth
