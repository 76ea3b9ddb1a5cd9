// The computer drivers' share of a race frame: six racers on the demo
// circuit choosing lanes, controlling speed and steering, with the race
// positions, and the same with the engine's physics step; once with the
// debug log off and once with it on (the demo switches it on).
#include "libraries/dxdraw/msg.h"
#include "tests/game/ai_demo_world.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace
{
using namespace ai_demo;

// Six racers two chunks apart on the lanes of the right side, driving.
void start_race()
{
    const int mesh = load_world(RARA_DEMO_DIR);
    for (int row = 0; row < 6; ++row)
        add_racer(mesh, row, 20 + 2 * row, row % 3);
    for (int f = 0; f < 600; ++f) // ten seconds: up to speed and spread out
        frame(g_fsm_table[0].m_object);
}

void drivers_only()
{
    g_timer.m_elapsed = k_dt;
    ai_update_race_positions();
    for (int row = 0; row < 6; ++row)
        racer_handler(g_fsm_table[row].m_object);
}

void BM_Drivers(benchmark::State& state)
{
    start_race();
    for (auto _ : state)
        drivers_only();
}
BENCHMARK(BM_Drivers)->Unit(benchmark::kMicrosecond);

void BM_DriversAndPhysics(benchmark::State& state)
{
    start_race();
    for (auto _ : state)
        frame(g_fsm_table[0].m_object);
}
BENCHMARK(BM_DriversAndPhysics)->Unit(benchmark::kMicrosecond);

void BM_DriversWithTheLogOn(benchmark::State& state)
{
    start_race();
    const auto old = std::filesystem::current_path();
    const auto dir = std::filesystem::temp_directory_path() / "rara_bench_ai_log";
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    set_log_output(0, 1);
    for (auto _ : state)
        drivers_only();
    set_log_output(0, 0);
    state.counters["log_bytes"] = static_cast<double>(std::filesystem::file_size("debug.txt"));
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_DriversWithTheLogOn)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
