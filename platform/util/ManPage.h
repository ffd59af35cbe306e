// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/util/OptionTable.h"

namespace gorlanth {

/// A program's manual page, written as roff from its option table and a few paragraphs of its own.
struct ManPage {
    /// "gorlanth", "6", and the one line that follows the name in NAME.
    std::string program;
    std::string section;
    std::string summary;
    /// The SYNOPSIS line after the program's name ("[OPTIONS] [FILE...]").
    std::string synopsis;
    /// Paragraphs; a paragraph's lines starting with "  " are shown as written.
    std::vector<std::string> description;
    std::vector<OptionDoc> options;
    /// Each a list of (term, what it is) pairs.
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::pair<std::string, std::string>> environment;
    std::vector<std::pair<std::string, std::string>> signals;
    std::vector<std::pair<std::string, std::string>> exitStatus;
    /// "gorlanth(6)", ...
    std::vector<std::string> seeAlso;

    /// The page in man(7) macros.
    std::string Roff() const;
};

}  // namespace gorlanth
