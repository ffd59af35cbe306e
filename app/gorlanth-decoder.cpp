#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "cashout/decoder/DecoderTool.h"

int main(int argc, char** argv) {
    gorlanth::DecoderTool tool(std::cin, std::cout, std::cerr,
                               [](const char* name) -> const char* { return std::getenv(name); });
    return tool.Run(std::vector<std::string>(argv + 1, argv + argc));
}
