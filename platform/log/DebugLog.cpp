#include "platform/log/DebugLog.h"

#include <system_error>

namespace gorlanth {

std::string_view LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "info";
}

DebugLog& DebugLog::Get() {
    static DebugLog log;
    return log;
}

void DebugLog::Write(LogLevel level, std::string_view text) {
    if (toStderr_) {
        std::fprintf(stderr, "[%s] %.*s\n", LogLevelName(level).data(), static_cast<int>(text.size()),
                     text.data());
    }
    if (file_) {
        if (fileBytes_ + text.size() + 16 > maxBytes_) {
            // Keep one older file so the log stays bounded but the latest history survives a roll-over.
            std::fclose(file_);
            std::error_code ec;
            std::filesystem::rename(path_, path_.string() + ".1", ec);
            file_ = std::fopen(path_.c_str(), "w");
            fileBytes_ = 0;
        }
        if (file_) {
            int n = std::fprintf(file_, "[%s] %.*s\n", LogLevelName(level).data(),
                                 static_cast<int>(text.size()), text.data());
            if (n > 0) fileBytes_ += static_cast<std::size_t>(n);
            std::fflush(file_);
        }
    }
    if (keep_) lines_.push_back({level, std::string(text)});
}

bool DebugLog::OpenFile(const std::filesystem::path& path, std::size_t maxBytes) {
    CloseFile();
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    file_ = std::fopen(path.c_str(), "a");
    if (!file_) return false;
    path_ = path;
    maxBytes_ = maxBytes;
    fileBytes_ = static_cast<std::size_t>(std::filesystem::file_size(path, ec));
    if (ec) fileBytes_ = 0;
    return true;
}

void DebugLog::CloseFile() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

void DebugLog::Reset() {
    CloseFile();
    lines_.clear();
    keep_ = false;
    toStderr_ = true;
}

}  // namespace gorlanth
