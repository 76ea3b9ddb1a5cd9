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
#include "game/gm_settings.h"
#include "game/winmain.h"
#include "platform/core/profile.h"
#include "tests/common/stale_dirs.h"
#include "tests/game/race_run.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int k_warm_up_frames = 60; // after the start lights: the field gets going
constexpr int k_frames = 1800;       // thirty seconds of racing

double cpu_ms()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// Runs the race in the current process and returns the frame times (ms).
std::vector<double> race(bool log_on, bool skip_unseen)
{
    race_run::copy_demo();
    plat::profile_write_string("helpdesk", "DEBUGON", log_on ? "1" : "0", "varno.ini");
    plat::options().skip_unseen = skip_unseen;
    std::vector<double> times;
    long racing = 0;
    double last = 0;
    race_run::run(200000, 1,
                  [&]
                  {
                      // The shut-down flips the cleared screen after the objects are gone.
                      if (!g_game_running || g_game_state != GS_RACING ||
                          main_objects.m_state != 1 || times.size() == k_frames)
                          return;
                      race_run::drive_player();
                      const double now = cpu_ms();
                      if (++racing > k_warm_up_frames) times.push_back(now - last);
                      last = now;
                      if (times.size() == k_frames) race_run::close_game();
                  });
    return times;
}

// The same in a child process, in a folder of its own.
std::vector<double> race_in_child(bool log_on, bool skip_unseen)
{
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0)
    {
        close(fds[0]);
        // A race that ends in a fatal error leaves its folder behind; the
        // next run clears those whose process is gone.
        remove_stale_test_dirs("rara_bench_race_");
        std::string dir = (std::filesystem::temp_directory_path() /
                           ("rara_bench_race_" + std::to_string(getpid()) + "_XXXXXX"))
                              .string();
        if (!mkdtemp(dir.data()) || chdir(dir.c_str()) != 0) _exit(1);
        const std::vector<double> times = race(log_on, skip_unseen);
        const auto bytes = static_cast<ssize_t>(times.size() * sizeof(double));
        const bool sent = write(fds[1], times.data(), static_cast<size_t>(bytes)) == bytes;
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        _exit(sent ? 0 : 1);
    }
    close(fds[1]);
    std::vector<double> times(k_frames);
    size_t got = 0;
    while (got < times.size() * sizeof(double))
    {
        const ssize_t n = read(fds[0], reinterpret_cast<char*>(times.data()) + got,
                               times.size() * sizeof(double) - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    times.resize(got / sizeof(double));
    return times;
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
