// SPDX-License-Identifier: MIT
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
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
    // --ca-file: checked once when given, read again by each request's transport.
    std::filesystem::path caFile;
    auto trust = [&caFile](const std::filesystem::path& file) {
        gorlanth::CurlTransport().TrustAlsoFile(file);
        caFile = file;
    };
    // One request at a time, waited for: the tool has no frame loop.
    auto fetch = [&caFile](const gorlanth::WebRequestInfo& info) {
        // The list of every stored request can be long; a server that sends more is cut off.
        gorlanth::WebLimits limits;
        limits.requestTimeout = 60;
        limits.maxBodyBytes = std::size_t{64} << 20;
        auto transport = std::make_unique<gorlanth::CurlTransport>();
        if (!caFile.empty()) transport->TrustAlsoFile(caFile);
        gorlanth::WebClient web(std::move(transport), limits);
        gorlanth::WebRequest request = web.Send(info);
        web.Settle(std::chrono::seconds(60));
        return request.Response();
    };
    gorlanth::DecoderTool tool(
        std::cin, std::cout, std::cerr, [](const char* name) -> const char* { return std::getenv(name); },
        fetch, trust);
    return tool.Run(std::vector<std::string>(argv + 1, argv + argc));
}
