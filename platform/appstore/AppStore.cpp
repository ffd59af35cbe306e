// SPDX-License-Identifier: MIT
#include "platform/appstore/AppStore.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

// Records and logs requests to show a store page or web page, and on request starts xdg-open for
// web addresses.
extern char** environ;

#include "platform/log/DebugLog.h"

namespace gorlanth {

void LoggingAppStore::OpenStorePage(const std::string& applicationId) {
    opened.push_back(applicationId);
    DebugLog::Get().Info("Store page: https://play.google.com/store/apps/details?id=" + applicationId);
}

void LoggingAppStore::OpenUrl(const std::string& url) {
    openedUrls.push_back(url);
    DebugLog::Get().Info("Open URL: " + url);
    if (!useDesktopOpener) return;
    // The address is already recorded and logged here, so a refused one still shows in
    // `openedUrls`. The comparison is case-sensitive.
    if (!url.starts_with("http://") && !url.starts_with("https://")) {
        DebugLog::Get().Warning("Open URL: only http and https addresses are opened");
        return;
    }
    // posix_spawnp needs the argument list to end with a null pointer.
    std::vector<char*> argv = {const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    // It returns an error number directly, with zero for success.
    if (::posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv.data(), environ) != 0) {
        DebugLog::Get().Warning("Open URL: no desktop opener (xdg-open) to show the page");
        return;
    }
    // The opener hands the page to the browser and ends; reap it without waiting in the frame loop.
    std::thread([pid] {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }).detach();
}

}  // namespace gorlanth
