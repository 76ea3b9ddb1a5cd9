/*
 * Supplies the road with traffic: it reads the traffic types from the ini file, deals them out,
 * keeps a table of the cars in use and moves cars that fall out of the visible range to its other
 * end. The types must be loaded before one is picked or a car is added, since both read
 * g_traffic_types. Adding a car takes a table slot whose object is -1, and removing it sets that
 * -1 again. Each recycling attempt starts from the player's chunk range, passes a random draw and
 * checks for free road before the car is put down.
 */
#include "game/ai_traffic.h"
#include "game/ai_main.h"
#include "engine/obj_main.h"
#include "engine/rceng_main.h"
#include "engine/rd_chunk.h"
#include "engine/rd_drmap.h"
#include "engine/rd_main.h"
#include "engine/rd_query.h"
#include "game/ai_fsm.h"
#include "game/ai_main.h"
#include "game/ai_map.h"
#include "game/ai_trfdrv.h"
#include "game/car_drive.h"
#include "game/car_list.h"
#include "game/gm_init.h"
#include "game/gm_settings.h"
#include "game/snd_main.h"
#include "libraries/dx3d/object3d.h"
#include "libraries/dxdraw/inifile.h"
#include "libraries/dxdraw/msg.h"
#include "platform/core/process.h"

#include <cstdio>
#include <cstring>

t_traffic_type g_traffic_types[TRAFFIC_TYPE_COUNT];
t_traffic_entry g_traffic_table[TRAFFIC_TABLE_SIZE];
int g_traffic_count = 0, g_traffic_random = 0;
int g_traffic_cars_added = 0;
int g_traffic_horn_source = -1;

namespace
{
constexpr int k_line_size = 256; // a type's line: 255 characters

struct t_keyword
{
    const char* word;
    int value;
};
// The values are summed into m_flags and later tested bit by bit, so a keyword should stand only
// once on a type's line.
constexpr t_keyword k_keywords[] = {
    {"TOO_SLOW", TRF_TOO_SLOW},
    {"TOO_FAST", TRF_TOO_FAST},
    {"SPEED_FREAK", TRF_SPEED_FREAK},
    {"GRANNY", TRF_GRANNY},
    {"SLOPPY", TRF_SLOPPY},
    {"BLIND", TRF_BLIND},
    {"LEFT", TRF_LEFT},
    {"RIGHT", TRF_RIGHT},
    {"DRUNK", TRF_DRUNK},
    {"RED_LIGHT", TRF_RED_LIGHT},
    {"VLUCHTSTROOK", TRF_VLUCHTSTROOK},
};

// Case counts; a word that is no keyword adds nothing.
int keyword_value(const char* word)
{
    for (const t_keyword& k : k_keywords)
        if (std::strcmp(word, k.word) == 0) return k.value;
    return 0;
}

void load_traffic_type(int i)
{
    char key[16], line[k_line_size];
    std::snprintf(key, sizeof key, "%d", i);
    read_ini_string_setting("TRAFFIC TYPES", key, line, sizeof line);
    // The last two arguments are the name and the share, and all before them are keywords. With
    // four arguments, 0 and 1 are keywords, 2 is the name and 3 the share.
    const int n = get_ini_arguments_online(line);
    if (n < 2)
        fatal_error("(%s):%d Not enough parameters used to describe traffic type", SRC_FILE,
                    __LINE__);
    t_traffic_type& t = g_traffic_types[i];
    t.m_flags = 1;
    char word[INI_MAX_ARGUMENT_LENGTH + 1];
    for (int a = 0; a < n - 2; ++a)
    {
        get_ini_argument_string(a, word, sizeof word);
        t.m_flags += keyword_value(word);
    }
    get_ini_argument_string(n - 2, word, sizeof word);
    const int length = static_cast<int>(std::strlen(word));
    // The length must stay below TRAFFIC_NAME_SIZE because the copy below also takes the
    // terminating zero.
    if (length < 1 || length >= TRAFFIC_NAME_SIZE)
        fatal_error("%s (%d) Incorrect length or argument not found!Argument: %d, length: %d",
                    SRC_FILE, __LINE__, n - 2, length);
    std::memcpy(t.m_name, word, static_cast<std::size_t>(length) + 1);
    // The share is narrowed to a signed char, so a value above 127 would not survive the cast.
    t.m_share = static_cast<signed char>(get_ini_argument_value(n - 1));
}

// A draw against shares that miss 100 could end the race at any car; such a
// file is refused while it loads.
void check_random_shares()
{
    // Without RANDOM the shares are numbers of cars instead of percentages, so they need not sum
    // to 100.
    if (!g_traffic_random || g_traffic_count == 0) return;
    int sum = 0;
    for (int i = 0; i < g_traffic_count; ++i)
        sum += g_traffic_types[i].m_share;
    if (sum != 100)
        fatal_error("(%s):%d Total traffic types do not sum 100 percent", SRC_FILE, __LINE__);
}
} // namespace

void ai_nwtrf_load_traffic_types()
{
    // The file has to be selected first: the reads below give only a section and a key.
    ai_select_intel_file(0);
    g_traffic_random = read_ini_value_setting("TRAFFIC TYPES", "RANDOM");
    g_traffic_count = read_ini_value_setting("TRAFFIC TYPES", "COUNT");
    g_max_traffic_right = read_ini_value_setting("TRAFFIC TYPES", "MAX_TRAFFIC_RIGHT");
    g_max_traffic_left = read_ini_value_setting("TRAFFIC TYPES", "MAX_TRAFFIC_LEFT");
    // Each side on its own first: the sum of two counts near the int limit overflows.
    if (g_max_traffic_left < 0 || g_max_traffic_right < 0 || g_max_traffic_left > AI_MAX_TRAFFIC ||
        g_max_traffic_right > AI_MAX_TRAFFIC ||
        g_max_traffic_left + g_max_traffic_right > AI_MAX_TRAFFIC)
        fatal_error("(%s):%d MAX_TRAFFIC_LEFT %d and MAX_TRAFFIC_RIGHT %d: 0 to %d traffic cars "
                    "in all",
                    SRC_FILE, __LINE__, g_max_traffic_left, g_max_traffic_right, AI_MAX_TRAFFIC);
    // The count bounds the loops over g_traffic_types, so it may not exceed the size of that
    // array.
    if (g_traffic_count < 0 || g_traffic_count > TRAFFIC_TYPE_COUNT)
        fatal_error("(%s):%d Illegal number of traffic types %d (0..%d)", SRC_FILE, __LINE__,
                    g_traffic_count, TRAFFIC_TYPE_COUNT);
    for (int i = 0; i < g_traffic_count; ++i)
        load_traffic_type(i);
    check_random_shares();
}

// Returns a type index in one of two ways: by chance, with the shares as percentages, or in file
// order, with the shares as numbers of cars. The second way counts its picks in
// g_traffic_cars_added, so its result depends on the calls before it.
int ai_nwtrf_pick_traffic_type()
{
    const int r = plat::rand() % 100;
    int sum = 0;
    if (g_traffic_random)
    {
        for (int i = 0; i < g_traffic_count; ++i)
        {
            sum += g_traffic_types[i].m_share;
            // The running sum is compared with the draw. With shares 30 and 70 and r = 45, the sum
            // 30 is too small and 100 is enough, so type 1 is returned. As r is at most 99, a
            // total of 100 always yields a type.
            if (sum >= r) return i;
        }
        fatal_error("(%s):%d Total traffic types do not sum 100 percent", SRC_FILE, __LINE__);
    }
    for (int i = 0; i < g_traffic_count; ++i)
    {
        if (i > 0) log_printf("Trying new entry\n");
        sum += g_traffic_types[i].m_share;
        // With shares 2 and 3, the picks made at counts 0 and 1 return type 0 and those at 2 to 4
        // return type 1. At count 5 no sum is larger, and the call ends in the fatal error.
        if (sum > g_traffic_cars_added)
        {
            ++g_traffic_cars_added;
            log_printf("Added %d cars\n", g_traffic_cars_added);
            return i;
        }
    }
    fatal_error("(%s):%d Total traffic types do not sum total of cars", SRC_FILE, __LINE__);
}

// Picks the row of speeds by the speed trigger of the road section, then the column by the
// driver's flags. The results are offsets from the violation limits, so they follow any change of
// those limits.
float ai_nwtrf_target_speed(int speed_trigger, int flags)
{
    const float l60 = g_violation_limits.m_max_speed60;
    const float l80 = g_violation_limits.m_max_speed80;
    const float l120 = g_violation_limits.m_max_speed120;
    // Columns: TOO_SLOW, TOO_FAST, SPEED_FREAK, none.
    float row[4];
    switch (speed_trigger)
    {
    case 4:
        row[0] = l60 - 5, row[1] = l60 + 5, row[2] = l120, row[3] = l60;
        break;
    case 5:
        row[0] = l80 - 10, row[1] = l80 + 10, row[2] = l120 + 20, row[3] = l80;
        break;
    case 6:
        row[0] = l120 - 15, row[1] = l120 + 15, row[2] = l120 + 35, row[3] = l120;
        break;
    // Any other trigger lands here, including the 0 that a caller starts with. A driver without a
    // speed flag then gets the 80 limit.
    default:
        row[0] = l60 - 5, row[1] = l80, row[2] = l120 + 20, row[3] = l80;
        break;
    }
    // The order decides when several flags are set: TOO_SLOW wins over TOO_FAST, and that over
    // SPEED_FREAK.
    if (flags & TRF_TOO_SLOW) return row[0];
    if (flags & TRF_TOO_FAST) return row[1];
    if (flags & TRF_SPEED_FREAK) return row[2];
    return row[3];
}

int ai_nwtrf_traffic_index(int object)
{
    // Free slots hold -1, so a search for -1 would return an empty slot as if it were a car.
    if (object < 0) return -1;
    for (int i = 0; i < TRAFFIC_TABLE_SIZE; ++i)
        if (g_traffic_table[i].m_object == object) return i;
    return -1;
}

bool ai_nwtrf_remove_traffic(int object)
{
    const int i = ai_nwtrf_traffic_index(object);
    if (i < 0) return false;
    // Only the table slot is given up here; the object itself and its waypoint entry are left as
    // they are.
    g_traffic_table[i].m_object = -1;
    g_traffic_table[i].m_state = -1;
    return true;
}

void ai_nwtrf_reset_table()
{
    for (t_traffic_entry& e : g_traffic_table)
        e = t_traffic_entry{};
}

namespace
{
constexpr int k_recycle_odds = 10; // rand() % 100 at most this: 11 frames in 100
constexpr float k_car_room = 50;   // units from a recycling target that another car keeps clear

const c_chunk& chunk_of(int chunk)
{
    return g_chunks[g_road.m_chunks[chunk]];
}

int side_lane_count(const c_chunk& c, int side)
{
    return side == 0 ? c.m_left_count : c.m_right_count;
}

const std::int32_t* side_lanes(const c_chunk& c, int side)
{
    return side == 0 ? c.m_left_waypoints : c.m_right_waypoints;
}

// Chunk direction (1) or against it (0) of the lanes on a side.
int side_heading(int side)
{
    const int left_along = !track_driving_side();
    return side == 0 ? left_along : !left_along;
}

// Near the target nothing may stand; two and three chunks off only cars
// without a state-machine row block (racers and police pass through).
bool chunk_clear(int chunk, int side, bool near)
{
    const c_chunk& c = chunk_of(chunk);
    for (int lane = 0; lane < side_lane_count(c, side); ++lane)
    {
        const c_waypoint& w = g_driver_map[side_lanes(c, side)[lane]];
        for (int i = 0; i < w.m_obstacle_count; ++i)
        {
            const int o = w.get_obstacle(i);
            if (o >= 0 && (near || ai_fsm_find_row(o) == -1)) return false;
        }
    }
    return true;
}

// Puts a car down at a waypoint as if it had been there before: current and previous chunk are
// equal, and so are target and previous waypoint, so nothing of its old place is left in them.
void place_at(int object, int chunk, int lane, int side, int w)
{
    c_obj_main& m = main_objects[object];
    // The car leaves the obstacle lists while m_obstacle_waypoint still holds the old waypoint,
    // and is entered again only after the new one is stored. Swapping these steps could leave it
    // listed at a place where it no longer stands.
    rceng_remove_object_in_waypoint_obstacle_list(object);
    _d3d_objects[m.m_object3d].m_position = g_driver_map[w].m_position;
    rceng_set_object_to_chunk_angle(object, chunk, side_heading(side));
    m.m_previous_chunk = chunk;
    m.m_chunk = chunk;
    ai_reset_triggers(object, lane);
    m.m_obstacle_waypoint = w;
    t_ai_state& s = ai_state_of(object);
    s.m_target_waypoint = w;
    s.m_previous_waypoint = w;
    rceng_add_object_in_waypoint_obstacle_list(object);
    // Makes a car visible to the activity checks again if an earlier failed attempt had switched
    // it off.
    m.m_active = 1;
}

// Sorts out only the player, racers and police by kind. Other cars without a traffic entry still
// pass and are turned away in ai_nwtrf_recycle_car.
bool recyclable(const t_car_list_entry& e, int player_object)
{
    return e.used && e.object != player_object && e.kind != CAR_KIND_RACER &&
           e.kind != CAR_KIND_POLICE;
}
} // namespace

bool ai_nwtrf_add_traffic(int object, int type, int state, int side, int path)
{
    int i = 0;
    for (; i < TRAFFIC_TABLE_SIZE && g_traffic_table[i].m_object != -1; ++i)
    {
    }
    // A full table is no error: the caller gets false, and neither the car nor the table has been
    // changed.
    if (i == TRAFFIC_TABLE_SIZE) return false;
    if (type < 0 || type >= TRAFFIC_TYPE_COUNT)
        fatal_error("(%s):%d Illegal traffic type %d", SRC_FILE, __LINE__, type);
    c_obj_main& m = main_objects[object];
    t_traffic_entry& e = g_traffic_table[i];
    e = t_traffic_entry{};
    e.m_object = object;
    e.m_state = state;
    e.m_side = side;
    e.m_path = path;
    e.m_chunk = m.m_chunk;
    e.m_flags = g_traffic_types[type].m_flags;
    m.m_on_track = 1;
    int speed_trigger = 0, lane_trigger = 0;
    // The triggers behind the car give the speed for the section it starts in, and the car gets
    // that speed at once instead of pulling away from rest.
    ai_backtrack_triggers(object, speed_trigger, lane_trigger);
    e.m_target_speed = ai_nwtrf_target_speed(speed_trigger, e.m_flags);
    m.m_velocity[2] = e.m_target_speed;
    // The horn source is shared by all traffic and looked up only while it is still -1.
    if (g_traffic_horn_source == -1)
        g_traffic_horn_source = g_snd_engine.m_Sources.AddByName("TOETER");
    return true;
}

void ai_traffic_handler(int object)
{
    car_drive_pitch_wobble(object);
    car_drive_roll_wobble(object);
    ai_nwtrf_step(object);
    snd_play_object_sound(object, 1);
    const c_obj_main& m = main_objects[object];
    // The matrices of the sub-objects come last, so they are built after the wobble and the
    // driving step of this frame.
    for (int i = 0; i < m.m_sub_object_count; ++i)
        obj3d_calc_matrix(m.m_sub_objects[i]);
}

int ai_nwtrf_road_clear(int target_chunk, int side)
{
    // For target 10, chunks 9 to 11 must be empty, while 7, 8, 12 and 13 may hold cars that have a
    // state-machine row. Wrapping lets the test run across the ends of the chunk list.
    for (int d = -3; d <= 3; ++d)
    {
        const int c = rceng_wrap_chunk(target_chunk + d);
        if (!chunk_clear(c, side, d >= -1 && d <= 1)) return 0;
    }
    return 1;
}

// Whether no other car stands on the spot: the waypoints' lists miss a car
// that stands off the lane it is listed on (a parked police car), and a car
// put down inside another is locked in it for good.
static bool room_at(int object, const D3DVECTOR& p)
{
    for (const t_car_list_entry& e : g_car_list)
    {
        if (!e.used || e.object < 0 || e.object == object || !main_objects[e.object].m_active)
            continue;
        const D3DVECTOR& q = _d3d_objects[main_objects[e.object].m_object3d].m_position;
        // Squared distances avoid a root. A car 30 and 40 units away gives 2500, which is not
        // below 50 * 50, so exactly 50 units is enough room.
        if ((q.x - p.x) * (q.x - p.x) + (q.z - p.z) * (q.z - p.z) < k_car_room * k_car_room)
            return false;
    }
    return true;
}

// Tries to move one car to a random lane of the target chunk, on the side it already drives on.
// The early returns leave the car untouched; only a closed or occupied target switches it off.
void ai_nwtrf_recycle_car(int object, int target_chunk)
{
    if (plat::rand() % 100 > k_recycle_odds) return;
    const int index = ai_nwtrf_traffic_index(object);
    if (index < 0 || (g_traffic_table[index].m_flags & TRF_POLICE_CAR)) return;
    c_obj_main& m = main_objects[object];
    if (m.m_ai_state == -1 || (m.m_side != 0 && m.m_side != 1)) return;
    const int chunk = rceng_wrap_chunk(target_chunk);
    const int lanes = side_lane_count(chunk_of(chunk), m.m_side);
    // A side with fewer than two lanes receives no recycled cars.
    if (lanes < 2) return;
    const int lane = plat::rand() % lanes;
    const int w = rceng_get_waypoint_index(chunk, lane, m.m_side);
    if ((g_driver_map[w].m_type & WMAP_TYPE_CLOSED) || !ai_nwtrf_road_clear(chunk, m.m_side) ||
        !room_at(object, g_driver_map[w].m_position))
    {
        // The car keeps its table slot and its chunk. The range check looks at `used` and not at
        // m_active, so it can try again on a later call.
        m.m_active = 0;
        return;
    }
    place_at(object, chunk, lane, m.m_side, w);
    // State, timer and contact pause start afresh, so what the car was doing at its old place does
    // not go on at the new one.
    g_traffic_table[index].m_state = TRF_STATE_DRIVE;
    g_traffic_table[index].m_timer = 0;
    g_traffic_table[index].m_contact_paused = 0;
}

// Cars that drop out at one end of the range come back at the other, which keeps the same cars in
// use around the player. Without a player object there is no range and nothing happens.
void ai_check_cars_outside_handling_range(int player_object)
{
    if (player_object < 0) return;
    const int n = g_road.m_chunks.m_size;
    int lo = 0, hi = 0, lo2 = 0, hi2 = 0;
    const int wrapped = calc_chunk_range(main_objects[player_object].m_chunk, g_visible_chunks - 1,
                                         lo, hi, lo2, hi2);
    for (const t_car_list_entry& e : g_car_list)
    {
        if (!recyclable(e, player_object)) continue;
        const int c = main_objects[e.object].m_chunk;
        if (!wrapped)
        {
            // With a range of 40 to 60, a car in chunk 30 is sent to 60 and one in chunk 70 to 40.
            if (c < lo)
                ai_nwtrf_recycle_car(e.object, hi);
            else if (c > hi)
                ai_nwtrf_recycle_car(e.object, lo);
            continue;
        }
        // In a wrapped range the cars outside lie between hi2 and lo, and the half of the list
        // tells which end they are nearer to. With 100 chunks, lo 90 and hi2 10, chunk 20 is sent
        // to 90 and chunk 80 to 10.
        const int h = n / 2;
        if (c < h && c > hi2)
            ai_nwtrf_recycle_car(e.object, lo);
        else if (c >= h && c < lo)
            ai_nwtrf_recycle_car(e.object, hi2);
    }
}
