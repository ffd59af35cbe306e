// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace gorlanth {
namespace {

/// What `command` writes on its standard output.
std::string Output(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

/// The package a file belongs to ("libsdl2-2.0-0"), without its architecture.
std::string PackageOf(const std::string& file) {
    // With /lib a link to /usr/lib, dpkg may know the file under either name.
    for (const std::string& name : {file, file.starts_with("/usr/") ? file.substr(4) : "/usr" + file}) {
        const std::string line = Output("dpkg -S '" + name + "' 2>/dev/null");
        if (!line.empty()) return line.substr(0, line.find_first_of(":\n"));
    }
    return "";
}

/// The packages `package` depends on directly, by name (alternatives and versions dropped).
std::set<std::string> DependsOf(const std::string& package) {
    std::set<std::string> names;
    std::istringstream in(Output("dpkg-query -W -f='${Depends}' " + package + " 2>/dev/null"));
    for (std::string part; std::getline(in, part, ',');)
        for (std::string alt : Words(part))
            if (alt != "|" && alt[0] != '(' && alt.back() != ')') names.insert(alt.substr(0, alt.find(':')));
    return names;
}

TEST(BootstrapTest, ThePlayListIsWhatTheGameLinksAndNoMore) {
    if (Output("command -v dpkg-query").empty()) GTEST_SKIP() << "not a Debian system";
    const auto play = Words(Output("bash " GORLANTH_SOURCE_DIR "/scripts/bootstrap --list play"));
    ASSERT_FALSE(play.empty());
    const std::set<std::string> listed(play.begin(), play.end());

    // The packages of the libraries the game binary names itself, found where the loader finds them (what
    // those pull in comes with them).
    std::set<std::string> direct;
    for (const std::string& needed :
         Words(Output("objdump -p " GORLANTH_BINARY " | sed -n 's/ *NEEDED *//p'"))) {
        std::istringstream again(Output("ldd " GORLANTH_BINARY));
        for (std::string line; std::getline(again, line);)
            if (Words(line).size() >= 3 && Words(line)[0] == needed) {
                const std::string real = Words(Output("readlink -f '" + Words(line)[2] + "'"))[0];
                const std::string package = PackageOf(real);
                EXPECT_FALSE(package.empty()) << real << " is no package's";
                direct.insert(package);
            }
    }
    // The compiler's own run-times come with g++.
    const std::set<std::string> toolChain = {"libc6", "libstdc++6", "libgcc-s1", "libasan8", "libubsan1"};
    std::set<std::string> provided;
    for (const std::string& p : play)
        for (const std::string& d : DependsOf(p)) provided.insert(d);
    for (const std::string& lib : direct) {
        if (toolChain.count(lib)) continue;
        EXPECT_TRUE(listed.count(lib) || provided.count(lib))
            << lib << " is linked but no play package brings it";
    }
    // And every library package of the list is one the game links: playing needs nothing more.
    const std::set<std::string> notLinked = {"nlohmann-json3-dev" /* headers only */};
    for (const std::string& p : play) {
        if (!p.ends_with("-dev") || notLinked.count(p)) continue;
        bool used = false;
        for (const std::string& d : DependsOf(p)) used = used || direct.count(d) > 0;
        EXPECT_TRUE(used) << p << " is in the play list but the game links nothing of it";
    }
    // What only the tests, the benches, the fuzzers or the lint need stays out.
    for (const char* heavy : {"chromium", "clang", "clang-tidy", "postgresql", "libgtest-dev",
                              "libbenchmark-dev", "python3-selenium"})
        EXPECT_FALSE(listed.count(heavy)) << heavy;
}

TEST(BootstrapTest, EachTargetListsWhatItBuildsOn) {
    const auto words = [](const char* target) {
        const auto w =
            Words(Output(std::string("bash " GORLANTH_SOURCE_DIR "/scripts/bootstrap --list ") + target));
        return std::set<std::string>(w.begin(), w.end());
    };
    const auto play = words("play");
    for (const char* target : {"test", "lint", "bench", "fuzz"}) {
        const auto more = words(target);
        for (const std::string& p : play) EXPECT_TRUE(more.count(p)) << target << " lacks " << p;
        EXPECT_GT(more.size(), play.size()) << target;
    }
    EXPECT_TRUE(words("test").count("libgtest-dev"));
    EXPECT_TRUE(words("lint").count("clang-tidy"));
    EXPECT_TRUE(words("lint").count("libgtest-dev")) << "lint runs on the test build";
    EXPECT_TRUE(words("bench").count("libbenchmark-dev"));
    EXPECT_TRUE(words("fuzz").count("clang"));
    EXPECT_TRUE(words("nonsense").empty());
}

}  // namespace
}  // namespace gorlanth
