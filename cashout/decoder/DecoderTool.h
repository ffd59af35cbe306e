#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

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

    /// `getEnv` has the contract of std::getenv.
    DecoderTool(std::istream& in, std::ostream& out, std::ostream& err,
                std::function<const char*(const char*)> getEnv);

    /// Runs the tool on the arguments after the program name; returns the exit status.
    int Run(const std::vector<std::string>& args);

    static std::string Usage();

  private:
    struct Options {
        std::optional<std::filesystem::path> passPhraseFile;
        std::optional<std::filesystem::path> settings;
        std::vector<std::string> inputs;
        bool help = false;
    };
    static Options Parse(const std::vector<std::string>& args);
    /// The pass phrase and where it came from; throws PassPhraseError.
    std::pair<std::string, std::string> PassPhrase(const Options& options) const;
    /// Decodes one input; false when some of it could not be decoded.
    bool Decode(DecoderSession& session, const std::string& source, const std::string& text);

    std::istream& in_;
    std::ostream& out_;
    std::ostream& err_;
    std::function<const char*(const char*)> getEnv_;
    int printed_ = 0;
};

}  // namespace gorlanth
