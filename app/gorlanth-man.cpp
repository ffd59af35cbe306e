// SPDX-License-Identifier: MIT
// Writes the man pages of the three programs into the folder it is given, for the build.
#include <fstream>
#include <iostream>

#include "app/GameOptions.h"
#include "app/ServicesOptions.h"
#include "cashout/decoder/DecoderTool.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: gorlanth_man FOLDER\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    for (const gorlanth::ManPage& page :
         {gorlanth::GameOptions::Page(), gorlanth::ServicesOptions::Page(), gorlanth::DecoderTool::Page()}) {
        const auto file = folder / (page.program + "." + page.section);
        std::ofstream out(file);
        out << page.Roff();
        if (!out.flush()) {
            std::cerr << "gorlanth_man: cannot write " << file.string() << "\n";
            return 1;
        }
    }
    return 0;
}
