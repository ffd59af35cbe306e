// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/WebRequestInfo.h"
#include "platform/net/WebResponse.h"
#include "platform/util/ManPage.h"
#include "platform/util/OptionTable.h"

namespace gorlanth {

class DecoderSession;

/// The operator's decoder on the command line (`gorlanth-decoder`): reads enciphered reports, marked batches
/// or single ones, from files or standard input and prints each decoded report.
class DecoderTool {
  public:
    static constexpr int kOk = 0;
    /// A block was not Base64, or an input could not be read; the other reports were printed.
    static constexpr int kUndecoded = 1;
    /// A bad option, or no usable pass phrase.
    static constexpr int kUsage = 2;

    /// The environment variable that may hold the pass phrase.
    static constexpr const char* kPassPhraseVariable = "GORLANTH_REPORT_PASSPHRASE";

    /// Sends one web request and waits for its outcome.
    using Fetch = std::function<WebResponse(const WebRequestInfo&)>;

    /// Makes every later fetch also trust the certificate authorities of a file (PEM) beside the system's;
    /// throws std::runtime_error saying why the file cannot be used.
    using Trust = std::function<void(const std::filesystem::path&)>;

    /// `getEnv` has the contract of std::getenv. Without `fetch` the tool cannot list a server's requests,
    /// without `trust` it takes no --ca-file.
    DecoderTool(std::istream& in, std::ostream& out, std::ostream& err,
                std::function<const char*(const char*)> getEnv, Fetch fetch = {}, Trust trust = {});

    /// Runs the tool on the arguments after the program name; returns the exit status.
    int Run(const std::vector<std::string>& args);

    static std::string Usage();
    /// The options as the table that parses them holds them, and the man page made of them.
    static std::vector<OptionDoc> Docs();
    static ManPage Page();

  private:
    struct Options {
        std::optional<std::filesystem::path> passPhraseFile;
        std::optional<std::filesystem::path> settings;
        std::vector<std::string> inputs;
        std::optional<std::string> server;
        std::optional<std::filesystem::path> tokenFile;
        std::optional<std::filesystem::path> caFile;
        /// A status to set: "approved", "refused" or "paid", the request's id and the reason or reference.
        std::string setStatus;
        std::string setId;
        std::optional<std::string> reason;
        std::optional<std::string> reference;
        bool help = false;
        bool version = false;
    };
    static const OptionTable<Options>& Table();
    static Options Parse(const std::vector<std::string>& args);
    /// The pass phrase and where it came from; throws PassPhraseError.
    std::pair<std::string, std::string> PassPhrase(const Options& options) const;
    /// Decodes one input; false when some of it could not be decoded.
    bool Decode(DecoderSession& session, const std::string& source, const std::string& text);
    /// Lists the payout requests the services server at `server` stores; returns the exit status.
    int ListRequests(DecoderSession& session, const std::string& server, const std::filesystem::path& token);
    /// Sets the status of one request through the server's operator endpoint; returns the exit status.
    int SetStatus(const Options& options);
    /// The operator token of `file`, or "" after saying what is wrong.
    std::string ReadToken(const std::filesystem::path& file);

    std::istream& in_;
    std::ostream& out_;
    std::ostream& err_;
    std::function<const char*(const char*)> getEnv_;
    Fetch fetch_;
    Trust trust_;
    int printed_ = 0;
};

}  // namespace gorlanth
