// SPDX-License-Identifier: MIT
// Feeds arbitrary requests to the services server's router, without sockets. The first byte picks the
// listener; then "METHOD PATH[?QUERY]", header lines "Name: value", an empty line and the body. No request
// may crash it, and with no fault switched on none may get a 5xx answer: the router's own errors show as 500.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/util/Text.h"
#include "server/RemoteConfigFile.h"
#include "server/ServicesRouter.h"
#include "server/SqliteStorage.h"

namespace {

using namespace gorlanth::server;

const std::string kOperatorToken(64, 'a');

struct World {
    std::unique_ptr<SqliteStorage> storage;
    std::unique_ptr<RemoteConfigFile> config;
    std::unique_ptr<ServicesRouter> router;
    int runs = 0;

    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("gorlanth-router-fuzz-" + std::to_string(::getpid()));

    World() {
        std::filesystem::create_directories(dir);
        config = std::make_unique<RemoteConfigFile>(dir / "remote-config.json", nullptr);
        Renew();
    }
    ~World() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    /// A fresh in-memory database now and then, so the accounts a long run makes do not pile up.
    void Renew() {
        router.reset();
        storage = std::make_unique<SqliteStorage>(":memory:");
        router = std::make_unique<ServicesRouter>(*storage, *config, kOperatorToken, nullptr);
    }
};

std::string_view Line(std::string_view& rest) {
    auto end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static World world;
    if (++world.runs % 20000 == 0) world.Renew();
    if (size == 0) return 0;
    HttpRequest request;
    request.listener = static_cast<Listener>(data[0] % 4);
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string_view first = Line(rest);
    auto space = first.find(' ');
    request.method = std::string(first.substr(0, space));
    std::string target = space == std::string_view::npos ? "/" : std::string(first.substr(space + 1));
    if (auto q = target.find('?'); q != std::string::npos) {
        request.query[target.substr(q + 1)] = "";
        target.resize(q);
    }
    request.path = target;
    while (!rest.empty()) {
        std::string_view h = Line(rest);
        if (h.empty()) break;
        auto colon = h.find(':');
        const std::string name = gorlanth::AsciiLower(std::string(h.substr(0, colon)));
        std::string_view value = colon == std::string_view::npos ? std::string_view() : h.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        request.headers[name] = std::string(value);
    }
    request.body = std::string(rest);
    const HttpReply reply = world.router->Handle(request);
    if (reply.action != HttpReply::Action::Answer) std::abort();  // no fault is switched on
    if (reply.status < 200 || reply.status >= 500) std::abort();
    return 0;
}
