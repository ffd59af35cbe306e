#include "cashout/decoder/DecoderTool.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "cashout/Base64.h"
#include "cashout/ReportFigures.h"
#include "cashout/ReportPassPhrase.h"
#include "cashout/decoder/DecoderSession.h"
#include "cashout/decoder/PayEnter.h"
#include "platform/log/DebugLog.h"
#include "platform/ui/InputField.h"
#include "platform/util/CommandLineOption.h"

namespace gorlanth {

namespace {

constexpr const char* kName = "gorlanth-decoder";

/// Reports come from a public form: control characters other than line breaks and tabs could move the
/// operator's cursor or recolour the terminal, so they print as "?".
std::string Printable(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\n' && c != '\t') || u == 0x7F) c = '?';
    }
    return out;
}

std::size_t LineOf(std::string_view text, std::size_t offset) {
    return 1 +
           static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<long>(offset), '\n'));
}

/// What an operator weighs a request by: the money asked and the advert revenue, from the report.
std::string Weighing(const std::string& report) {
    std::string why;
    const auto f = ReadReportFigures(report, &why);
    if (!f) return why + ": weigh it by hand";
    std::ostringstream out;
    out << "asked " << f->moneyText << " " << f->currencies << " for " << f->unitsText
        << " units; advert revenue since the last payout " << f->revenueSinceText << ", lifetime "
        << f->revenueText << ": "
        << (f->Covered() ? "paid for by the adverts" : "NOT paid for by the adverts");
    return out.str();
}

}  // namespace

DecoderTool::DecoderTool(std::istream& in, std::ostream& out, std::ostream& err,
                         std::function<const char*(const char*)> getEnv, Fetch fetch)
    : in_(in), out_(out), err_(err), getEnv_(std::move(getEnv)), fetch_(std::move(fetch)) {}

std::string DecoderTool::Usage() {
    return std::string("Usage: ") + kName +
           " [OPTIONS] [FILE...]\n"
           "\n"
           "Decodes the enciphered player reports of payout requests and prints each report. An input holds\n"
           "one report, or a batch of reports each followed by the marker nxFX1. Each FILE is one input;\n"
           "without a FILE, or for \"-\", standard input is read.\n"
           "\n"
           "  --pass-phrase-file FILE  the report pass phrase is the first line of FILE\n"
           "                           (--pass-file is the same)\n"
           "  --settings FILE          the settings file whose \"report_pass_phrase\" is used\n"
           "                           (default: the game's assets/settings.json)\n"
           "  --server URL             list the payout requests stored by the services server at URL\n"
           "                           (its operator endpoint): e-mail, payment system, account,\n"
           "                           status, the decoded report, and the money asked against the\n"
           "                           advert revenue\n"
           "  --token FILE             the operator token for --server is the first line of FILE\n"
           "  --approve ID             with --server: approve request ID\n"
           "  --refuse ID --reason TEXT\n"
           "                           with --server: refuse request ID; TEXT is shown to the player\n"
           "  --paid ID --reference TEXT\n"
           "                           with --server: mark approved request ID paid, with the payment's\n"
           "                           reference\n"
           "  --help                   show this text\n"
           "\n"
           "The pass phrase comes from --pass-phrase-file, else the environment variable\n"
           "GORLANTH_REPORT_PASSPHRASE, else the settings file. It is never taken from the command line and\n"
           "never printed.\n"
           "\n"
           "Exit status: 0 every report decoded; 1 a block was not valid Base64 or an input could not be "
           "read\n"
           "(the other reports are still printed); 2 a bad option or no usable pass phrase.\n";
}

DecoderTool::Options DecoderTool::Parse(const std::vector<std::string>& args) {
    Options o;
    bool optionsEnd = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        if (optionsEnd || name == "-" || name.rfind("-", 0) != 0) {
            o.inputs.push_back(name);
            continue;
        }
        if (name == "--") {
            optionsEnd = true;
            continue;
        }
        CommandLineOption option(args, i);
        name = option.Name();
        auto value = [&option] { return option.Value(); };
        if (name == "--help" || name == "-h") {
            option.Flag();
            o.help = true;
        } else if (name == "--pass-phrase-file" || name == "--pass-file") {
            o.passPhraseFile = value();
        } else if (name == "--settings") {
            o.settings = value();
        } else if (name == "--server") {
            o.server = value();
        } else if (name == "--token") {
            o.tokenFile = value();
        } else if (name == "--approve" || name == "--refuse" || name == "--paid") {
            if (!o.setStatus.empty())
                throw std::invalid_argument("one of --approve, --refuse and --paid at a time");
            o.setStatus = name == "--approve" ? "approved" : name == "--refuse" ? "refused" : "paid";
            o.setId = value();
            if (o.setId.empty() || o.setId.size() > 18 ||
                o.setId.find_first_not_of("0123456789") != std::string::npos)
                throw std::invalid_argument(name + " needs a request number");
        } else if (name == "--reason") {
            o.reason = value();
        } else if (name == "--reference") {
            o.reference = value();
        } else if (name == "--pass-phrase" || name == "--pass") {
            // A phrase on the command line would sit in the shell history and in every process listing.
            throw std::invalid_argument(
                "the pass phrase is not taken from the command line: use "
                "--pass-phrase-file FILE or GORLANTH_REPORT_PASSPHRASE");
        } else {
            throw std::invalid_argument("unknown option " + name);
        }
    }
    if (o.server && !o.tokenFile) throw std::invalid_argument("--server needs --token FILE");
    if (o.tokenFile && !o.server) throw std::invalid_argument("--token goes with --server URL");
    if (o.server && !o.inputs.empty()) throw std::invalid_argument("--server takes no input files");
    if (o.server && o.server->rfind("http://", 0) != 0 && o.server->rfind("https://", 0) != 0)
        throw std::invalid_argument("--server needs an http:// or https:// address");
    if (!o.setStatus.empty() && !o.server)
        throw std::invalid_argument("--" +
                                    std::string(o.setStatus == "approved"  ? "approve"
                                                : o.setStatus == "refused" ? "refuse"
                                                                           : "paid") +
                                    " needs --server URL --token FILE");
    if (o.setStatus == "refused" && (!o.reason || o.reason->empty()))
        throw std::invalid_argument("--refuse needs --reason TEXT, the reason the player is shown");
    if (o.setStatus == "paid" && (!o.reference || o.reference->empty()))
        throw std::invalid_argument("--paid needs --reference TEXT, the payment's reference");
    if (o.reason && o.setStatus != "refused") throw std::invalid_argument("--reason goes with --refuse ID");
    if (o.reference && o.setStatus != "paid") throw std::invalid_argument("--reference goes with --paid ID");
    return o;
}

std::string DecoderTool::ReadToken(const std::filesystem::path& tokenFile) {
    std::string token;
    std::ifstream file(tokenFile);
    if (!file || std::filesystem::is_directory(tokenFile)) {
        err_ << kName << ": cannot read the operator token file " << tokenFile.string() << "\n";
        return "";
    }
    std::getline(file, token);
    while (!token.empty() && (token.back() == '\r' || token.back() == ' ')) token.pop_back();
    if (token.empty()) err_ << kName << ": the operator token file " << tokenFile.string() << " is empty\n";
    return token;
}

int DecoderTool::SetStatus(const Options& options) {
    const std::string token = ReadToken(*options.tokenFile);
    if (token.empty()) return kUsage;
    if (!fetch_) {
        err_ << kName << ": this build cannot reach a server\n";
        return kUndecoded;
    }
    std::string base = *options.server;
    while (!base.empty() && base.back() == '/') base.pop_back();
    WebRequestInfo info;
    info.method = "POST";
    info.url = base + "/operator/forms/" + options.setId + "/status";
    info.headers.push_back("Authorization: Bearer " + token);
    info.headers.emplace_back("Content-Type: application/json");
    nlohmann::json body = {{"status", options.setStatus}};
    if (options.reason) body["note"] = *options.reason;
    if (options.reference) body["note"] = *options.reference;
    info.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    const WebResponse r = fetch_(info);
    // The server says why in {"error": ...}; without it the transport's message is all there is.
    const nlohmann::json answer = nlohmann::json::parse(r.body, nullptr, false);
    const std::string said =
        answer.is_object() && answer.contains("error") && answer["error"].is_string()
            ? answer["error"].get<std::string>()
        : answer.is_object() && answer.contains("message") && answer["message"].is_string()
            ? answer["message"].get<std::string>()
            : "";
    if (!r.Ok()) {
        err_ << kName << ": " << info.url << ": "
             << (r.status == 401 ? "the operator token was refused: " : "")
             << Printable(said.empty() ? r.error : said) << "\n";
        return kUndecoded;
    }
    out_ << Printable(said.empty() ? "request " + options.setId + " is " + options.setStatus : said) << "\n";
    return kOk;
}

int DecoderTool::ListRequests(DecoderSession& session, const std::string& server,
                              const std::filesystem::path& tokenFile) {
    const std::string token = ReadToken(tokenFile);
    if (token.empty()) return kUsage;
    if (!fetch_) {
        err_ << kName << ": this build cannot reach a server\n";
        return kUndecoded;
    }
    std::string base = server;
    while (!base.empty() && base.back() == '/') base.pop_back();
    WebRequestInfo info;
    info.url = base + "/operator/forms";
    info.headers.push_back("Authorization: Bearer " + token);
    const WebResponse r = fetch_(info);
    if (!r.Ok()) {
        err_ << kName << ": " << info.url << ": "
             << (r.status == 401 ? "the operator token was refused: " : "") << Printable(r.error) << "\n";
        return kUndecoded;
    }
    nlohmann::json forms;
    try {
        forms = nlohmann::json::parse(r.body).at("forms");
        if (!forms.is_array()) throw std::runtime_error("not a list");
    } catch (const std::exception&) {
        err_ << kName << ": " << info.url << ": the answer is not the server's list of requests\n";
        return kUndecoded;
    }

    PayEnter& decoder = session.Decoder();
    int status = kOk;
    int number = 0, paidFor = 0;
    for (const nlohmann::json& form : forms) {
        ++number;
        auto field = [&](const char* name) -> std::string {
            if (!form.is_object() || !form.contains("fields") || !form["fields"].is_array()) return "";
            for (const auto& f : form["fields"])
                if (f.is_object() && f.value("name", "") == name && f.contains("value") &&
                    f["value"].is_string())
                    return f["value"].get<std::string>();
            return "";
        };
        auto text = [&](const char* key) -> std::string {
            if (!form.is_object() || !form.contains(key)) return "?";
            return form[key].is_string() ? form[key].get<std::string>() : form[key].dump();
        };
        if (number > 1) out_ << "\n";
        out_ << "Request " << number << " (id " << Printable(text("id")) << ", received "
             << Printable(text("received")) << ")\n"
             << "E-mail: " << Printable(field("emailAddress")) << "\n"
             << "Payment system: " << Printable(field("entry.1417047358")) << "\n"
             << "Account: " << Printable(field("entry.1143269957")) << "\n"
             << "Status: " << Printable(text("status") == "?" ? "received" : text("status"));
        if (text("status") == "refused") out_ << " (reason: " << Printable(text("reason")) << ")";
        if (text("status") == "paid") out_ << " (reference: " << Printable(text("reference")) << ")";
        out_ << "\n";
        const std::string enciphered = field("entry.785109500");
        try {
            (void)Base64Decode(enciphered);
        } catch (const Base64Error& e) {
            err_ << kName << ": request " << number << ": the report is not valid Base64: " << e.what()
                 << "; skipped\n";
            out_ << "Report: not valid Base64\n";
            status = kUndecoded;
            continue;
        }
        decoder.clear();
        session.Input().SetText(enciphered);
        decoder.Btn_Decrpt();
        const std::string report = decoder.Texts.empty() ? std::string() : decoder.Texts.back();
        const std::string weighing = Weighing(report);
        if (weighing.find("paid for by the adverts") != std::string::npos &&
            weighing.find("NOT paid") == std::string::npos)
            ++paidFor;
        out_ << "Money: " << Printable(weighing) << "\n"
             << "Report:\n"
             << Printable(report) << "\n";
    }
    if (number > 0) out_ << "\n";
    out_ << number << (number == 1 ? " request, " : " requests, ") << paidFor << " paid for by the adverts\n";
    return status;
}

std::pair<std::string, std::string> DecoderTool::PassPhrase(const Options& options) const {
    if (options.passPhraseFile)
        return {PassPhraseFromFile(*options.passPhraseFile), options.passPhraseFile->string()};
    if (const char* phrase = getEnv_(kPassPhraseVariable))
        return {phrase, std::string("the environment variable ") + kPassPhraseVariable};
    const std::filesystem::path settings =
        options.settings.value_or(std::filesystem::path(GORLANTH_ASSETS_DIR) / "settings.json");
    if (options.settings && !std::filesystem::exists(*options.settings))
        throw PassPhraseError("no settings file " + settings.string());
    if (auto phrase = PassPhraseFromSettings(settings))
        return {*phrase, settings.string() + " (\"" + kPassPhraseSetting + "\")"};
    throw PassPhraseError(std::string("no report pass phrase: give --pass-phrase-file FILE, set ") +
                          kPassPhraseVariable + ", or put \"" + kPassPhraseSetting + "\" in " +
                          settings.string());
}

bool DecoderTool::Decode(DecoderSession& session, const std::string& source, const std::string& text) {
    PayEnter& decoder = session.Decoder();
    InputField& input = session.Input();
    decoder.clear();
    input.SetText(text);
    bool whole = true;
    int blocks = 0;
    const int printedBefore = printed_;
    std::size_t shown = 0;
    auto printNew = [&] {
        for (; shown < decoder.Texts.size(); ++shown) {
            ++blocks;
            // An empty report is what an empty rest after the last marker decodes to: nothing to read.
            if (decoder.Texts[shown].empty()) continue;
            if (printed_ > 0) out_ << "\n";
            out_ << "Report " << ++printed_ << "\n" << Printable(decoder.Texts[shown]) << "\n";
        }
    };
    while (true) {
        const std::string before = input.text;
        decoder.LoadText();
        const bool progressed = decoder.Texts.size() > shown;
        printNew();
        const std::string& rest = input.text;
        if (rest.empty()) break;

        // LoadText stopped early: either it decoded its 20 and left the rest, or a block is not Base64.
        const auto end = PayEnter::FindBlockEnd(rest);
        const std::size_t blockEnd = end.value_or(rest.size());
        // Counted from the block's first character that is not a space or line break, as a reader sees it.
        const std::size_t first = std::min(rest.find_first_not_of(" \t\r\n"), blockEnd);
        try {
            (void)Base64Decode(std::string_view(rest).substr(first, blockEnd - first));
        } catch (const Base64Error& e) {
            const std::size_t offset = text.size() - rest.size();
            ++blocks;
            err_ << kName << ": " << source << ": block " << blocks << " (line "
                 << LineOf(text, offset + first) << ") is not valid Base64: " << e.what() << "; skipped\n";
            whole = false;
            input.SetText(end ? rest.substr(*end + PayEnter::kBlockMarker.size()) : std::string());
            if (input.text.empty()) break;
            continue;
        }
        if (!progressed && rest == before)
            throw std::logic_error("the decoder made no progress on " + source);
    }
    if (whole && printed_ == printedBefore) err_ << kName << ": " << source << ": no reports in the input\n";
    return whole;
}

int DecoderTool::Run(const std::vector<std::string>& args) {
    Options options;
    try {
        options = Parse(args);
    } catch (const std::invalid_argument& e) {
        err_ << kName << ": " << e.what() << "\nTry '" << kName << " --help'.\n";
        return kUsage;
    }
    if (options.help) {
        out_ << Usage();
        return kOk;
    }
    // Setting a status decodes nothing: no pass phrase is needed for it.
    if (!options.setStatus.empty()) {
        const int status = SetStatus(options);
        out_.flush();
        return status;
    }

    std::unique_ptr<DecoderSession> session;
    try {
        const auto [phrase, source] = PassPhrase(options);
        session = std::make_unique<DecoderSession>(phrase, source);
    } catch (const PassPhraseError& e) {
        err_ << kName << ": " << e.what() << "\n";
        return kUsage;
    }
    // The component's own error lines are for the game's log; this tool says what went wrong itself.
    DebugLog::Get().SetStderr(false);
    if (options.server) {
        const int status = ListRequests(*session, *options.server, *options.tokenFile);
        out_.flush();
        return status;
    }

    if (options.inputs.empty()) options.inputs.push_back("-");
    int status = kOk;
    for (const std::string& name : options.inputs) {
        std::string text;
        std::string source = name;
        if (name == "-") {
            source = "standard input";
            text.assign(std::istreambuf_iterator<char>(in_), std::istreambuf_iterator<char>());
        } else {
            std::error_code ec;
            std::ifstream file(name, std::ios::binary);
            if (!file || std::filesystem::is_directory(name, ec)) {
                err_ << kName << ": cannot read " << name << ": "
                     << (file ? "a folder" : std::strerror(errno)) << "\n";
                status = kUndecoded;
                continue;
            }
            text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
        try {
            if (!Decode(*session, source, text)) status = kUndecoded;
        } catch (const std::exception& e) {
            err_ << kName << ": " << source << ": " << e.what() << "\n";
            status = kUndecoded;
        }
    }
    out_.flush();
    return status;
}

}  // namespace gorlanth
