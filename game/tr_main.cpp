/*
 * Runs what happens when a car enters a road chunk with a trigger: speed limits and cameras,
 * repairs, the start and finish lines, time checks, police radio locations and fog.
 * init_all_triggers fills the handler table, hands it to the engine and resets the race state, so
 * it must run before each race. The start line starts the clocks, the arming trigger makes the
 * finish count, and each counted finish goes through lap_completed, which keeps times, records and
 * splits and restarts the lap clock. Direction comes from the current and previous chunk of the
 * object.
 */
#include "game/tr_main.h"

#include "engine/obj_main.h"
#include "engine/rceng_main.h"
#include "engine/rd_chunk.h"
#include "engine/rd_drmap.h"
#include "engine/rd_main.h"
#include "game/ai_race.h"
#include "game/ai_radio.h"
#include "game/cm_main.h"
#include "game/ev_main.h"
#include "game/gfx_dash.h"
#include "game/gm_settings.h"
#include "game/gm_timer.h"
#include "game/plr_car.h"
#include "game/plr_state.h"
#include "game/snd_main.h"
#include "game/winmain.h"
#include "libraries/dx3d/d3dev.h"
#include "libraries/dx3d/material.h"
#include "libraries/dx3d/viewport.h"
#include "libraries/dxdraw/msg.h"

#include <cstdint>
#include <cstring>
#include <utility>

t_trigger_handler g_trigger_table[TR_TRIGGER_COUNT] = {};
int g_speed_limit = -1;
int g_start_line_armed = 1;
int g_finish_armed = 0;
int g_laps_done = 0;
int g_lap_times[MAX_LAP_TIMES] = {};
int g_last_lap_time = 0;
int g_lap_split_times[TR_MAX_LAP_SPLITS] = {};
int g_lap_split_count = 0;
int g_split_difference = 0;
int g_checkpoint_passed = 0;
int g_time_check_chunks[TR_MAX_TIME_CHECK_PLACES] = {};
int g_time_check_chunk_count = 0;

namespace
{
constexpr int LAP_CLOCK = 0;
constexpr int CHECKPOINT_CLOCK = 11;
constexpr int WAYPOINT_REPAIR = 2;

int chunk_count()
{
    return g_chunks.m_size;
}

// The chunk at a position of the road's chunk order.
const c_chunk& chunk_at(int position)
{
    // Two steps: the road order gives the record number, which then picks the chunk. A position is
    // therefore not an index into g_chunks.
    return g_chunks[g_road.m_chunks[position]];
}

bool chunk_has_trigger(int position, int id)
{
    const c_chunk& c = chunk_at(position);
    return c.m_triggers[0] == id || c.m_triggers[1] == id;
}

bool is_player(int object)
{
    return object == g_player_object;
}

// --- speed limits and the speed camera ----------------------------------

void speed_camera(int object)
{
    // Strictly above the limit: with a limit of 50, a speed of 50 passes and 51 flashes. Driving
    // backwards through the camera never does.
    if (g_player_speed > g_speed_limit && tr_moves_forward(object))
    {
        snd_play_static_sample("FLITS", 0);
        start_game_action(GA_SPEED_CAMERA_FLASH, flash_start, flash_poll, flash_end);
    }
}

void limit_50(int)
{
    g_speed_limit = 50;
}
void limit_70(int)
{
    g_speed_limit = 70;
}
void limit_100(int)
{
    g_speed_limit = 100;
}
void limit_120(int)
{
    g_speed_limit = 120;
}

void repair_place(int object)
{
    const int waypoint = main_objects[object].m_obstacle_waypoint;
    // The range test must come first, as it keeps the map from being indexed with -1 or a number
    // past its end. A car whose waypoint is not a repair point gets nothing.
    if (waypoint < 0 || waypoint >= g_driver_map.m_size ||
        g_driver_map[waypoint].m_type != WAYPOINT_REPAIR)
        return;
    refill_turbo();
    set_damage(0);
    snd_play_static_sample("REPAIR", 0);
    g_hud_message = 48;
}

void camera_hold(int)
{
    // The same trigger starts and ends the hold: while one is held, a pass only asks for its
    // release.
    if (!g_camera_hold_held)
        start_game_action(GA_CAMERA_HOLD, hold_action_start, hold_action_poll, hold_action_end);
    else
        g_camera_hold_release = 1;
}

// --- start, finish and laps ---------------------------------------------

void start_line(int)
{
    // Acts once per race; only init_all_triggers arms the line again, so later laps do not restart
    // the race clock.
    if (!g_start_line_armed) return;
    gm_start_timer(LAP_CLOCK);
    gm_start_timer(CHECKPOINT_CLOCK);
    start_race_clock();
    start_racer_clocks();
    g_start_line_armed = 0;
    // A car that starts past the arming of the finish (a late start chunk)
    // reaches the line armed, and the finish beside the start line would
    // count an untimed lap of 0 ms, as a lap and as the lap record. The
    // timed lap arms it again.
    g_finish_armed = 0;
}

void finish_line(int object)
{
    if (g_game_state != 0 && g_game_state != 7 && g_game_state != 8) return;
    if (!g_finish_armed) return;
    // Entering the finish backwards disarms it, so backing over the line and driving forward again
    // gives no lap until the arming trigger has been passed.
    if (!tr_moves_forward(object))
    {
        log_printf("car is trying to finish illegal\n");
        g_finish_armed = 0;
        return;
    }
    // Must come before the comparison, since it raises g_laps_done: in a race of 3 laps the third
    // crossing makes it 3 and goes on to the finish.
    lap_completed();
    if (g_laps_done < g_nr_laps) return;
    log_printf("car is finished\n");
    player_finished();
    set_game_state(3);
    g_checkpoint_duration = gm_get_timer(CHECKPOINT_CLOCK);
    main_objects[object].m_draw = 1;
    g_player_finished = 1;
    if (g_player_race_position > 6) g_player_race_position = 6;
}

void arm_finish(int)
{
    g_finish_armed = 1;
}

// The best splits keep what game.ini can hold; a record lap without splits
// (time checks act in the first lap only) keeps the splits held.
void copy_record_splits()
{
    // The count sizes the copy below, so a bad one has to stop here before it can reach the
    // memcpy.
    if (g_lap_split_count < 0 || g_lap_split_count > TR_MAX_LAP_SPLITS)
        fatal_error("%s (%d) Incorrect nr of time checks! Time checks: %d", SRC_FILE, __LINE__,
                    g_lap_split_count);
    if (g_lap_split_count == 0) return;
    const int n = g_lap_split_count < MAX_TIME_CHECKS ? g_lap_split_count : MAX_TIME_CHECKS;
    std::memcpy(g_best_split_times, g_lap_split_times, sizeof(int) * static_cast<size_t>(n));
    g_best_split_count = n;
}

// --- time checks --------------------------------------------------------

bool time_check_place_known(int chunk)
{
    // A place spans one chunk either way: with 40 in the list, 39 to 41 are known and 42 is new.
    // tr_check_time_check_places counts by the same test, and the two must stay alike.
    for (int i = 0; i < g_time_check_chunk_count; ++i)
        if (g_time_check_chunks[i] - 1 <= chunk && chunk <= g_time_check_chunks[i] + 1) return true;
    return false;
}

void checkpoint_bonus()
{
    // The bonus is added to the time still left: 4000 left and a duration of 30000 give 34000.
    gm_set_timer(CHECKPOINT_CLOCK, gm_get_timer(CHECKPOINT_CLOCK) + g_checkpoint_duration);
    snd_play_static_sample("CHECKPOINT", 0);
}

void split_time()
{
    if (g_lap_split_count < 0 || g_lap_split_count >= TR_MAX_LAP_SPLITS)
        fatal_error("%s (%d) Index current time check incorrect!\nIndex: %d", SRC_FILE, __LINE__,
                    g_lap_split_count);
    const int s = gm_get_timer(LAP_CLOCK);
    // A split with no best split at its place (none held yet) shows no difference.
    if (g_lap_record == NO_RECORD || g_lap_split_count >= g_best_split_count)
        g_split_difference = 0;
    else
        g_split_difference = s - g_best_split_times[g_lap_split_count];
    // The count is raised last, as the comparison above needs the index of this same split.
    g_lap_split_times[g_lap_split_count++] = s;
}

void time_check(int object)
{
    if (!g_bonus_countdown) return;
    const int chunk = main_objects[object].m_chunk;
    // Places are remembered for the whole race, so a check passed again in a later lap does
    // nothing.
    if (time_check_place_known(chunk)) return;
    // The stage load refuses stages with more places than the list holds.
    if (g_time_check_chunk_count >= TR_MAX_TIME_CHECK_PLACES) return;
    g_time_check_chunks[g_time_check_chunk_count++] = chunk;
    // Only stages that are not circuits get extra time; on a circuit the same trigger takes a
    // split of the lap.
    if (g_track_info[g_etappe].m_circuit == 0)
        checkpoint_bonus();
    else
        split_time();
    g_hud_message = 44;
    g_checkpoint_passed = 1;
}

// --- the police radio and the fog -----------------------------------------

// One handler per location id: a handler is given only the object.
template <int ID> void location(int)
{
    g_cop_radio.set_location(ID);
}

template <int... IDS> void register_locations(std::integer_sequence<int, IDS...>)
{
    ((g_trigger_table[TRIGGER_LOCATION_FIRST + IDS] = location<TRIGGER_LOCATION_FIRST + IDS>), ...);
}

std::uint32_t float_bits(float f)
{
    // The light state takes a 32-bit integer that holds the float's bit pattern. A plain
    // conversion would turn 3.5 into 3, while the copy gives 0x40600000.
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

void check_fog_state(HRESULT hr)
{
    if (failed(hr))
        fatal_error(" %s(%d) : *FOG* error setting render state <%s>\n", SRC_FILE, __LINE__,
                    d3d_error_text(hr));
}

// The fog colour as render state and as the fog material's colour, then the
// fog start; the library's own setters skip both while fog is off.
void apply_fog_colour(std::uint32_t rgb)
{
    d3d_device.m_fog_color = rgb;
    check_fog_state(d3d_device.set_render_state(plat::RS_FOGCOLOR, rgb));
    // Each byte is scaled to 0 to 1: 0xB4B4C8 holds 180, 180 and 200, giving about 0.706, 0.706
    // and 0.784.
    const float r = static_cast<float>((rgb >> 16) & 0xFF) / 255.0f;
    const float g = static_cast<float>((rgb >> 8) & 0xFF) / 255.0f;
    const float b = static_cast<float>(rgb & 0xFF) / 255.0f;
    material_ptr[fog_material]->set_ambient(r, g, b);
    material_ptr[fog_material]->set_diffuse(r, g, b);
    d3d_device.m_fog_start = 3.5f;
    check_fog_state(d3d_device.device()->set_light_state(plat::LS_FOGSTART, float_bits(3.5f)));
}
} // namespace

// A step of less than half the road to a higher chunk is forward, and so is a drop of more than
// half, which is the wrap at the end of the road. With 100 chunks, 99 to 0 is a drop of 99 and
// gives 1, while 0 to 99 gives 0. An unchanged chunk also gives 0.
int tr_moves_forward(int object)
{
    const c_obj_main& o = main_objects[object];
    const int n = chunk_count(), half = n / 2;
    const int c = o.m_chunk, p = o.m_previous_chunk;
    return (c > p && c - p < half) || (c < p && p - c > half) ? 1 : 0;
}

void init_all_triggers()
{
    std::memset(g_trigger_table, 0, sizeof g_trigger_table);
    g_trigger_table[TRIGGER_SPEED_CAMERA] = speed_camera;
    g_trigger_table[TRIGGER_REPAIR] = repair_place;
    g_trigger_table[TRIGGER_LIMIT_50] = limit_50;
    g_trigger_table[TRIGGER_LIMIT_70] = limit_70;
    g_trigger_table[TRIGGER_LIMIT_100] = limit_100;
    g_trigger_table[TRIGGER_CAMERA_HOLD] = camera_hold;
    g_trigger_table[TRIGGER_LIMIT_120] = limit_120;
    g_trigger_table[TRIGGER_START_LINE] = start_line;
    g_trigger_table[TRIGGER_FINISH_LINE] = finish_line;
    g_trigger_table[TRIGGER_ARM_FINISH] = arm_finish;
    g_trigger_table[TRIGGER_FOG_OFF] = set_fog_off;
    g_trigger_table[TRIGGER_TIME_CHECK] = time_check;
    // The sequence starts at 0 and the registration adds the first id, so the + 1 is what includes
    // the last location.
    register_locations(
        std::make_integer_sequence<int, TRIGGER_LOCATION_LAST - TRIGGER_LOCATION_FIRST + 1>());
    // Ids without a handler are registered too, as null, so nothing from an earlier registration
    // stays in place.
    for (int id = 0; id < TR_TRIGGER_COUNT; ++id)
        rceng_set_trigger_handler(id, g_trigger_table[id]);
    g_start_line_armed = 1;
    g_finish_armed = 0;
    g_laps_done = 0;
    g_lap_split_count = 0;
    g_time_check_chunk_count = 0;
    // Sets the starting limit to 70. It goes through the table, so it has to come after the table
    // is filled; the handler ignores its object.
    g_trigger_table[TRIGGER_LIMIT_70](g_player_object);
}

int find_start_chunk()
{
    const int n = chunk_count();
    // The result is the chunk before the line, so that the car drives across it and starts the
    // clocks. A line at position 0 asks for the wrap of -1. Without a start line the result is 0,
    // whereas a missing finish below is fatal.
    for (int position = 0; position < n; ++position)
        if (chunk_has_trigger(position, TRIGGER_START_LINE)) return rceng_wrap_chunk(position - 1);
    return 0;
}

int trigger_find_start_position()
{
    const int n = chunk_count();
    for (int position = 0; position < n; ++position)
        if (chunk_has_trigger(position, TRIGGER_FINISH_LINE)) return rceng_wrap_chunk(position);
    fatal_error("(trigger_find_start_position) unable to find finish trigger in map");
}

void tr_check_time_check_places()
{
    // Counted as the race list will take them: a time check within one chunk
    // of a counted one is the same place.
    int places[TR_MAX_TIME_CHECK_PLACES + 1];
    int count = 0;
    const int n = chunk_count();
    for (int position = 0; position < n; ++position)
    {
        if (!chunk_has_trigger(position, TRIGGER_TIME_CHECK)) continue;
        bool known = false;
        for (int i = 0; i < count && !known; ++i)
            known = places[i] - 1 <= position && position <= places[i] + 1;
        if (known) continue;
        // Tested before storing, so exactly the maximum is accepted. The check matters because
        // time_check silently ignores places beyond its list.
        if (count == TR_MAX_TIME_CHECK_PLACES)
            fatal_error("%s (%d) Too many time checks in the etappe! At most %d places, chunk %d "
                        "is one more",
                        SRC_FILE, __LINE__, TR_MAX_TIME_CHECK_PLACES, position);
        places[count++] = position;
    }
}

void lap_completed()
{
    const int t = gm_get_timer(LAP_CLOCK);
    g_last_lap_time = t;
    // Stored before the count goes up, so the first lap lands at index 0. Laps beyond the table
    // are still counted but not kept.
    if (g_laps_done >= 0 && g_laps_done < MAX_LAP_TIMES) g_lap_times[g_laps_done] = t;
    ++g_laps_done;
    clamp_int(&g_laps_done, 0, g_nr_laps);
    // An equal time does not replace the record. The record message also takes precedence over the
    // last-lap one, which in a race of 3 laps comes when 2 are done.
    if (t < g_lap_record)
    {
        g_lap_record = t;
        g_hud_message = 31;
        copy_record_splits();
    }
    else if (g_laps_done == g_nr_laps - 1)
        g_hud_message = 45;
    // Cleared only after copy_record_splits has used it; the other way round the best splits would
    // never be updated.
    g_lap_split_count = 0;
    gm_start_timer(LAP_CLOCK);
}

void player_finished()
{
    // The clock is stopped before g_player_track_time is compared with the record.
    stop_race_clock();
    if (g_player_track_time < g_race_record) g_race_record = g_player_track_time;
}

void set_fog_on()
{
    if (!g_hardware_3d) return;
    d3d_device.set_fog(1);
    apply_fog_colour(0xB4B4C8);
    d3d_device.set_fog_end(TR_FOG_END);
}

void set_fog_off(int object)
{
    // Other cars that enter the chunk must not change what the player sees. The signature is that
    // of a trigger handler, so the table holds this function directly.
    if (!is_player(object)) return;
    d3d_device.set_fog(0);
    apply_fog_colour(0xC8C8FF);
    d3d_device.set_fog_end(TR_FOG_END);
}
