#include "server/ServerLogger.h"

#include <cmath>
#include <ctime>
#include <iostream>

#include "platform/util/Escape.h"

namespace gorlanth::server {

namespace {

/// More kinds than this in one window share one count: a flood of ever-different lines stays bounded too.
constexpr std::size_t kMaxKinds = 4096;
const std::string kOtherKinds = "\x01other";

std::string Grouped(std::size_t n) {
    std::string digits = std::to_string(n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string UtcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

}  // namespace

std::string ServerLogger::Escape(std::string_view text) {
    return EscapeControls(text);
}

ServerLogger::ServerLogger(Options options) : options_(std::move(options)) {
    if (!options_.file.empty() && !file_.Open(options_.file, options_.fileMaxBytes))
        fileProblem_ = options_.file.string() + ": " + file_.OpenError();
}

ServerLogger::~ServerLogger() {
    std::lock_guard lock(mutex_);
    for (const auto& [key, kind] : kinds_) Summarise(kind);
    kinds_.clear();
    file_.Close();
}

std::string ServerLogger::WindowText() const {
    if (options_.windowSeconds == 60) return "in the last minute";
    const long seconds = std::lround(options_.windowSeconds);
    if (seconds <= 1) return "in the last second";
    return "in the last " + std::to_string(seconds) + " seconds";
}

void ServerLogger::Emit(const std::string& escapedLine) {
    if (options_.sink)
        options_.sink(escapedLine);
    else
        std::cerr << "gorlanth-services: " << escapedLine << "\n" << std::flush;
    if (file_.IsOpen()) file_.WriteLine(UtcStamp() + " " + escapedLine, true);
}

void ServerLogger::Summarise(const Kind& kind) {
    if (kind.suppressed == 0) return;
    Emit(kind.lastSuppressed + " ... " + Grouped(kind.suppressed) + " more " + WindowText());
}

void ServerLogger::Write(const std::string& repeatKey, const std::string& line) {
    const std::string escaped = Escape(line);
    std::lock_guard lock(mutex_);
    const auto now = Clock::now();
    const auto window =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options_.windowSeconds));
    auto it = kinds_.find(repeatKey);
    if (it == kinds_.end()) {
        const std::string& key = kinds_.size() < kMaxKinds ? repeatKey : kOtherKinds;
        it = kinds_.try_emplace(key, Kind{now, 0, 0, {}}).first;
    } else if (now - it->second.start >= window) {
        Summarise(it->second);
        it->second = Kind{now, 0, 0, {}};
    }
    Kind& kind = it->second;
    if (kind.written < options_.linesPerWindow) {
        ++kind.written;
        Emit(escaped);
    } else {
        ++kind.suppressed;
        kind.lastSuppressed = escaped;
    }
}

void ServerLogger::Tick() {
    std::lock_guard lock(mutex_);
    const auto now = Clock::now();
    const auto window =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options_.windowSeconds));
    for (auto it = kinds_.begin(); it != kinds_.end();) {
        if (now - it->second.start >= window) {
            Summarise(it->second);
            it = kinds_.erase(it);
        } else {
            ++it;
        }
    }
    if (file_.IsOpen()) {
        file_.Flush();
        file_.TakeDropped();
        // Said where the operator looks first; the file itself may be what cannot take it.
        if (auto problem = file_.TakeProblem()) {
            const std::string line = "log " + options_.file.string() + " " + Escape(*problem);
            if (options_.sink)
                options_.sink(line);
            else
                std::cerr << "gorlanth-services: " << line << "\n" << std::flush;
        }
    }
}

}  // namespace gorlanth::server
