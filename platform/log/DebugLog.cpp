#include "platform/log/DebugLog.h"

#include <string>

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
    if (file_.IsOpen()) {
        std::string line;
        line.reserve(text.size() + 10);
        line.append("[").append(LogLevelName(level)).append("] ").append(text);
        file_.WriteLine(line, true);
    }
    if (keep_) lines_.push_back({level, std::string(text)});
}

bool DebugLog::OpenFile(const std::filesystem::path& path, std::size_t maxBytes) {
    return file_.Open(path, maxBytes);
}

void DebugLog::CloseFile() {
    file_.Close();
}

void DebugLog::Reset() {
    CloseFile();
    lines_.clear();
    keep_ = false;
    toStderr_ = true;
}

}  // namespace gorlanth
