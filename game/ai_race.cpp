#include "game/ai_race.h"
#include "engine/obj_main.h"
#include "game/ai_main.h"
#include "engine/rd_main.h"
#include "game/gm_settings.h"
#include "game/gm_timer.h"
#include "game/plr_state.h"
#include "libraries/dxdraw/msg.h"

#include <algorithm>
#include <iterator>

t_racer_info g_racers[RACER_COUNT];
const int g_racer_clocks[RACER_COUNT] = {8, 9, 10, 12, 13, 14};

namespace
{
constexpr int k_clock_duration = 268435455; // ms: a clock that never runs out

// Chunks the racer's car has driven since the start; a car without a
// driver state has driven none.
int racer_progress(int object)
{
    if (object < 0 || main_objects.m_state == 0 || object >= main_objects.m_size ||
        !main_objects.get_used(object) || main_objects[object].m_ai_state < 0)
        return 0;
    return ai_state_of(object).m_progress;
}

// The time the racer would have needed for the whole race at the pace it
// kept so far. A racer that covered no distance keeps its time per chunk at
// its whole time, so the estimate stays finite.
int estimate_finish_time(int i)
{
    t_racer_info& r = g_racers[i];
    const int d = racer_progress(r.m_object);
    const int total = g_road.m_chunks.m_size * g_nr_laps;
    const int player = g_player_distance;
    log_printf("Total travelled distance: %d\n", d);
    log_printf("Total chunks:%d Player:%d\n", total, player);
    const int to_go = player - d;
    log_printf("Chunks to go:%d\n", to_go);
    const int per_chunk = r.m_finish_time / std::max(1, total - to_go);
    log_printf("Timer per chunk:%d\n", per_chunk);
    // Kept within a clock's range however far behind the racer is.
    const long long extra = std::clamp(static_cast<long long>(to_go) * per_chunk,
                                       -static_cast<long long>(r.m_finish_time),
                                       static_cast<long long>(k_clock_duration));
    log_printf("Extra time to finish track:%d\n", static_cast<int>(extra));
    return static_cast<int>(std::min<long long>(r.m_finish_time + extra, k_clock_duration));
}

void rank_racers()
{
    int positions[RACER_COUNT];
    for (int i = 0; i < RACER_COUNT; ++i)
    {
        positions[i] = 0;
        for (int j = 0; j < RACER_COUNT; ++j)
            if (j != i && g_racers[j].m_finish_time < g_racers[i].m_finish_time) ++positions[i];
    }
    // The player keeps its place; the racers at or behind it move back one.
    for (int i = 0; i < RACER_COUNT; ++i)
        g_racers[i].m_position = positions[i] + (positions[i] >= g_player_race_position ? 1 : 0);
}
} // namespace

void init_racer_clocks()
{
    if (!g_opponents) return;
    for (int clock : g_racer_clocks)
        gm_init_timer(clock, k_clock_duration, 0);
}

void start_racer_clocks()
{
    if (!g_opponents) return;
    for (int clock : g_racer_clocks)
        gm_start_timer(clock);
}

void pause_racer_clocks()
{
    if (!g_opponents) return;
    for (int clock : g_racer_clocks)
        gm_pause_timer(clock);
}

void resume_racer_clocks()
{
    if (!g_opponents) return;
    for (int clock : g_racer_clocks)
        gm_resume_timer(clock);
}

void racer_finished(int object)
{
    for (int i = 0; i < RACER_COUNT; ++i)
    {
        t_racer_info& r = g_racers[i];
        if (r.m_object != object) continue;
        r.m_finish_time = gm_get_timer(g_racer_clocks[i]);
        gm_pause_timer(g_racer_clocks[i]);
        r.m_finished = 1;
        return;
    }
}

void finish_racers()
{
    // A race without racer cars has nothing to estimate or rank.
    if (std::none_of(std::begin(g_racers), std::end(g_racers),
                     [](const t_racer_info& r) { return r.m_object >= 0; }))
        return;
    for (int i = 0; i < RACER_COUNT; ++i)
    {
        t_racer_info& r = g_racers[i];
        if (r.m_finished || r.m_object < 0) continue;
        log_printf("Racer %d not yet finished\n", i);
        racer_finished(r.m_object);
        r.m_finish_time = estimate_finish_time(i);
        log_printf("Final time:%d\n", r.m_finish_time);
    }
    rank_racers();
}

// Until the car creation exists no racer car is made: only the grid and the
// clocks.
void init_racers()
{
    if (!g_opponents)
    {
        log_printf("Opponents are disabled!\n");
        return;
    }
    int taken = 1 << g_player_race_position;
    for (t_racer_info& r : g_racers)
        for (int p = 0; p < RACER_COUNT + 1; ++p)
            if (!(taken & (1 << p)))
            {
                r.m_position = p;
                taken |= 1 << p;
                break;
            }
    init_racer_clocks();
}

void init_traffic()
{
    if (!g_traffic_on)
    {
        log_printf("Traffic is disabled!, not initialising traffic\n");
        return;
    }
}

void place_traffic_car(int, int) {}
