#pragma once

namespace gorlanth::bench {

/// The headless game binary itself playing Main on the virtual clock, each run on a fresh profile with the
/// services server inside the game, as a player's long scripted run would.
struct GameDayFigures {
    /// `wait 86400` online: wall seconds of the whole process, and its peak resident memory beside that
    /// of a one-hour run (the same start, one twenty-fourth of the play).
    double onlineDaySeconds = -1;
    long residentHourKiB = 0;
    long residentDayKiB = 0;
    /// `net off`, then `wait 21600`.
    double offlineSixHoursSeconds = -1;
};

GameDayFigures MeasureGameDay();
/// The rows of the summary; false when a target is missed.
bool PrintGameDayFigures(const GameDayFigures& f);

}  // namespace gorlanth::bench
