// The whole race frame as `rara --headless` runs it on the demo data: road,
// the player's car (driven round the circuit by the tests' driver), six
// racers, traffic, police, effects, the head-up display, sound mixing and the
// flip, at 640 x 480. One iteration is one pass of the game's main loop,
// timed as the CPU time the process spends on it (the machine is shared, so
// wall time would count the other programs too).
//
// The game runs once per process, so every variant runs it in a child
// process of its own and hands the frame times back; arguments: log (0 off,
// 1 on, as the demo has it) and skip-unseen (the platform option that leaves
// out the 3D drawing of frames nobody looks at). The counter x_realtime says
// how many times faster than real time (16.667 ms a frame) the race runs.
#include "bench/race_child.h"
#include "platform/core/profile.h"
#include "tests/game/race_run.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int k_frames = 1800; // thirty seconds of racing

std::vector<double> race_in_child(bool log_on, bool skip_unseen)
{
    return race_child::in_child("rara_bench_race_", k_frames,
                                [&]
                                {
                                    race_run::copy_demo();
                                    plat::profile_write_string("helpdesk", "DEBUGON",
                                                               log_on ? "1" : "0", "varno.ini");
                                    return race_child::timed_race(k_frames, !skip_unseen);
                                });
}

void BM_RaceFrame(benchmark::State& state)
{
    const std::vector<double> times = race_in_child(state.range(0) != 0, state.range(1) != 0);
    if (times.size() != k_frames)
    {
        state.SkipWithError("the race did not run its frames");
        for (auto _ : state)
            state.SetIterationTime(0);
        return;
    }
    double total = 0;
    size_t i = 0;
    for (auto _ : state)
    {
        state.SetIterationTime(times[i] * 1e-3);
        total += times[i];
        i = (i + 1) % times.size();
    }
    const double mean = total / static_cast<double>(state.iterations());
    state.counters["x_realtime"] = (1000.0 / 60.0) / mean;
}
BENCHMARK(BM_RaceFrame)
    ->ArgNames({"log", "skip_unseen"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Iterations(k_frames)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
