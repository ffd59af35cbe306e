// SPDX-License-Identifier: MIT
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace gorlanth::testing {

/// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempFolder {
  public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "gorlanth-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& Path() const { return path_; }
    /// Writes `text` to `relative` (folders made as needed), replacing what was there.
    void Write(const std::string& relative, const std::string& text) const {
        const auto file = path_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    /// The same, readable by its owner only: a pass phrase or a key as its owner keeps it.
    void WriteOwnerOnly(const std::string& relative, const std::string& text) const {
        Write(relative, text);
        std::filesystem::permissions(
            path_ / relative, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }

  private:
    std::filesystem::path path_;
};

}  // namespace gorlanth::testing
