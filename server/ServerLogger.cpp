#include "server/ServerLogger.h"

#include <cmath>
#include <ctime>
#include <iostream>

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
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    auto byte = [&](unsigned char c) {
        out += "\\x";
        out += hex[c >> 4];
        out += hex[c & 15];
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f) {
            byte(c);
            ++i;
            continue;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // A UTF-8 sequence: its length from the lead byte, then continuation bytes only.
        std::size_t length = c >= 0xf0 && c < 0xf5 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 && c < 0xe0 ? 2 : 0;
        if (c >= 0xf5) length = 0;
        bool good = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; good && k < length; ++k)
            good = (static_cast<unsigned char>(text[i + k]) & 0xc0) == 0x80;
        if (!good) {
            byte(c);
            ++i;
            continue;
        }
        // C1 controls (U+0080 to U+009F) act as escapes in some terminals.
        if (length == 2 && c == 0xc2 && static_cast<unsigned char>(text[i + 1]) < 0xa0) {
            const auto code = static_cast<unsigned char>(text[i + 1]);
            out += "\\u00";
            out += hex[code >> 4];
            out += hex[code & 15];
        } else {
            out.append(text.substr(i, length));
        }
        i += length;
    }
    return out;
}

ServerLogger::ServerLogger(Options options) : options_(std::move(options)) {
    if (!options_.file.empty() && !file_.Open(options_.file, options_.fileMaxBytes))
        fileProblem_ = options_.file.string() + ": " + file_.OpenError();
}

bool ServerLogger::Reopen() {
    std::lock_guard lock(mutex_);
    if (options_.file.empty()) return true;
    file_.Close();
    fileProblem_.clear();
    if (file_.Open(options_.file, options_.fileMaxBytes)) return true;
    fileProblem_ = options_.file.string() + ": " + file_.OpenError();
    return false;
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
