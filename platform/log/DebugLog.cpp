// SPDX-License-Identifier: MIT
#include "platform/log/DebugLog.h"

#include <cstdio>
#include <string>

#include "platform/util/Escape.h"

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

namespace {

// Needs a text longer than the limit, since it looks at the byte just past the cut. If that byte
// continues a character begun at 4095, the cut moves back to 4095 and drops the character whole.
std::string CutLine(std::string_view text) {
    std::size_t n = DebugLog::kMaxLineBytes;
    // Not inside a UTF-8 sequence.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return std::string(text.substr(0, n)) + " ... [line cut: it had " + std::to_string(text.size()) +
           " bytes]";
}

/// Whether EscapeControls would change `text`: most lines are plain ASCII and are written as they are.
bool NeedsEscape(std::string_view text) {
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c >= 0x7F) return true;
    }
    return false;
}

}  // namespace

void DebugLog::Write(LogLevel level, std::string_view text) {
    // `text` may end up viewing this string or `escaped`, so both must live until the last output
    // below.
    std::string cut;
    if (text.size() > kMaxLineBytes) {
        cut = CutLine(text);
        text = cut;
    }
    // Lines carry what servers, files and players sent: none may start a line of its own, reach the
    // terminal as an escape sequence or turn the text around in a viewer.
    std::string escaped;
    if (NeedsEscape(text)) {
        escaped = EscapeControls(text);
        text = escaped;
    }
    if (toStderr_) {
        // The level name can go to %s because it is a literal with a terminating zero; `text` is a
        // view and needs its length passed.
        std::fprintf(stderr, "[%s] %.*s\n", LogLevelName(level).data(), static_cast<int>(text.size()),
                     text.data());
    }
    if (file_.IsOpen()) {
        std::string line;
        // The longest prefix, "[warning] ", takes 10 bytes.
        line.reserve(text.size() + 10);
        line.append("[").append(LogLevelName(level)).append("] ").append(text);
        file_.WriteLine(line, true);
    }
    if (keep_) lines_.push_back({level, std::string(text)});
    if (file_.IsOpen()) ReportFileTrouble();
}

void DebugLog::ReportFileTrouble() {
    // Warning() goes through Write(), which calls this method again; the flag ends that recursion
    // after one step.
    if (reporting_) return;
    reporting_ = true;
    if (auto problem = file_.TakeProblem())
        Warning("Debug log file " + file_.Path().string() + " " + *problem);
    // The count is taken only when the file is neither on hold nor has lines waiting, so one
    // warning covers the whole gap.
    if (!file_.Held() && !file_.Waiting()) {
        if (const std::size_t dropped = file_.TakeDropped()) {
            Warning(std::to_string(dropped) + " lines of the debug log did not reach " +
                    file_.Path().string() + " (no room for them)");
        }
    }
    reporting_ = false;
}

bool DebugLog::OpenFile(const std::filesystem::path& path, std::size_t maxBytes) {
    if (!file_.Open(path, maxBytes)) return false;
    // Reported after opening, so the warning also goes to the file it concerns.
    if (const std::size_t cut = file_.CutOnOpen()) {
        Warning("Debug log file " + path.string() + " ended in a partial line; cut its " +
                std::to_string(cut) + " bytes");
    }
    return true;
}

void DebugLog::HoldFile(bool on) {
    file_.Hold(on);
    if (on) return;
    // The hold is lifted first, then the file flushed, and only then is trouble reported, because
    // dropped lines are not reported during a hold.
    file_.Flush();
    ReportFileTrouble();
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
