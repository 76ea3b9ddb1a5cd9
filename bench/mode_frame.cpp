// A drawn race frame in each screen mode ("varno.ini" RESOLUTION) of the
// software renderer's two sizes, in one run so that the ratios compare like
// with like on a shared machine: 0 (320 x 200, 8-bit) against 5 (320 x 200,
// 16-bit), and 1 (640 x 480, 8-bit) against the demo's own mode (640 x 480,
// 16-bit). Every frame is drawn, as a player sees it; each mode races in a
// child process of its own. Counters: the mean CPU time of a frame per mode
// (ms) and the two ratios.
#include "bench/race_child.h"
#include "platform/core/profile.h"
#include "tests/game/race_run.h"

#include <benchmark/benchmark.h>

#include <numeric>
#include <string>
#include <vector>

namespace
{
constexpr int k_frames = 1200; // twenty seconds of racing
constexpr int k_demo_mode = -1;

// The mean frame time of a race in that mode, or 0 when it did not run its frames.
double mean_frame_ms(int mode)
{
    const std::vector<double> times = race_child::in_child(
        "rara_bench_mode_", k_frames,
        [mode]
        {
            race_run::copy_demo();
            if (mode != k_demo_mode)
                plat::profile_write_string("PROGRAM", "RESOLUTION", std::to_string(mode).c_str(),
                                           "varno.ini");
            return race_child::timed_race(k_frames, true);
        });
    if (times.size() != k_frames) return 0;
    return std::accumulate(times.begin(), times.end(), 0.0) / k_frames;
}

void BM_ModeFrames(benchmark::State& state)
{
    for (auto _ : state)
    {
        const double m0 = mean_frame_ms(0), m5 = mean_frame_ms(5);
        const double m1 = mean_frame_ms(1), demo = mean_frame_ms(k_demo_mode);
        if (m0 <= 0 || m5 <= 0 || m1 <= 0 || demo <= 0)
        {
            state.SkipWithError("a race did not run its frames");
            break;
        }
        state.SetIterationTime((m0 + m5 + m1 + demo) * 1e-3);
        state.counters["mode0_ms"] = m0;
        state.counters["mode5_ms"] = m5;
        state.counters["mode1_ms"] = m1;
        state.counters["demo_ms"] = demo;
        state.counters["mode0_per_mode5"] = m0 / m5;
        state.counters["mode1_per_demo"] = m1 / demo;
    }
}
BENCHMARK(BM_ModeFrames)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
