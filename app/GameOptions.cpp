/*
 * Turns the game's command line into a filled GameOptions and holds the help text that describes
 * it. Parse walks the arguments once from left to right and either returns the complete result or
 * throws std::invalid_argument. Options that were not given stay false or empty, so the defaults
 * named in the help text are applied by whoever reads the result. A repeated option overwrites the
 * earlier one.
 */
#include "app/GameOptions.h"

#include <charconv>
#include <stdexcept>

#include "platform/util/CommandLineOption.h"

namespace gorlanth {

// Written by hand: nothing ties this list to the branches of Parse, so a new option has to be
// added in both places.
std::string GameOptions::Usage() {
    return "Usage: gorlanth [OPTIONS]\n"
           "\n"
           "  --headless              run without a window on a virtual clock, as fast as possible\n"
           "  --realtime              pace the clock to the wall clock\n"
           "  --profile DIR           the player profile folder (default: $XDG_DATA_HOME/gorlanth,\n"
           "                          else ~/.local/share/gorlanth)\n"
           "  --seed N                seed of the game's randomness (default: from the clock)\n"
           "  --culture NAME          number and date conventions: en-US, ru-RU, invariant\n"
           "                          (default: from LC_ALL, LC_NUMERIC, LANG)\n"
           "  --system-language NAME  the device's system language as an English word, e.g. Russian\n"
           "                          (default: from LC_ALL, LC_MESSAGES, LANG)\n"
           "  --scene NAME            open this scene first instead of the game's first scene\n"
           "  --decoder               open the operator's report decoder (--scene Decoder)\n"
           "  --assets DIR            the game's data files (default: the assets folder it was built with)\n"
           "  --settings FILE         the settings file (default: settings.json in the assets folder)\n"
           "  --script FILE           play this scenario, then exit\n"
           "  --dump FILE             write the game's state as JSON to FILE at the end\n"
           "  --screenshot FILE       write a PNG picture of the screen to FILE at the end\n"
           "  --font FILE             the font the game writes with (default: DejaVu Sans,\n"
           "                          /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)\n"
           "  --help                  show this text\n"
           "\n"
           "Without --headless the game opens its window and plays until the window is closed (a\n"
           "scenario then plays in the window in real time), printing the Stars balance and the\n"
           "monster's health once a second. With --headless it runs without a window until\n"
           "interrupted (Ctrl-C) or the scenario ends; screenshots work there too.\n";
}

GameOptions GameOptions::Parse(const std::vector<std::string>& args) {
    GameOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // The index goes in along with the arguments because a value given as a separate argument
        // has to be stepped over; otherwise the next pass would reject it as unexpected.
        CommandLineOption option(args, i);
        const std::string name = option.Name();
        // Each branch that accepts a name calls exactly one of these two, depending on whether the
        // option stands alone or carries a value.
        auto flag = [&option] { option.Flag(); };
        auto value = [&option] { return option.Value(); };
        if (name == "--headless") {
            flag();
            o.headless = true;
        } else if (name == "--realtime") {
            flag();
            o.realtime = true;
        } else if (name == "--help" || name == "-h") {
            // Parsing goes on after this, so "--help --bogus" still throws for the second
            // argument.
            flag();
            o.help = true;
        } else if (name == "--profile") {
            o.profile = value();
        } else if (name == "--seed") {
            std::string v = value();
            std::uint32_t seed = 0;
            // from_chars takes neither spaces nor a sign here and reports overflow, so "" and "-1"
            // fail through ec, and so does 4294967296. For "12x" it succeeds with 12 but stops at
            // the x, which only the comparison of end catches.
            auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), seed);
            if (ec != std::errc() || end != v.data() + v.size())
                throw std::invalid_argument("--seed needs a whole number from 0 to 4294967295, not \"" + v +
                                            "\"");
            o.seed = seed;
        } else if (name == "--culture") {
            std::string v = value();
            o.culture = Culture::FromName(v);
            if (!o.culture) throw std::invalid_argument("unknown culture \"" + v + "\" (try en-US or ru-RU)");
        } else if (name == "--scene") {
            o.scene = value();
        } else if (name == "--decoder") {
            flag();
            // Shares the field of --scene, so the later of the two wins: "--decoder --scene Main"
            // opens Main.
            o.scene = "Decoder";
        } else if (name == "--script") {
            o.script = value();
        } else if (name == "--dump") {
            o.dump = value();
        } else if (name == "--system-language") {
            o.systemLanguage = value();
        } else if (name == "--assets") {
            o.assets = value();
        } else if (name == "--settings") {
            o.settings = value();
        } else if (name == "--screenshot") {
            o.screenshot = value();
        } else if (name == "--font") {
            o.font = value();
        } else if (name.starts_with("-")) {
            // Reached only by names no branch above knows: "--sed" is reported as an unknown
            // option, a bare "sed" as a stray argument.
            throw std::invalid_argument("unknown option " + name);
        } else {
            throw std::invalid_argument("unexpected argument \"" + name + "\"");
        }
    }
    return o;
}

}  // namespace gorlanth
