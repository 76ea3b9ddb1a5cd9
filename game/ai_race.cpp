/*
 * Sets up the field of a race and settles its result. init_racers gives out the start places,
 * prepares the clocks and then adds the cars, in that order because a car's chunk and lane come
 * from its place. One index ties the data together: racer i owns g_racers[i], clock
 * g_racer_clocks[i] and row i of g_fsm_table. At the end finish_racers turns clock readings into
 * finish times, estimates those still driving and ranks the field around the player. Road traffic
 * is separate: init_traffic loads the car types and spreads cars behind the start through
 * place_traffic_car.
 */
#include "game/ai_race.h"
#include "engine/obj_main.h"
#include "engine/rd_chunk.h"
#include "engine/rd_main.h"
#include "game/ai_fsm.h"
#include "game/ai_main.h"
#include "game/ai_racer.h"
#include "game/ai_traffic.h"
#include "game/car_data.h"
#include "game/car_dmg.h"
#include "game/car_light.h"
#include "game/car_list.h"
#include "game/gm_init.h"
#include "game/gm_settings.h"
#include "game/gm_timer.h"
#include "game/plr_state.h"
#include "libraries/dxdraw/msg.h"
#include "platform/core/process.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

t_racer_info g_racers[RACER_COUNT];
// Indexed by racer. The timer numbers have a gap (racer 2 has 10, racer 3 has 12), so they cannot
// be computed from the index.
const int g_racer_clocks[RACER_COUNT] = {8, 9, 10, 12, 13, 14};

namespace
{
constexpr int k_clock_duration = 268435455; // ms: a clock that never runs out
// Racers' clocks that a pause must not restart: those already paused
// before it (the racers that have finished).
bool g_racer_clock_was_paused[RACER_COUNT];

// Drawn from evenly, so repeats act as weights: 7 of 12 entries give behaviour 2, the other 5
// behaviour 3.
const int k_traffic_behaviours[12] = {2, 3, 2, 3, 2, 3, 2, 2, 2, 3, 2, 3};

// Chunks the racer's car has driven since the start; a car without a
// driver state has driven none.
int racer_progress(int object)
{
    // The range is tested before the object is touched; a racer without a car (-1) stops at the
    // first test.
    if (object < 0 || main_objects.m_state == 0 || object >= main_objects.m_size ||
        !main_objects.get_used(object) || main_objects[object].m_ai_state < 0)
        return 0;
    return ai_state_of(object).m_progress;
}

// Computer-driver behaviour of a racer by its model's CarType.
int racer_behaviour(int car_type)
{
    switch (car_type)
    {
    case 0:
        return 7;
    case 1:
        return 9;
    case 2:
        return 8;
    case 4:
        return 11;
    case 5:
        return 12;
    case 6:
        return 13;
    default:
        return 10;
    }
}

} // namespace

void init_racer_grid()
{
    // One bit per place 0..6, the player's set beforehand. With the player at 2 the racers get 0,
    // 1, 3, 4, 5 and 6.
    int taken = 1 << g_player_race_position;
    for (t_racer_info& r : g_racers)
        for (int p = 0; p <= RACER_COUNT; ++p)
            if (!(taken & (1 << p)))
            {
                r.m_position = p;
                taken |= 1 << p;
                break;
            }
}

namespace
{
void add_racer_car(int i, int side)
{
    t_racer_info& r = g_racers[i];
    char model[16];
    std::snprintf(model, sizeof model, "RACER_%d", RACER_COUNT - 1 - i);
    // Each place is one chunk further back and odd places use lane 1, which staggers the grid.
    // From start chunk 10, place 3 stands in chunk 7, lane 1.
    const int chunk = rceng_wrap_chunk(g_start_chunk - r.m_position);
    const int lane = r.m_position & 1;
    const int car = add_game_car(model, chunk, lane, side, 1, ai_racer_handler,
                                 mesh_damage_collision_func, CAR_KIND_RACER);
    const int car_type = vehicle_data_get(g_vehicle_data, model).CarType;
    ai_add_to_object(car, racer_behaviour(car_type), rceng_get_waypoint_index(chunk, lane, side),
                     lane);
    c_obj_main& m = main_objects[car];
    m.m_on_track = 0;
    m.m_flags |= OBJ_FLAG_OBSTACLE | OBJ_FLAG_RECOLOUR;
    car_add_wheels_and_lights(car_type, car);
    m.m_always_handle = 1;
    r.m_object = car;
    r.m_finish_time = 0;
    r.m_finished = 0;
    // ai_racer_handler finds its row by this object number and treats a missing row as fatal.
    g_fsm_table[i].m_object = car;
    g_fsm_table[i].m_control.m_vehicle_record = i;
    log_printf("racer car added, object nr. = %d.\n", car);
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
    // Negative for a racer ahead of the player, whose estimate then falls below its clock time.
    const int to_go = player - d;
    log_printf("Chunks to go:%d\n", to_go);
    // With 300 chunks in all, the player at 300, the racer at 240 and 240000 ms on its clock, 60
    // are to go at 1000 ms each, which makes 300000 ms.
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
    // Counts the racers with a strictly lower time, so equal times share a place. With the player
    // in place 2, counts 0, 1, 2, 3 become places 0, 1, 3, 4.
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
    for (int i = 0; i < RACER_COUNT; ++i)
    {
        // Must be read before the pause call below, after which every clock would look paused.
        g_racer_clock_was_paused[i] = gm_timer_paused(g_racer_clocks[i]) != 0;
        gm_pause_timer(g_racer_clocks[i]);
    }
}

void resume_racer_clocks()
{
    if (!g_opponents) return;
    for (int i = 0; i < RACER_COUNT; ++i)
        if (!g_racer_clock_was_paused[i]) gm_resume_timer(g_racer_clocks[i]);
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
        // Comes first because the estimate is worked out from the stored clock reading. It also
        // marks the racer finished, so a second call keeps the estimate.
        racer_finished(r.m_object);
        r.m_finish_time = estimate_finish_time(i);
        log_printf("Final time:%d\n", r.m_finish_time);
    }
    rank_racers();
}

void init_racers()
{
    if (!g_opponents)
    {
        log_printf("Opponents are disabled!\n");
        return;
    }
    init_racer_grid();
    init_racer_clocks();
    const int side = track_driving_side();
    for (int i = 0; i < RACER_COUNT; ++i)
        add_racer_car(i, side);
}

void init_traffic()
{
    if (!g_traffic_on)
    {
        log_printf("Traffic is disabled!, not initialising traffic\n");
        // The stage's traffic paths take their cars from the types even when
        // the road traffic is off; the limits stay as they were.
        const int left = g_max_traffic_left, right = g_max_traffic_right;
        ai_nwtrf_load_traffic_types();
        g_max_traffic_left = left, g_max_traffic_right = right;
        return;
    }
    ai_nwtrf_load_traffic_types();
    const int left = g_max_traffic_left, right = g_max_traffic_right;
    if (left % 2) fatal_error("Number of vehicles on left side of the road isn't an even number");
    if (right % 2) fatal_error("Number of vehicles on right side of the road isn't an even number");
    // Each side is split into two halves. An odd number would lose a car in the division, and the
    // loop, which runs until left + right cars are placed, would never end; hence the checks
    // above.
    int remaining[4] = {left / 2, left / 2, right / 2, right / 2};
    for (int placed = 0; placed < left + right;)
    {
        const int q = plat::rand() % 4;
        if (remaining[q] == 0) continue;
        // The count still to place serves as the car's number, so each quarter fills from its far
        // end toward the start.
        place_traffic_car(q, remaining[q]);
        --remaining[q];
        ++placed;
    }
}

void place_traffic_car(int quarter, int number)
{
    const int side = quarter < 2 ? 0 : 1;
    // The two sides get opposite directions: quarters 0 and 1 have 1 when g_direction is nonzero,
    // quarters 2 and 3 when it is zero.
    const int direction = (quarter < 2) == (g_direction != 0) ? 1 : 0;
    const int behaviour = k_traffic_behaviours[plat::rand() % 12];
    // Numbers start at 1, so the nearest car is 8 chunks beyond the visible range. With 20 visible
    // chunks, number 2 stands 31 chunks behind the start.
    const int chunk = rceng_wrap_chunk(g_start_chunk - 3 * number - g_visible_chunks - 5);
    const int type = ai_nwtrf_pick_traffic_type();
    const int car = add_game_car(g_traffic_types[type].m_name, chunk, 0, side, direction,
                                 ai_traffic_handler, mesh_damage_collision_func, CAR_KIND_TRAFFIC);
    const c_chunk& c = g_chunks[g_road.m_chunks[chunk]];
    const int lanes = side == 0 ? c.m_left_count : c.m_right_count;
    const int waypoint = lanes > 1 ? rceng_get_waypoint_index(chunk, 0, side) : 0;
    ai_add_to_object(car, behaviour, waypoint, 0);
    ai_nwtrf_add_traffic(car, type, 0, side, 0);
    c_obj_main& m = main_objects[car];
    m.m_active = 0;
    m.m_flags |= OBJ_FLAG_OBSTACLE | OBJ_FLAG_RECOLOUR;
    car_add_lights(vehicle_data_get(g_vehicle_data, g_traffic_types[type].m_name).CarType, car);
}
