#pragma once

#include <string>
#include <vector>

namespace gorlanth {

/// Shows an application's store page.
class AppStore {
  public:
    virtual ~AppStore() = default;
    virtual void OpenStorePage(const std::string& applicationId) = 0;
};

/// A computer has no store app: the request is written to the debug log with the page's address and kept,
/// so a run or a test can see it.
class LoggingAppStore : public AppStore {
  public:
    void OpenStorePage(const std::string& applicationId) override;
    std::vector<std::string> opened;
};

}  // namespace gorlanth
