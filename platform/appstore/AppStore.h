// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

namespace gorlanth {

/// Shows an application's store page, or any web page in the browser.
class AppStore {
  public:
    virtual ~AppStore() = default;
    virtual void OpenStorePage(const std::string& applicationId) = 0;
    /// Opens `url` with the system's URL opener (the browser).
    virtual void OpenUrl(const std::string& url) = 0;
};

/// A computer has no store app: the request is written to the debug log with the page's address and kept,
/// so a run or a test can see it. Web pages are logged and kept the same way: the game runs headless here
/// as often as in a window, and a test must not start a browser.
class LoggingAppStore : public AppStore {
  public:
    void OpenStorePage(const std::string& applicationId) override;
    void OpenUrl(const std::string& url) override;
    std::vector<std::string> opened;
    std::vector<std::string> openedUrls;
    /// A game in a window on a desktop also hands web pages to the desktop's opener (xdg-open), which shows
    /// them in the player's browser; only http and https addresses go, as one argument, never through a
    /// shell.
    bool useDesktopOpener = false;
};

}  // namespace gorlanth
