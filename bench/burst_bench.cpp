// SPDX-License-Identifier: MIT
// Benchmarks of the tap loop (a full auto-click burst on the real SQLite store beside the same on a plain
// in-memory store), the drawn screen, and the simulated day of the game binary.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

#include "bench/BenchWorld.h"
#include "bench/GameDayBench.h"
#include "bench/IdleWindow.h"
#include "bench/ResidentMemory.h"
#include "bench/ScreenBench.h"
#include "core/Buff.h"
#include "core/Enemy.h"
#include "core/EngineClicker.h"
#include "core/PrefKeys.h"
#include "platform/store/memory/MemoryPreferences.h"
#include "platform/store/sqlite/SqlitePreferences.h"

namespace gorlanth::bench {
namespace {

/// Sets both boosts running and a monster that cannot die, so every burst is 102 hits of the same kind.
void PrepareBurst(BenchWorld& world) {
    Engine& e = world.GetEngine();
    world.Run(0.1);
    auto* clicker = e.FindObjectOfType<EngineClicker>();
    auto* enemy = e.FindObjectOfType<Enemy>();
    auto* buff = e.FindObjectOfType<Buff>();
    // The flag is a static member, so the value set here is shared by both store benchmarks of
    // this process.
    EngineClicker::AutoClicker = false;
    EnemyData tough;
    tough.HealthMax = tough.Health = 1e9f;
    // With a single entry in the list, the index 0 written next can only mean this monster. Both
    // are set before the enemy is initialised again, so that call finds them in place.
    enemy->EnemyAI->Enemy = {tough};
    Write(e.Prefs(), keys::CurrentEnemyID, 0);
    enemy->InitializationMeAfterDead();
    buff->fBuff_x3 = buff->fBuff_MoreClick = 1e6f;
    (void)clicker;
}

template <class MakeStore>
void RunBurst(benchmark::State& state, MakeStore makeStore) {
    // The holder owns the store the world plays on. It is declared first and so destroyed last,
    // which keeps the store alive for as long as the world.
    auto holder = makeStore();
    BenchWorld world(*holder.store);
    PrepareBurst(world);
    Engine& e = world.GetEngine();
    auto* clicker = e.FindObjectOfType<EngineClicker>();
    // The burst is timed by hand, from t0 to t1, and handed over with SetIterationTime. Both
    // registrations ask for UseManualTime, and without it the frame after the burst would count as
    // well.
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        clicker->AttackEnemyClicker(30);
        auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        // One frame between bursts, outside the timing: coins expire and the store writes back as in play.
        e.Frame(1.0 / 60.0);
    }
    // A fixed label, not a count taken from the bursts. It has to be changed by hand if the
    // argument 30 or the boosts of PrepareBurst change.
    state.counters["hits"] = 102;
}

struct MemoryHolder {
    std::unique_ptr<MemoryPreferences> store = std::make_unique<MemoryPreferences>();
};
struct SqliteHolder {
    // The folder comes before the store because members are built in order and destroyed in
    // reverse: the store needs the path to open and goes before the folder does.
    TempFolder folder;
    std::unique_ptr<SqlitePreferences> store = std::make_unique<SqlitePreferences>(folder.Path());
};

void BM_AutoClickBurst_Sqlite(benchmark::State& state) {
    RunBurst(state, [] { return SqliteHolder{}; });
}
void BM_AutoClickBurst_Memory(benchmark::State& state) {
    RunBurst(state, [] { return MemoryHolder{}; });
}
// Repetitions above one make the library report aggregates, the median among them, which
// MedianReporter picks up. The unit set here is also the unit of the figure held against the 50 us
// target.
BENCHMARK(BM_AutoClickBurst_Sqlite)->UseManualTime()->Unit(benchmark::kMicrosecond)->Repetitions(9);
BENCHMARK(BM_AutoClickBurst_Memory)->UseManualTime()->Unit(benchmark::kMicrosecond)->Repetitions(9);

/// Collects each benchmark's median for the summary.
class MedianReporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> medians;  // microseconds
    void ReportRuns(const std::vector<Run>& runs) override {
        // Keyed by the bare function name, without the suffixes the library adds for repetitions
        // and manual time, so main can look a median up by the name of its function.
        for (const auto& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                medians[r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace
}  // namespace gorlanth::bench

int main(int argc, char** argv) {
    using namespace gorlanth::bench;
    // MeasureBare starts this same binary with this switch, so it is handled before any benchmark
    // is set up.
    if (argc > 1 && std::string(argv[1]) == "--bare-window") return RunBareWindow(argc, argv);
    // This mode turns a missed target into exit status 1. The full run at the end of main returns
    // 0 and shows a miss in its table.
    if (argc > 1 && std::string(argv[1]) == "--game-day")
        return PrintGameDayFigures(MeasureGameDay()) ? 0 : 1;
    if (argc > 1 && std::string(argv[1]) == "--main-frame") {
        std::printf("main-frame-ms %.4f\n", MeasureMainFrameMs());
        return 0;
    }
    if (argc > 1 && std::string(argv[1]) == "--idle-window") {
        PrintIdleWindowFigures(MeasureIdleWindow());
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    // Both are measured before the table's header is printed, and their rows follow further down.
    const ScreenFigures screen = MeasureScreen();
    const GameDayFigures day = MeasureGameDay();

    std::printf("\n%-44s %14s %14s %8s %s\n", "figure", "SQLite store", "memory store", "ratio", "target");
    // A median is absent when its benchmark did not run, for example under a filter on the command
    // line. The check also keeps operator[] from adding a zero that would pass for a result.
    if (reporter.medians.count("BM_AutoClickBurst_Sqlite") &&
        reporter.medians.count("BM_AutoClickBurst_Memory")) {
        double burstSqlite = reporter.medians["BM_AutoClickBurst_Sqlite"];
        double burstMemory = reporter.medians["BM_AutoClickBurst_Memory"];
        std::printf("%-44s %11.2f us %11.2f us %8.2f %s\n", "102-hit auto-click burst, median", burstSqlite,
                    burstMemory, burstMemory > 0 ? burstSqlite / burstMemory : 0.0,
                    burstSqlite <= 50 ? "<= 50 us: met" : "<= 50 us: MISSED");
    } else {
        std::printf("%-44s %14s\n", "102-hit auto-click burst, median", "not run");
    }
    PrintGameDayFigures(day);
    PrintScreenFigures(screen);
    PrintIdleWindowFigures(MeasureIdleWindow());
    return 0;
}
