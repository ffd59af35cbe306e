// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/RemoteConfigFile.h"
#include "server/ServicesRouter.h"
#include "server/SqliteStorage.h"
#include "server/WebSite.h"
#include "support/TempFolder.h"

namespace gorlanth {
namespace {

using server::HttpReply;
using server::HttpRequest;

/// The router serving a small site laid out as `make web` lays it out, called without sockets.
class WebSiteTest : public ::testing::Test {
  protected:
    // Members are built in the order written and destroyed in reverse. The folder comes first
    // because config and site take their paths from it, so it also outlives them.
    testing::TempFolder folder;
    // Declared before config and router, whose callbacks capture this and append here, so the
    // vector still exists while either of them is being destroyed.
    std::vector<std::string> log;
    server::SqliteStorage storage{":memory:"};
    server::RemoteConfigFile config{folder.Path() / "remote-config.json",
                                    [this](const std::string& l) { log.push_back(l); }};
    server::ServicesRouter router{storage, config, std::string(64, 'a'),
                                  [this](const std::string&, const std::string& l) { log.push_back(l); }};
    // Only a path at this point; the directory appears with the first write in SetUp.
    std::filesystem::path site = folder.Path() / "site";

    // Each body is different, so the body alone tells a test which copy was served. The wasm file
    // has gzip and brotli copies, the page has gzip only, and the script has neither.
    void SetUp() override {
        folder.Write("site/index.html", "<!doctype html>page");
        folder.Write("site/index.html.gz", "gz-page");
        folder.Write("site/gorlanth.0123456789abcdef.wasm", "wasm");
        folder.Write("site/gorlanth.0123456789abcdef.wasm.gz", "gz-wasm");
        folder.Write("site/gorlanth.0123456789abcdef.wasm.br", "br-wasm");
        folder.Write("site/gorlanth.0123456789abcdef.js", "js");
        folder.Write("site/gorlanth.0123456789abcdef.data", "data");
        folder.Write("site/style.0123456789abcdef.css", "css");
        folder.Write("site/manifest.0123456789abcdef.webmanifest", "{}");
        folder.Write("site/icon-192.0123456789abcdef.png", "png");
        // Lies one level above the site, where both a climbing path and the link below would lead.
        folder.Write("secret.txt", "not for the web");
        // Has to follow the writes, since the site directory must exist to hold the link. This
        // overload throws on failure, so a system that refuses symbolic links fails the set-up
        // instead of skipping the link case.
        std::filesystem::create_symlink(folder.Path() / "secret.txt", site / "linked.txt");
        // Called once the folder is complete, so the tests hold whether the files are looked up
        // now or at each request.
        router.ServeSite(site);
    }

    HttpReply Get(const std::string& path, const std::string& acceptEncoding = "",
                  const std::string& method = "GET") {
        HttpRequest r;
        r.method = method;
        r.path = path;
        r.client = "127.0.0.1";
        // An empty argument leaves the header out altogether, which is different from sending it
        // with no value. The key is written in lower case.
        if (!acceptEncoding.empty()) r.headers["accept-encoding"] = acceptEncoding;
        return router.Handle(r);
    }
    // Compares names exactly, case included, and returns the first match. A missing header gives
    // an empty string, so expecting "" in a test means absent or empty.
    static std::string HeaderOf(const HttpReply& r, const std::string& name) {
        for (const auto& [k, v] : r.headers)
            if (k == name) return v;
        return "";
    }
};

TEST_F(WebSiteTest, EachFileHasItsTypeTheHashedOnesKeepForAYearAndThePageNever) {
    struct Case {
        std::string path;
        std::string type;
        std::string body;
    };
    // These requests carry no Accept-Encoding, so the plain bodies are expected even where
    // compressed copies lie beside the files. The first two rows are two addresses of the same
    // page.
    const std::vector<Case> cases = {
        {"/play/", "text/html; charset=utf-8", "<!doctype html>page"},
        {"/play/index.html", "text/html; charset=utf-8", "<!doctype html>page"},
        {"/play/gorlanth.0123456789abcdef.wasm", "application/wasm", "wasm"},
        {"/play/gorlanth.0123456789abcdef.js", "text/javascript; charset=utf-8", "js"},
        {"/play/gorlanth.0123456789abcdef.data", "application/octet-stream", "data"},
        {"/play/style.0123456789abcdef.css", "text/css; charset=utf-8", "css"},
        {"/play/manifest.0123456789abcdef.webmanifest", "application/manifest+json", "{}"},
        {"/play/icon-192.0123456789abcdef.png", "image/png", "png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const HttpReply r = Get(c.path);
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.contentType, c.type);
        EXPECT_EQ(r.body, c.body);
        EXPECT_EQ(HeaderOf(r, "X-Content-Type-Options"), "nosniff");
        const bool page = c.path == "/play/" || c.path == "/play/index.html";
        // 31536000 is 365 * 86400 seconds, one year. The page keeps its name from build to build,
        // so a stored copy could go on asking for old hashed names; hence no-store.
        EXPECT_EQ(HeaderOf(r, "Cache-Control"), page ? "no-store" : "public, max-age=31536000, immutable");
        // The policy goes with the page, which is what a browser applies it to.
        EXPECT_EQ(HeaderOf(r, "Content-Security-Policy"), page ? server::WebSite::kPolicy : "");
    }
    const std::string policy = server::WebSite::kPolicy;
    // Everything is refused by default, then scripts are allowed from the page's own origin, along
    // with compiling WebAssembly.
    EXPECT_NE(policy.find("default-src 'none'"), std::string::npos);
    EXPECT_NE(policy.find("script-src 'self' 'wasm-unsafe-eval'"), std::string::npos);
    // Here npos is the wanted result: the text must not occur. The 'wasm-unsafe-eval' source above
    // does not contain it, and the next check rules out a wildcard source anywhere in the policy.
    EXPECT_EQ(policy.find("unsafe-inline"), std::string::npos);
    EXPECT_EQ(policy.find("*"), std::string::npos);
}

TEST_F(WebSiteTest, TheCompressedCopyGoesToAClientThatTakesItAndThePlainFileOtherwise) {
    struct Case {
        std::string accept;
        std::string encoding;
        std::string body;
    };
    // Brotli wins over gzip wherever it stands in the list, and also for "*". Coding names ignore
    // case, and a q of 0 is a refusal: "br;q=0, gzip" falls back to gzip, while "br;q=0.0,
    // gzip;q=0" leaves only the plain file.
    const std::vector<Case> cases = {
        {"", "", "wasm"},
        {"gzip, deflate, br", "br", "br-wasm"},
        {"gzip", "gzip", "gz-wasm"},
        {"GZIP;q=0.5", "gzip", "gz-wasm"},
        {"br;q=0, gzip", "gzip", "gz-wasm"},
        {"br;q=0.0, gzip;q=0", "", "wasm"},
        {"*", "br", "br-wasm"},
        {"identity", "", "wasm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.accept);
        const HttpReply r = Get("/play/gorlanth.0123456789abcdef.wasm", c.accept);
        EXPECT_EQ(r.status, 200);
        // The type describes the decoded file, so it stays the same for all three copies;
        // Content-Encoding alone tells them apart.
        EXPECT_EQ(r.contentType, "application/wasm");
        EXPECT_EQ(HeaderOf(r, "Content-Encoding"), c.encoding);
        EXPECT_EQ(r.body, c.body);
        // Expected on the plain reply too. Without it, a shared cache could hand a brotli body to
        // a client that never said it accepts one.
        EXPECT_EQ(HeaderOf(r, "Vary"), "Accept-Encoding");
    }
    // The page has a gzip copy only: a client asking for brotli first still gets a compressed page.
    const HttpReply page = Get("/play/", "br, gzip");
    EXPECT_EQ(HeaderOf(page, "Content-Encoding"), "gzip");
    EXPECT_EQ(page.body, "gz-page");
    // A file with no copy at all goes plain.
    EXPECT_EQ(Get("/play/gorlanth.0123456789abcdef.js", "br, gzip").body, "js");
}

TEST_F(WebSiteTest, OnlyPlainFileNamesOfTheFolderAreServed) {
    // The cases cover climbing out, dot names, a nested path, a link leading outside, a missing
    // file, compressed copies asked for by their own names, and percent-encoded dots. All get the
    // same 404 as a file that does not exist.
    for (const std::string path : {"/play/../secret.txt", "/play/..", "/play/.hidden", "/play/a/b",
                                   "/play/linked.txt", "/play/missing.js", "/play/index.html.gz",
                                   "/play/gorlanth.0123456789abcdef.wasm.br", "/play/%2e%2e"}) {
        SCOPED_TRACE(path);
        const HttpReply r = Get(path);
        EXPECT_EQ(r.status, 404);
        // Checked apart from the status, so a reply that carried the file's text under a 404 would
        // still fail.
        EXPECT_EQ(r.body.find("not for the web"), std::string::npos);
    }
    // A known path with an unsupported method gives 405, not 404, while HEAD is accepted like GET.
    EXPECT_EQ(Get("/play/", "", "POST").status, 405);
    EXPECT_EQ(Get("/play/", "", "HEAD").status, 200);
    // Without the slash the page's relative names would point above it.
    const HttpReply bare = Get("/play");
    EXPECT_EQ(bare.status, 301);
    EXPECT_EQ(HeaderOf(bare, "Location"), "/play/");
}

// Builds its own router instead of using the fixture, because the fixture's SetUp calls ServeSite.
// Without that call even the page's address is a 404.
TEST(WebSiteAbsentTest, ARouterWithoutTheBrowserBuildHasNoPlayPage) {
    testing::TempFolder folder;
    server::SqliteStorage storage{":memory:"};
    server::RemoteConfigFile config{folder.Path() / "remote-config.json", [](const std::string&) {}};
    server::ServicesRouter router{storage, config, std::string(64, 'a'),
                                  [](const std::string&, const std::string&) {}};
    HttpRequest r;
    r.method = "GET";
    r.path = "/play/";
    EXPECT_EQ(router.Handle(r).status, 404);
}

}  // namespace
}  // namespace gorlanth
