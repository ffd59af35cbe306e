#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cashout/decoder/DecoderTool.h"
#include "platform/net/WebClient.h"
#include "platform/net/curl/CurlTransport.h"

int main(int argc, char** argv) {
    // A closed output (gorlanth-decoder | head) ends the listing with a failed write, not a death.
    std::signal(SIGPIPE, SIG_IGN);
    // One request at a time, waited for: the tool has no frame loop.
    auto fetch = [](const gorlanth::WebRequestInfo& info) {
        // The list of every stored request can be long; a server that sends more is cut off.
        gorlanth::WebLimits limits;
        limits.requestTimeout = 60;
        limits.maxBodyBytes = std::size_t{64} << 20;
        gorlanth::WebClient web(std::make_unique<gorlanth::CurlTransport>(), limits);
        gorlanth::WebRequest request = web.Send(info);
        web.Settle(std::chrono::seconds(60));
        return request.Response();
    };
    gorlanth::DecoderTool tool(
        std::cin, std::cout, std::cerr, [](const char* name) -> const char* { return std::getenv(name); },
        fetch);
    return tool.Run(std::vector<std::string>(argv + 1, argv + argc));
}
