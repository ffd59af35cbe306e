// SPDX-License-Identifier: MIT
#include "app/GameOptions.h"

#include <stdexcept>

#include "platform/util/OptionTable.h"

namespace gorlanth {

namespace {

// Turns the game's arguments into a GameOptions and describes the same options for the help text
// and the man page. One table, built on first use and then shared, pairs an option's name and help
// with the setter that stores its value. Parse walks the arguments from left to right and lets the
// table run the setters on a fresh GameOptions, while Docs hands the table's descriptions to Usage
// and Page. An option added to the table thus reaches the parser and both texts together.
const OptionTable<GameOptions>& Table() {
    using O = GameOptions;
    // Setters run in the order of the arguments and may share a field: "--scene Map --decoder"
    // ends with scene "Decoder", the reverse order with "Map". The bounds of --seed are those of
    // 32 bits, up to 4294967295, so the cast to std::uint32_t loses nothing. Closing texts such as
    // "from the clock" describe a default and set no field.
    static const OptionTable<O> table =
        OptionTable<O>()
            .Flag("--headless", "run without a window on a virtual clock, as fast as possible",
                  [](O& o) { o.headless = true; })
            .Flag("--realtime", "pace the clock to the wall clock", [](O& o) { o.realtime = true; })
            .Text(
                "--profile", "DIR", "the player profile folder",
                [](O& o, const std::string& v) { o.profile = v; },
                "$XDG_DATA_HOME/gorlanth, else ~/.local/share/gorlanth")
            .Whole(
                "--seed", "N", 0, 4294967295ull, "seed of the game's randomness",
                [](O& o, std::uint64_t n) { o.seed = static_cast<std::uint32_t>(n); }, "from the clock")
            .Text(
                "--culture", "NAME", "number and date conventions: en-US, ru-RU, invariant",
                [](O& o, const std::string& v) {
                    o.culture = Culture::FromName(v);
                    // An unknown name leaves the optional empty, which is also how an option not
                    // given looks. Without this throw a mistyped --culture would pass for a
                    // missing one.
                    if (!o.culture)
                        throw std::invalid_argument("unknown culture \"" + v + "\" (try en-US or ru-RU)");
                },
                "from LC_ALL, LC_NUMERIC, LANG")
            .Text(
                "--system-language", "NAME", "the device's system language as an English word, e.g. Russian",
                [](O& o, const std::string& v) { o.systemLanguage = v; }, "from LC_ALL, LC_MESSAGES, LANG")
            .Text("--scene", "NAME", "open this scene first instead of the game's first scene",
                  [](O& o, const std::string& v) { o.scene = v; })
            .Flag("--decoder", "open the operator's report decoder (--scene Decoder)",
                  [](O& o) { o.scene = "Decoder"; })
            .Text(
                "--assets", "DIR", "the game's data files", [](O& o, const std::string& v) { o.assets = v; },
                "../share/gorlanth beside the program's folder, else the source tree it was built from")
            .Text(
                "--settings", "FILE", "the settings file", [](O& o, const std::string& v) { o.settings = v; },
                "settings.json in the assets folder")
            .Text("--script", "FILE", "play this scenario, then exit",
                  [](O& o, const std::string& v) { o.script = v; })
            .Text("--dump", "FILE", "write the game's state as JSON to FILE at the end",
                  [](O& o, const std::string& v) { o.dump = v; })
            .Text("--screenshot", "FILE", "write a PNG picture of the screen to FILE at the end",
                  [](O& o, const std::string& v) { o.screenshot = v; })
            .Text(
                "--font", "FILE", "the font the game writes with",
                [](O& o, const std::string& v) { o.font = v; },
                "DejaVu Sans, /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
            .Flag("--version", "print the version and exit", [](O& o) { o.version = true; })
            .Flag("--help", "show this text", [](O& o) { o.help = true; }, "", {"-h"});
    return table;
}

}  // namespace

std::vector<OptionDoc> GameOptions::Docs() {
    return Table().Docs();
}

std::string GameOptions::Usage() {
    return "Usage: gorlanth [OPTIONS]\n\n" + OptionHelp(Docs()) +
           "\n"
           "Without --headless the game opens its window and plays until the window is closed (a\n"
           "scenario then plays in the window in real time), printing the Stars balance and the\n"
           "monster's health once a second. With --headless it runs without a window until\n"
           "interrupted (Ctrl-C) or the scenario ends; screenshots work there too.\n";
}

// The options come from Docs, but the rest is typed here and partly repeats the table: the profile
// folder and the font path stand in both places, so a changed default needs both edited.
ManPage GameOptions::Page() {
    ManPage p;
    p.program = "gorlanth";
    p.section = "6";
    p.summary = "a single-player tap game";
    p.synopsis = "[OPTIONS]";
    p.description = {
        "One monster on the screen: taps and a once-a-second auto-clicker earn Stars, kills pay bonuses, "
        "rewarded videos grant timed boosts. Without --headless the game opens its window (a portrait phone "
        "screen, played with the mouse or a touch screen) and plays until the window is closed, printing "
        "the Stars balance and the monster's health once a second.",
        "With --headless it runs without a window on a virtual clock until interrupted or the scenario of "
        "--script ends; --dump and --screenshot write the state and a picture of the screen at the end. A "
        "scenario is one command a line (wait S, press Class.Field, tap X Y, screenshot FILE, dump FILE, "
        "...); see the README for the whole list.",
        "The game starts the local services server inside its own process on 127.0.0.1 with free ports; "
        "its data lives in the profile's services/ folder."};
    p.options = Docs();
    p.files = {
        {"$XDG_DATA_HOME/gorlanth, else ~/.local/share/gorlanth",
         "the profile: prefs.db, logs/game.log, analytics.jsonl, accounts.json and the services server's "
         "services/ folder; owner-only"},
        {"PREFIX/share/gorlanth", "the game's data files (settings.json, Lang/), found beside the program"},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "the font, from fonts-dejavu-core"}};
    p.environment = {{"XDG_DATA_HOME, HOME", "where the profile lives (each only when an absolute path)"},
                     {"LC_ALL, LC_NUMERIC, LC_MESSAGES, LANG", "the culture and system language by default"},
                     {"DISPLAY, SDL_VIDEODRIVER, SDL_RENDER_DRIVER", "the window's display and renderer"}};
    p.signals = {{"SIGINT, SIGTERM, SIGHUP", "write the profile back and exit"},
                 {"SIGPIPE", "ignored: a closed output (gorlanth | head) is a failed write, not a death"}};
    // These codes are text for the reader; nothing here sets them. In the last row SIGINT, signal
    // 2, gives 130 and SIGTERM, signal 15, gives 143.
    p.exitStatus = {{"0", "done"},
                    {"1",
                     "a failure at run time (a profile that cannot be opened or was not written, a "
                     "screenshot that cannot be written, no display for the window)"},
                    {"2", "a bad option or scenario line"},
                    {"3", "the profile is in use by another Gorlanth process"},
                    {"128+N", "a scenario cut short by signal N"}};
    p.seeAlso = {"gorlanth-services(8)", "gorlanth-decoder(1)"};
    return p;
}

// A field whose option is absent keeps its initial value, so an empty optional tells the caller
// that nothing was given. Parsing goes on after --help, so a bad option behind it still throws.
GameOptions GameOptions::Parse(const std::vector<std::string>& args) {
    GameOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // An option name is expected at this point, so a bare word or an empty string is refused.
        if (!args[i].starts_with("-")) throw std::invalid_argument("unexpected argument \"" + args[i] + "\"");
        // The index goes along because a value may be the next argument: for "--seed 7" it has to
        // end on "7", so that ++i steps past it and the test above does not refuse it.
        Table().Apply(args, i, o);
    }
    return o;
}

}  // namespace gorlanth
