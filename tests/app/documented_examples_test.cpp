#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless/ScenarioError.h"
#include "platform/headless/ScenarioScript.h"
#include "support/GameProcess.h"
#include "support/ReadFile.h"
#include "support/TempFolder.h"

namespace gorlanth::testing {
namespace {

namespace fs = std::filesystem;

/// The documents whose examples a reader copies: their code blocks are read from the files themselves, so
/// a change to either the documents or the programs that breaks an example fails here.
const char* const kDocuments[] = {"README.md", "ARCHITECTURE.md"};

fs::path SourceFolder() {
    return fs::path(GORLANTH_ASSETS_DIR).parent_path();
}

/// The fenced code blocks of a markdown file, in order, each without its fences.
std::vector<std::string> CodeBlocks(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> blocks;
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (line.starts_with("```")) {
            if (!inside) blocks.emplace_back();
            inside = !inside;
            continue;
        }
        if (inside) blocks.back() += line + "\n";
    }
    return blocks;
}

/// The block as a scenario when it reads as one, else nullopt (a shell example, a folder tree).
std::optional<ScenarioScript> AsScenario(const std::string& block) {
    try {
        ScenarioScript script = ScenarioScript::Parse(block);
        if (script.Commands().empty()) return std::nullopt;
        return script;
    } catch (const ScenarioError&) {
        return std::nullopt;
    }
}

/// What `program --help` prints.
std::string HelpOf(const std::string& program) {
    std::string text;
    if (FILE* p = ::popen((program + " --help 2>&1").c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) text.append(buffer, n);
        ::pclose(p);
    }
    return text;
}

TEST(DocumentedExamplesTest, EveryScenarioInTheDocumentsRunsAsWritten) {
    bool readmeHasOne = false;
    for (const char* document : kDocuments) {
        for (const std::string& block : CodeBlocks(SourceFolder() / document)) {
            const auto script = AsScenario(block);
            if (!script) continue;
            readmeHasOne = readmeHasOne || std::string(document) == "README.md";
            SCOPED_TRACE(std::string(document) + ":\n" + block);
            // As a reader runs it: the script saved in a folder of its own, the game started there.
            TempFolder dir;
            std::ofstream(dir.Path() / "example.txt") << block;
            const GameExit run = RunGameBinary(
                {"--headless", "--profile", (dir.Path() / "profile").string(), "--script", "example.txt"},
                dir.Path(), std::nullopt, dir.Path());
            EXPECT_EQ(run.status, 0) << run.err;
            for (const ScenarioCommand& c : script->Commands())
                if (c.kind == ScenarioCommand::Kind::Dump || c.kind == ScenarioCommand::Kind::Screenshot) {
                    EXPECT_TRUE(fs::is_regular_file(dir.Path() / c.text)) << c.source;
                }
        }
    }
    EXPECT_TRUE(readmeHasOne) << "the README's headless example was not found as a scenario";
}

TEST(DocumentedExamplesTest, EveryCommandInTheDocumentsNamesWhatItsProgramKnows) {
    const std::map<std::string, std::string> programs = {
        {"build/release/gorlanth", GORLANTH_BINARY},
        {"build/release/gorlanth-services", GORLANTH_SERVICES_BINARY},
        {"build/release/gorlanth-decoder", GORLANTH_DECODER_BINARY},
    };
    const std::string makefile = ReadFile(SourceFolder() / "Makefile");
    std::map<std::string, std::string> helps;
    for (const char* document : kDocuments) {
        for (const std::string& block : CodeBlocks(SourceFolder() / document)) {
            if (AsScenario(block)) continue;
            // Lines continued with a backslash are one command.
            const std::string joined = std::regex_replace(block, std::regex("\\\\\n"), " ");
            std::istringstream lines(joined);
            for (std::string line; std::getline(lines, line);) {
                std::istringstream words(line.substr(0, line.find('#')));
                std::vector<std::string> w;
                for (std::string word; words >> word;) w.push_back(word);
                // Skip leading VAR=value settings.
                std::size_t at = 0;
                while (at < w.size() && w[at].find('=') != std::string::npos && w[at].front() != '-') ++at;
                if (at >= w.size()) continue;
                SCOPED_TRACE(std::string(document) + ": " + line);
                if (w[at] == "make") {
                    for (std::size_t i = at + 1; i < w.size(); ++i)
                        if (w[i].find('=') == std::string::npos) {
                            EXPECT_NE(makefile.find("\n" + w[i] + ":"), std::string::npos) << "make " << w[i];
                        }
                    continue;
                }
                const auto program = programs.find(w[at]);
                if (program == programs.end()) continue;
                if (!helps.contains(program->second)) helps[program->second] = HelpOf(program->second);
                for (std::size_t i = at + 1; i < w.size(); ++i) {
                    // A synopsis writes optional parts in brackets: "[--seed N]".
                    std::string option = w[i];
                    while (!option.empty() && option.front() == '[') option.erase(0, 1);
                    while (!option.empty() && option.back() == ']') option.pop_back();
                    if (!option.starts_with("--")) continue;
                    EXPECT_NE(helps[program->second].find(option), std::string::npos)
                        << w[at] << " does not list " << option;
                }
            }
        }
    }
}

}  // namespace
}  // namespace gorlanth::testing
