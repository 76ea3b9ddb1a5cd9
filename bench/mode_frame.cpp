// A drawn race frame in each screen mode ("varno.ini" RESOLUTION) of the
// software renderer's two sizes, in one run so that the ratios compare like
// with like on a shared machine: 0 (320 x 200, 8-bit) against 5 (320 x 200,
// 16-bit), and 1 (640 x 480, 8-bit) against the demo's own mode (640 x 480,
// 16-bit). Every frame is drawn, as a player sees it; each mode races in a
// child process of its own. Counters: the mean CPU time of a frame per mode
// (ms) and the two ratios. The four races run three rounds, and each mode
// counts its least mean: the machine is shared, and a race that others
// crowded out of its core for a while tells nothing of the mode.
#include "bench/race_child.h"
#include "platform/core/profile.h"
#include "tests/game/race_run.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

namespace
{
constexpr int k_frames = 1200; // twenty seconds of racing
constexpr int k_demo_mode = -1;
constexpr int k_rounds = 3;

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

// Modes 0, 5, 1 and the demo's, by the least mean of their rounds (0 when
// a race did not run its frames).
std::vector<double> least_means()
{
    const int modes[] = {0, 5, 1, k_demo_mode};
    std::vector<double> least(4, 1e300);
    for (int round = 0; round < k_rounds; ++round)
        for (int i = 0; i < 4; ++i)
            least[i] = std::min(least[i], mean_frame_ms(modes[i]));
    return least;
}

void BM_ModeFrames(benchmark::State& state)
{
    for (auto _ : state)
    {
        const std::vector<double> m = least_means();
        if (*std::min_element(m.begin(), m.end()) <= 0)
        {
            state.SkipWithError("a race did not run its frames");
            break;
        }
        state.SetIterationTime((m[0] + m[1] + m[2] + m[3]) * 1e-3);
        state.counters["mode0_ms"] = m[0];
        state.counters["mode5_ms"] = m[1];
        state.counters["mode1_ms"] = m[2];
        state.counters["demo_ms"] = m[3];
        state.counters["mode0_per_mode5"] = m[0] / m[1];
        state.counters["mode1_per_demo"] = m[2] / m[3];
    }
}
BENCHMARK(BM_ModeFrames)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
