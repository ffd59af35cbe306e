// SPDX-License-Identifier: MIT
#include "cashout/decoder/DecoderTool.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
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
#include "platform/device/Application.h"
#include "platform/log/DebugLog.h"
#include "platform/ui/InputField.h"
#include "platform/util/BoundedJson.h"
#include "platform/util/Escape.h"
#include "platform/util/SmallFile.h"

namespace gorlanth {

namespace {

// Turns enciphered payout reports into a readable listing, from files, standard input or a
// services server, or sets the status of one stored request instead. Run parses the options, then
// either changes a status and stops, or finds a pass phrase, opens one decoder session and uses it
// for the whole run. Decoding goes through that session: text is put into its input field, the
// component is triggered, and the results are read from its Texts. Report lines and form fields
// are escaped before they are printed, and failures end up in the exit status.
constexpr const char* kName = "gorlanth-decoder";

/// An operator token is one short line.
constexpr std::size_t kTokenFileLimit = 4096;
/// Far more than any batch of reports an operator pastes or saves; a larger input (an endless device, a
/// wrong file) is refused instead of filling the memory.
constexpr std::size_t kInputLimit = std::size_t{64} << 20;

/// A field of a form or a report as it is shown in the listing: on one line, with every control character
/// (C0, DEL, C1), line break, direction or other format character, byte that is not UTF-8, and the
/// backslash itself written as an escape ("\n", "\x1b", "\u202e", "\\"). Fields come from a public form:
/// none may start a line of its own, look like one of the listing's, or move the operator's cursor.
std::string Escaped(std::string_view text) {
    // Escaping the backslash too keeps the two cases apart: a real line break shows as \n, while a
    // backslash followed by an n in the text shows as \\n.
    return EscapeControls(text, {.backslash = true, .namedBreaks = true});
}

/// A decoded report as lines of the listing: each of its lines escaped and indented, so that none can pass
/// for a heading ("Report 2", "Request 2 ...") or a verdict ("Money: ...").
std::string ReportLines(std::string_view report) {
    if (report.empty()) return "  (empty)\n";
    std::string out;
    std::size_t start = 0;
    // A line break at the very end leaves one more, empty line: "a\n" gives an indented "a" and
    // then a line of two spaces. The substr at start is still valid there, because start equals
    // the size.
    while (true) {
        const std::size_t end = report.find('\n', start);
        out += "  " + Escaped(report.substr(start, end == std::string_view::npos ? end : end - start)) + "\n";
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return out;
}

/// What an operator weighs a request by: the money asked and the advert revenue, from the report.
std::string Weighing(const std::string& report) {
    std::string why;
    // The amounts are shown as the player's own texts, while the verdict compares the parsed
    // numbers. Only the revenue since the last payout counts, and equality is enough: 2.5 asked
    // against 2.5 earned is paid for, against 2.4 it is not. The result is not escaped here, so
    // the caller has to do it.
    const auto f = ReadReportFigures(report, &why);
    if (!f) return why + ": weigh it by hand";
    std::ostringstream out;
    out << "asked " << f->moneyText << " " << f->CurrencyText() << " for " << f->unitsText
        << " units; advert revenue since the last payout " << f->revenueSinceText << ", lifetime "
        << f->revenueText << ": "
        << (f->Covered() ? "paid for by the adverts" : "NOT paid for by the adverts");
    return out.str();
}

}  // namespace

// The streams are kept by reference and must outlive the tool. fetch and trust may be empty
// functions; they are tested before use, and an option that needs an empty one ends in an error
// message.
DecoderTool::DecoderTool(std::istream& in, std::ostream& out, std::ostream& err,
                         std::function<const char*(const char*)> getEnv, Fetch fetch, Trust trust)
    : in_(in),
      out_(out),
      err_(err),
      getEnv_(std::move(getEnv)),
      fetch_(std::move(fetch)),
      trust_(std::move(trust)) {}

const OptionTable<DecoderTool::Options>& DecoderTool::Table() {
    using O = Options;
    // Makes the handler for one of the three status options. They share setStatus, so a second one
    // is refused even when it repeats the first, as in "--approve 5 --approve 6". The handler
    // keeps both pointers inside the static table, so the arguments must be string literals.
    const auto status = [](const char* which, const char* option) {
        return [which, option](O& o, const std::string& v) {
            if (!o.setStatus.empty())
                throw std::invalid_argument("one of --approve, --refuse and --paid at a time");
            o.setStatus = which;
            o.setId = v;
            // The id becomes part of a request path, so it may hold decimal digits only. Eighteen
            // digits at most also keep it within a signed 64-bit integer, whose largest value has
            // nineteen.
            if (o.setId.size() > 18 || o.setId.find_first_not_of("0123456789") != std::string::npos)
                throw std::invalid_argument(std::string(option) + " needs a request number");
        };
    };
    const auto refuseOnCommandLine = [](O&, const std::string&) {
        // A phrase on the command line would sit in the shell history and in every process listing.
        throw std::invalid_argument(
            "the pass phrase is not taken from the command line: use "
            "--pass-phrase-file FILE or GORLANTH_REPORT_PASSPHRASE");
    };
    // Built on the first call and shared from then on. Parse, Usage and Page all work from this
    // table, so an option added here is parsed and documented in one step.
    static const OptionTable<O> table =
        OptionTable<O>()
            .Text("--pass-phrase-file", "FILE", "the report pass phrase is the first line of FILE",
                  [](O& o, const std::string& v) { o.passPhraseFile = v; }, "", "", {"--pass-file"})
            .Text(
                "--settings", "FILE", "the settings file whose \"report_pass_phrase\" is used",
                [](O& o, const std::string& v) { o.settings = v; }, "the game's settings.json")
            .Text("--server", "URL",
                  "list the payout requests stored by the services server at URL (its operator endpoint): "
                  "e-mail, payment system, account, status, the decoded report, and the money asked against "
                  "the advert revenue",
                  [](O& o, const std::string& v) { o.server = v; })
            .Text("--token", "FILE", "the operator token for --server is the first line of FILE",
                  [](O& o, const std::string& v) { o.tokenFile = v; })
            .Text(
                "--ca-file", "FILE",
                "with --server: trust the certificate authorities in FILE (PEM), such as a deployment's own, "
                "beside the system's",
                [](O& o, const std::string& v) { o.caFile = v; })
            .Text("--approve", "ID", "with --server: approve request ID", status("approved", "--approve"))
            .Text("--refuse", "ID", "with --server and --reason TEXT: refuse request ID",
                  status("refused", "--refuse"))
            .Text("--reason", "TEXT", "with --refuse: the reason the player is shown",
                  [](O& o, const std::string& v) { o.reason = v; })
            .Text("--paid", "ID", "with --server and --reference TEXT: mark approved request ID paid",
                  status("paid", "--paid"))
            .Text("--reference", "TEXT", "with --paid: the payment's reference",
                  [](O& o, const std::string& v) { o.reference = v; })
            .Text("--pass-phrase", "TEXT", "refused: the pass phrase is never taken from the command line",
                  refuseOnCommandLine, "", "", {"--pass"})
            .Flag("--version", "print the version and exit", [](O& o) { o.version = true; })
            .Flag("--help", "show this text", [](O& o) { o.help = true; }, "", {"-h"});
    return table;
}

std::vector<OptionDoc> DecoderTool::Docs() {
    return Table().Docs();
}

std::string DecoderTool::Usage() {
    // The option list comes from the table, but the rest is fixed text. The block marker is
    // spelled out here and in Page rather than taken from PayEnter::kBlockMarker, so a change of
    // the marker has to be made in all three places.
    return std::string("Usage: ") + kName +
           " [OPTIONS] [FILE...]\n"
           "\n"
           "Decodes the enciphered player reports of payout requests and prints each report. An input holds\n"
           "one report, or a batch of reports each followed by the marker nxFX1. Each FILE is one input;\n"
           "without a FILE, or for \"-\", standard input is read.\n"
           "\n" +
           OptionHelp(Docs()) +
           "\n"
           "The pass phrase comes from --pass-phrase-file, else the environment variable\n"
           "GORLANTH_REPORT_PASSPHRASE, else the settings file. It is never taken from the command line and\n"
           "never printed.\n"
           "\n"
           "Exit status: 0 every report decoded; 1 a block was not valid Base64 or an input could not be "
           "read\n"
           "(the other reports are still printed); 2 a bad option or no usable pass phrase.\n";
}

ManPage DecoderTool::Page() {
    ManPage p;
    p.program = kName;
    p.section = "1";
    p.summary = "decode Gorlanth's payout reports and settle payout requests";
    p.synopsis = "[OPTIONS] [FILE...]";
    p.description = {
        "Decodes the enciphered player reports of payout requests and prints each report. An input holds one "
        "report, or a batch of reports each followed by the marker nxFX1. Each FILE is one input; without a "
        "FILE, or for \"-\", standard input is read.",
        "With --server URL --token FILE it lists the payout requests a services server stores with their "
        "statuses, and sets one with --approve ID, --refuse ID --reason TEXT or --paid ID --reference TEXT."};
    p.options = Docs();
    p.files = {
        {"PREFIX/share/gorlanth/settings.json", "the game's settings, the last source of the pass phrase"}};
    p.environment = {{kPassPhraseVariable, "the report pass phrase, when no --pass-phrase-file is given"}};
    // These texts are kept apart from the exit statuses in Usage; a change in what Run returns has
    // to reach both.
    p.exitStatus = {{"0", "every report decoded, or the status set"},
                    {"1",
                     "a block was not valid Base64 or an input could not be read (the other reports are "
                     "still printed); the server could not be reached or refused"},
                    {"2", "a bad option or no usable pass phrase"}};
    p.seeAlso = {"gorlanth(6)", "gorlanth-services(8)"};
    return p;
}

DecoderTool::Options DecoderTool::Parse(const std::vector<std::string>& args) {
    Options o;
    bool optionsEnd = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        // A lone "-" is an input, not an option, and after "--" everything is an input: "-- -x"
        // reads a file named "-x".
        if (optionsEnd || name == "-" || !name.starts_with("-")) {
            o.inputs.push_back(name);
            continue;
        }
        if (name == "--") {
            optionsEnd = true;
            continue;
        }
        Table().Apply(args, i, o);
    }
    // Combinations are checked once all arguments are read, so the options may come in any order.
    // Run, SetStatus and ListRequests dereference server and tokenFile without a test of their own
    // and rely on these checks.
    if (o.server && !o.tokenFile) throw std::invalid_argument("--server needs --token FILE");
    if (o.tokenFile && !o.server) throw std::invalid_argument("--token goes with --server URL");
    if (o.caFile && !o.server) throw std::invalid_argument("--ca-file goes with --server URL");
    if (o.server && !o.inputs.empty()) throw std::invalid_argument("--server takes no input files");
    if (o.server && !o.server->starts_with("http://") && !o.server->starts_with("https://"))
        throw std::invalid_argument("--server needs an http:// or https:// address");
    if (!o.setStatus.empty() && !o.server)
        throw std::invalid_argument("--approve, --refuse and --paid need --server URL --token FILE");
    if (o.setStatus == "refused" && (!o.reason || o.reason->empty()))
        throw std::invalid_argument("--refuse needs --reason TEXT, the reason the player is shown");
    if (o.setStatus == "paid" && (!o.reference || o.reference->empty()))
        throw std::invalid_argument("--paid needs --reference TEXT, the payment's reference");
    // With the next check this lets through at most one of reason and reference, which SetStatus
    // depends on because both are sent under the same key.
    if (o.reason && o.setStatus != "refused") throw std::invalid_argument("--reason goes with --refuse ID");
    if (o.reference && o.setStatus != "paid") throw std::invalid_argument("--reference goes with --paid ID");
    return o;
}

// Returns "" for a token that cannot be used, after writing the message itself, so callers only
// have to return kUsage.
std::string DecoderTool::ReadToken(const std::filesystem::path& tokenFile) {
    std::string token;
    try {
        token = ReadSmallFile(tokenFile, kTokenFileLimit);
    } catch (const std::runtime_error& e) {
        err_ << kName << ": cannot read the operator token file " << Escaped(tokenFile.string()) << ": "
             << e.what() << "\n";
        return "";
    }
    // Without a line break find gives npos, and erase(npos) would throw; the minimum turns that
    // into erasing nothing at the end. The trailing carriage returns and spaces go next, so "abc
    // \r\n" gives "abc".
    token.erase(std::min(token.find('\n'), token.size()));
    while (!token.empty() && (token.back() == '\r' || token.back() == ' ')) token.pop_back();
    if (token.empty())
        err_ << kName << ": the operator token file " << Escaped(tokenFile.string()) << " is empty\n";
    return token;
}

// Works in two requests: a GET for the current status, then a POST that names both the new status
// and the one just seen. The token is read first, so a bad token file ends the call before
// anything is sent.
int DecoderTool::SetStatus(const Options& options) {
    const std::string token = ReadToken(*options.tokenFile);
    if (token.empty()) return kUsage;
    if (!fetch_) {
        err_ << kName << ": this build cannot reach a server\n";
        return kUndecoded;
    }
    std::string base = *options.server;
    while (!base.empty() && base.back() == '/') base.pop_back();
    // The status the request is in now is sent with the change: one made by someone else in between is
    // refused (409), not overridden.
    WebRequestInfo look;
    look.url = base + "/operator/forms/" + options.setId;
    look.headers.push_back("Authorization: Bearer " + token);
    const WebResponse seen = fetch_(look);
    const nlohmann::json current = ParseBoundedJson(seen.body, false);
    // A successful answer without a text "status" is a failure too, since that value is sent back
    // below as "expected". The message prefers the server's own "error" text and falls back on the
    // transport's.
    if (!seen.Ok() || !current.is_object() || !current.contains("status") || !current["status"].is_string()) {
        const std::string why =
            current.is_object() && current.contains("error") && current["error"].is_string()
                ? current["error"].get<std::string>()
                : seen.error;
        err_ << kName << ": " << Escaped(look.url) << ": "
             << (seen.status == 401 ? "the operator token was refused: " : "") << Escaped(why) << "\n";
        return kUndecoded;
    }
    WebRequestInfo info;
    info.method = "POST";
    info.url = base + "/operator/forms/" + options.setId + "/status";
    info.headers.push_back("Authorization: Bearer " + token);
    info.headers.emplace_back("Content-Type: application/json");
    // Marking an approved request paid with reference R sends {"status": "paid", "expected":
    // "approved", "note": "R"}.
    nlohmann::json body = {{"status", options.setStatus}, {"expected", current["status"]}};
    if (options.reason) body["note"] = *options.reason;
    if (options.reference) body["note"] = *options.reference;
    // The note comes from the command line and may not be valid UTF-8. By default dump throws on
    // such bytes; the replace handler writes a replacement character instead.
    info.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    const WebResponse r = fetch_(info);
    // The server says why in {"error": ...}; without it the transport's message is all there is.
    const nlohmann::json answer = ParseBoundedJson(r.body, false);
    // Gives "" when the answer is not an object, lacks the key or holds something other than a
    // text there, so both uses below need only one test for emptiness.
    auto said = [&](const char* key) -> std::string {
        return answer.is_object() && answer.contains(key) && answer[key].is_string()
                   ? answer[key].get<std::string>()
                   : "";
    };
    if (!r.Ok()) {
        const std::string why = said("error");
        err_ << kName << ": " << Escaped(info.url) << ": "
             << (r.status == 401 ? "the operator token was refused: " : "")
             << Escaped(why.empty() ? r.error : why) << "\n";
        return kUndecoded;
    }
    const std::string message = said("message");
    // A server that sends no message still gets a confirmation line, such as "request 7 is
    // approved".
    out_ << Escaped(message.empty() ? "request " + options.setId + " is " + options.setStatus : message)
         << "\n";
    return kOk;
}

// Fetches the whole list first, then prints the requests one by one. A failure to get or read the
// list ends the call, while a report that is not Base64 costs only its own request and turns the
// result into kUndecoded.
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
    const std::string where = Escaped(info.url);
    if (!r.Ok()) {
        err_ << kName << ": " << where << ": " << (r.status == 401 ? "the operator token was refused: " : "")
             << Escaped(r.error) << "\n";
        return kUndecoded;
    }
    nlohmann::json forms;
    try {
        // at throws when the answer is not an object or has no "forms"; these and the error for a
        // value that is not a list end in the general handler. The parse_error handler has to
        // stand before it, because it is the more specific type, and a byte of 0 there marks the
        // nesting limit.
        forms = ParseBoundedJson(r.body).at("forms");
        if (!forms.is_array()) throw std::runtime_error("not a list");
    } catch (const nlohmann::json::parse_error& e) {
        err_ << kName << ": " << where << ": the answer is not the server's list of requests"
             << (e.byte == 0 ? " (it nests deeper than " + std::to_string(kMaxJsonDepth) + " levels)" : "")
             << "\n";
        return kUndecoded;
    } catch (const std::exception&) {
        err_ << kName << ": " << where << ": the answer is not the server's list of requests\n";
        return kUndecoded;
    }

    PayEnter& decoder = session.Decoder();
    int status = kOk;
    int number = 0, paidFor = 0;
    for (const nlohmann::json& form : forms) {
        ++number;
        // What a hostile server sends may have any shape: a field that is not a text reads as empty.
        auto field = [&](const char* name) -> std::string {
            if (!form.is_object() || !form.contains("fields") || !form["fields"].is_array()) return "";
            for (const auto& f : form["fields"]) {
                if (!f.is_object() || !f.contains("name") || !f.contains("value")) continue;
                // The first entry with this name and a text value wins. An entry of the same name
                // with another kind of value is passed over and the search goes on.
                if (f["name"].is_string() && f["name"].get_ref<const std::string&>() == name &&
                    f["value"].is_string())
                    return f["value"].get<std::string>();
            }
            return "";
        };
        auto text = [&](const char* key) -> std::string {
            // Unlike field, this reads a key of the form itself and shows values that are not
            // texts as JSON, so an id sent as the number 7 prints as 7. A missing key gives "?",
            // which the status line below turns into "received".
            if (!form.is_object() || !form.contains(key)) return "?";
            return form[key].is_string()
                       ? form[key].get<std::string>()
                       : form[key].dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        };
        if (number > 1) out_ << "\n";
        out_ << "Request " << number << " (id " << Escaped(text("id")) << ", received "
             << Escaped(text("received")) << ")\n"
             << "E-mail: " << Escaped(field("emailAddress")) << "\n"
             << "Payment system: " << Escaped(field("entry.1417047358")) << "\n"
             << "Account: " << Escaped(field("entry.1143269957")) << "\n"
             << "Status: " << Escaped(text("status") == "?" ? "received" : text("status"));
        if (text("status") == "refused") out_ << " (reason: " << Escaped(text("reason")) << ")";
        if (text("status") == "paid") out_ << " (reference: " << Escaped(text("reference")) << ")";
        out_ << "\n";
        const std::string enciphered = field("entry.785109500");
        // The decoded bytes are thrown away: this pass only finds out whether the text is Base64
        // and gets the exact reason if not. The heading is already printed by then, so the request
        // stays in the listing with a line in place of its report.
        try {
            (void)Base64Decode(enciphered);
        } catch (const Base64Error& e) {
            err_ << kName << ": request " << number << ": the report is not valid Base64: " << e.what()
                 << "; skipped\n";
            out_ << "Report: not valid Base64\n";
            status = kUndecoded;
            continue;
        }
        // One decoder serves all requests, so it is cleared before each; the last entry of Texts
        // is then taken as this request's report.
        decoder.clear();
        session.Input().SetText(enciphered);
        decoder.Btn_Decrpt();
        // When nothing was decoded the report is empty, and both Weighing and ReportLines still
        // get a text to work on.
        const std::string report = decoder.Texts.empty() ? std::string() : decoder.Texts.back();
        const std::string weighing = Weighing(report);
        // The negative verdict, "NOT paid for by the adverts", contains the positive one, so
        // finding the phrase alone would count both. The wording must stay in step with Weighing.
        if (weighing.find("paid for by the adverts") != std::string::npos &&
            weighing.find("NOT paid") == std::string::npos)
            ++paidFor;
        out_ << "Money: " << Escaped(weighing) << "\n"
             << "Report:\n"
             << ReportLines(report);
    }
    if (number > 0) out_ << "\n";
    // The total includes the requests whose report was skipped, so a list of three with one broken
    // report and one covered prints "3 requests, 1 paid for by the adverts".
    out_ << number << (number == 1 ? " request, " : " requests, ") << paidFor << " paid for by the adverts\n";
    return status;
}

// Returns the phrase with a description of its source, which the error messages name. The first
// source present wins even if its phrase is unusable: an environment variable set to nothing is
// reported as empty, and the settings file is not tried.
std::pair<std::string, std::string> DecoderTool::PassPhrase(const Options& options) const {
    if (options.passPhraseFile)
        return {PassPhraseFromFile(*options.passPhraseFile), options.passPhraseFile->string()};
    if (const char* phrase = getEnv_(kPassPhraseVariable))
        return {phrase, std::string("the environment variable ") + kPassPhraseVariable};
    const std::filesystem::path settings = options.settings.value_or(
        GameDataFolder().value_or(ProgramFolder() / GORLANTH_DATA_FROM_PROGRAM) / "settings.json");
    // PassPhraseFromSettings answers a missing file with nullopt, as it does a missing key. A file
    // named by the user is therefore tested here, so that the message says the file is not there;
    // the default one may be absent.
    if (options.settings && !std::filesystem::exists(*options.settings))
        throw PassPhraseError("no settings file " + settings.string());
    if (auto phrase = PassPhraseFromSettings(settings))
        return {*phrase, settings.string() + " (\"" + kPassPhraseSetting + "\")"};
    throw PassPhraseError(std::string("no report pass phrase: give --pass-phrase-file FILE, set ") +
                          kPassPhraseVariable + ", or put \"" + kPassPhraseSetting + "\" in " +
                          settings.string());
}

// Returns false when at least one block was not Base64. Such a block is reported and skipped, so
// the reports after it are still printed.
bool DecoderTool::Decode(DecoderSession& session, const std::string& source, const std::string& text) {
    PayEnter& decoder = session.Decoder();
    InputField& input = session.Input();
    const std::string_view all(text);
    const std::string_view marker = PayEnter::kBlockMarker;
    bool whole = true;
    int blocks = 0;
    // printed_ runs on across inputs so that reports are numbered through; the value at the start
    // tells later whether this input added one.
    const int printedBefore = printed_;
    // Lines are counted once, forwards, as the blocks that need a line number are met.
    std::size_t countedTo = 0, line = 1;
    auto lineAt = [&](std::size_t offset) {
        line += static_cast<std::size_t>(std::count(all.begin() + static_cast<long>(countedTo),
                                                    all.begin() + static_cast<long>(offset), '\n'));
        countedTo = offset;
        return line;
    };
    auto print = [&](const std::string& report) {
        // Counted before the test for an empty report, so that the block numbers in error messages
        // follow the order of the input and not that of the printed reports.
        ++blocks;
        // An empty report is what an empty rest after the last marker decodes to: nothing to read.
        if (report.empty()) return;
        if (printed_ > 0) out_ << "\n";
        out_ << "Report " << ++printed_ << "\n" << ReportLines(report);
    };

    // The decoder is handed one press's worth at a time (up to its batch of marked reports, cut right after
    // a marker, or the unmarked rest), never the whole rest of a long input again: each part of the input
    // is copied and scanned a bounded number of times.
    std::size_t pos = 0;
    do {
        std::size_t end = pos;
        int marked = 0;
        while (marked < PayEnter::kBatchLimit) {
            const auto blockEnd = PayEnter::FindBlockEnd(all.substr(end));
            if (!blockEnd) {
                end = all.size();
                break;
            }
            // The offset found is relative to the text after end, so this moves end past the block
            // and its marker. With a block of 4 characters and a marker of 5, end goes from 0 to
            // 9.
            end += *blockEnd + marker.size();
            ++marked;
        }
        const std::string_view chunk = all.substr(pos, end - pos);
        decoder.clear();
        input.SetText(std::string(chunk));
        decoder.LoadText();
        std::size_t decoded = decoder.Texts.size();
        // Cut after a marker, the part has an empty rest that is not the input's end: not a report of it.
        if (end < all.size() && decoded > static_cast<std::size_t>(marked))
            decoded = static_cast<std::size_t>(marked);
        for (std::size_t i = 0; i < decoded; ++i) print(decoder.Texts[i]);
        // What is left in the field is what the decoder did not take. Nothing left means that the
        // whole part was decoded; continue then goes to the test at the foot of the loop, which
        // ends it once pos reaches the end.
        if (input.text.empty()) {
            pos = end;
            continue;
        }

        // The decoder stopped at a block that is not Base64: name it, skip it and go on after it.
        const std::size_t failed = pos + (chunk.size() - input.text.size());
        const std::string_view rest = chunk.substr(failed - pos);
        const auto blockEnd = PayEnter::FindBlockEnd(rest);
        // A rest without a marker is the unmarked end of the input, because a part is otherwise
        // cut right after a marker. The block then takes all that remains.
        const std::size_t blockLength = blockEnd.value_or(rest.size());
        // Counted from the block's first character that is not a space or line break, as a reader sees it.
        const std::size_t first =
            std::min(rest.substr(0, blockLength).find_first_not_of(" \t\r\n"), blockLength);
        ++blocks;
        std::string why = "not valid Base64";
        // The block is decoded once more only for the reason of the failure; the general wording
        // stands if this attempt does not throw.
        try {
            (void)Base64Decode(rest.substr(first, blockLength - first));
        } catch (const Base64Error& e) {
            why = e.what();
        }
        err_ << kName << ": " << Escaped(source) << ": block " << blocks << " (line "
             << lineAt(failed + first) << ") is not valid Base64: " << why << "; skipped\n";
        whole = false;
        // Goes on right behind the failed block's marker, so blocks after it in the same part are
        // handed in again on the next turn. pos grows on this path as well, so the loop comes to
        // an end.
        pos = blockEnd ? failed + *blockEnd + marker.size() : all.size();
    } while (pos < all.size());
    // This is only a notice: an input without reports still returns true and leaves the exit
    // status alone. After a failed block it is left out, since that message has already been
    // given.
    if (whole && printed_ == printedBefore)
        err_ << kName << ": " << Escaped(source) << ": no reports in the input\n";
    return whole;
}

// Help and version are answered before anything else, so they work without a pass phrase or a
// server. Errors in the options or the pass phrase end the run with kUsage, while a failing input
// only marks the status.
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
    if (options.version) {
        out_ << VersionLine(kName) << "\n";
        return kOk;
    }
    if (options.caFile) {
        if (!trust_) {
            err_ << kName << ": this build cannot trust another certificate authority\n";
            return kUsage;
        }
        // The extra authorities are put in place before the first request goes out, for the
        // listing and for a status change alike.
        try {
            trust_(*options.caFile);
        } catch (const std::runtime_error& e) {
            err_ << kName << ": --ca-file " << Escaped(e.what()) << "\n";
            return kUsage;
        }
    }
    // Setting a status decodes nothing: no pass phrase is needed for it.
    if (!options.setStatus.empty()) {
        // Starts as a failure, so that an exception from SetStatus leaves the right status behind;
        // the listing below does the same.
        int status = kUndecoded;
        try {
            status = SetStatus(options);
        } catch (const std::exception& e) {
            err_ << kName << ": " << Escaped(*options.server) << ": " << e.what() << "\n";
        }
        out_.flush();
        return status;
    }

    std::unique_ptr<DecoderSession> session;
    // Finding the phrase and checking it in the session's constructor both throw PassPhraseError,
    // so one handler covers a missing phrase and an unusable one.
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
        int status = kUndecoded;
        try {
            status = ListRequests(*session, *options.server, *options.tokenFile);
        } catch (const std::exception& e) {
            err_ << kName << ": " << Escaped(*options.server) << ": " << e.what() << "\n";
        }
        out_.flush();
        return status;
    }

    if (options.inputs.empty()) options.inputs.emplace_back("-");
    // Goes from kOk to kUndecoded at the first failure and is not set back, so one bad input among
    // several decides the exit status while the others are still decoded.
    int status = kOk;
    for (const std::string& name : options.inputs) {
        std::string text;
        std::string source = name;
        try {
            if (name == "-") {
                source = "standard input";
                text = ReadBounded(in_, kInputLimit);
            } else {
                std::error_code ec;
                std::ifstream file(name, std::ios::binary);
                if (!file) throw std::runtime_error(std::strerror(errno));
                // On Linux a folder can be opened as a stream and fails only when read, so it is
                // told apart here to give a clear message. The error_code form of the test does
                // not throw.
                if (std::filesystem::is_directory(name, ec)) throw std::runtime_error("a folder");
                text = ReadBounded(file, kInputLimit);
            }
        } catch (const std::runtime_error& e) {
            err_ << kName << ": cannot read " << Escaped(source) << ": " << e.what() << "\n";
            status = kUndecoded;
            continue;
        }
        // An exception while decoding is held to this input; reports already written stay, and the
        // loop goes on with the next one.
        try {
            if (!Decode(*session, source, text)) status = kUndecoded;
        } catch (const std::exception& e) {
            err_ << kName << ": " << Escaped(source) << ": " << e.what() << "\n";
            status = kUndecoded;
        }
    }
    out_.flush();
    return status;
}

}  // namespace gorlanth
