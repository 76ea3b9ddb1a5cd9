/*
 * Gives computer-driven cars their state and sets its speed limit and lane count from the road.
 * init_ai_states has to run first, as it allocates both tables and fills the behaviours that
 * ai_add_to_object copies speeds from. A car of behaviour 2 to 5 then gets its limits by a walk
 * over the chunks from where it stands: ai_backtrack_triggers finds the nearest speed and lane
 * ids, and ai_apply_road_trigger turns them into values in the state. The remaining functions pick
 * the next waypoint, compare two chunks on the closed track and switch the current ini file.
 */
#include "game/ai_main.h"

#include "engine/obj_main.h"
#include "engine/rd_chunk.h"
#include "engine/rd_drmap.h"
#include "engine/rd_main.h"
#include "game/ai_geom.h"
#include "game/gm_settings.h"
#include "game/plr_car.h"
#include "game/tob_main.h"
#include "game/tr_main.h"
#include "libraries/dxdraw/inifile.h"
#include "libraries/dxdraw/msg.h"
#include "platform/core/process.h"

T_ARRAY<t_ai_state> AI_States("AI_States", "t_ai_state");
T_ARRAY<t_ai_behavior> AI_Behaviors("AI Behaviors", "t_ai_behavior");

namespace
{
bool g_finish_looked_up = false;
int g_lane_misses = 0; // counted in the log line of each miss

// Top speed in m/s by behaviour; 8..13 are scaled by the difficulty.
constexpr float k_top_speed[AI_BEHAVIOURS] = {50, 25, 25, 25, 25, 40,  40, 37,
                                              52, 55, 68, 80, 90, 100, 70, 24};
constexpr float k_hard_factor[6] = {0.96f, 0.98f, 0.94f, 0.92f, 0.90f, 0.88f};
constexpr float k_easy_factor[6] = {0.91f, 0.96f, 0.87f, 0.83f, 0.78f, 0.74f};

bool is_traffic(int behaviour)
{
    return behaviour >= 2 && behaviour <= 5;
}

// Behaviour 8 uses entry 0 of the factor tables. Its 52 m/s becomes 49.92 with a non-zero
// g_difficulty and 47.32 with zero; behaviour 13 gets 88 or 74 from 100.
float difficulty_factor(int behaviour)
{
    if (behaviour < 8 || behaviour > 13) return 1.0f;
    return g_difficulty != 0 ? k_hard_factor[behaviour - 8] : k_easy_factor[behaviour - 8];
}

// The slots are marked used by hand so that a behaviour's number is its index in the table. The
// difficulty is worked into the speeds, so a later change of g_difficulty has no effect on them
// until this runs again.
void fill_behaviours()
{
    for (int b = 0; b < AI_BEHAVIOURS; ++b)
    {
        AI_Behaviors.m_used[b] = 1;
        t_ai_behavior& r = AI_Behaviors[b];
        r = t_ai_behavior{};
        r.m_top_speed = k_top_speed[b] * difficulty_factor(b);
        r.m_preferred_speed = r.m_top_speed;
    }
}

int checked_side(int object)
{
    const int side = main_objects[object].m_side;
    if (side != 0 && side != 1)
        fatal_error("%s(%d): obj_side(%d) = %d is illegal!.\n", SRC_FILE, __LINE__, object, side);
    return side;
}

int chunk_count()
{
    return g_chunks.m_size;
}
const c_chunk& chunk_record(int chunk)
{
    return g_chunks[g_road.m_chunks[chunk]];
}

bool is_speed_sign(int id)
{
    return id == AI_TRIGGER_SPEED_60 || id == AI_TRIGGER_SPEED_80 || id == AI_TRIGGER_SPEED_120 ||
           id == AI_TRIGGER_NO_LIMIT;
}

bool is_lane_trigger(int side, int id)
{
    const int first = side == 1 ? AI_TRIGGER_LANES_RIGHT : AI_TRIGGER_LANES_LEFT;
    return id >= first && id < first + 4;
}

// The traffic's view of the road section it stands in.
void apply_backtracked_triggers(int object, int state, int side)
{
    int speed = 0, lane = 0;
    ai_backtrack_triggers(object, speed, lane);
    ai_apply_road_trigger(state, side, speed);
    ai_apply_road_trigger(state, side, lane);
}

float random_traffic_factor()
{
    return 0.9f + 0.2f * static_cast<float>(plat::rand()) / 32767.0f;
}
} // namespace

void init_ai_states(int count)
{
    AI_States.alloc(count);
    AI_Behaviors.alloc(AI_BEHAVIOURS);
    fill_behaviours();
}

t_ai_state& ai_state_of(int object)
{
    return AI_States[main_objects[object].m_ai_state];
}

void ai_add_to_object(int object, int behaviour, int waypoint, int lane)
{
    if (!g_finish_looked_up)
    {
        trigger_find_start_position();
        g_finish_looked_up = true;
    }
    const int index = AI_States.get_new();
    t_ai_state& s = AI_States[index];
    s = t_ai_state{};
    s.m_speed_factor = 1.0f;
    c_obj_main& o = main_objects[object];
    const int side = checked_side(object);
    log_printf("Adding ai to object %d, at waypoint %d. AI-INDEX = %d, behavior = %d\n", object,
               waypoint, index, behaviour);
    const float top = AI_Behaviors[behaviour].m_top_speed;
    s.m_target_waypoint = waypoint;
    s.m_previous_waypoint = waypoint;
    s.m_lane = lane;
    // Behaviour 0 starts with a limit of zero, and so does 14 further down. For traffic this value
    // is replaced at once by the speed sign found on the walk.
    s.m_max_speed_allowed = behaviour == 0 ? 0.0f : AI_NO_LIMIT;
    s.m_chosen_speed = top;
    s.m_behaviour = behaviour;
    log_printf("bh_top_speed(p_behavior) = %f.\n", top);
    log_printf("ai_chosen_speed(l_ai) = %f.\n", s.m_chosen_speed);
    o.m_ai_state = index;
    o.m_on_track = 1;
    if (is_traffic(behaviour))
    {
        apply_backtracked_triggers(object, index, side);
        s.m_speed_factor = random_traffic_factor();
    }
    if (behaviour == 14)
    {
        s.m_max_speed_allowed = 0.0f;
        s.m_work5 = 0;
    }
    else
        s.m_work5 = -1;
    s.m_sound_source = o.m_user2;
    // The player's chunk as its car stands now: g_player_chunk is only
    // written by the car's first frame, after the field is set up.
    const int player_chunk =
        g_player_object >= 0 ? main_objects[g_player_object].m_chunk : g_player_chunk;
    // Progress starts as the lead over the player in chunks, so a car at chunk 12 with the player
    // at 10 begins with 2 and one at 8 with -2.
    s.m_progress = ai_chunk_offset(o.m_chunk, player_chunk);
    s.m_last_chunk = o.m_chunk;
}

// Unlike ai_add_to_object it keeps the state, with its speed factor and progress, and falls back
// to the behaviour's top speed instead of AI_NO_LIMIT.
void ai_reset_triggers(int object, int lane)
{
    c_obj_main& o = main_objects[object];
    const int side = checked_side(object);
    t_ai_state& s = AI_States[o.m_ai_state];
    s.m_lane = lane;
    s.m_max_speed_allowed = s.m_behaviour == 0 ? 0.0f : AI_Behaviors[s.m_behaviour].m_top_speed;
    o.m_on_track = 1;
    if (is_traffic(s.m_behaviour))
    {
        log_printf("my fault\n");
        apply_backtracked_triggers(object, o.m_ai_state, side);
    }
}

void ai_apply_road_trigger(int state, int side, int id)
{
    t_ai_state& s = AI_States[state];
    switch (id)
    {
    case AI_TRIGGER_SPEED_60:
        s.m_max_speed_allowed = 60.0f / 3.6f;
        return;
    case AI_TRIGGER_SPEED_80:
        s.m_max_speed_allowed = 80.0f / 3.6f;
        return;
    case AI_TRIGGER_SPEED_120:
        s.m_max_speed_allowed = 120.0f / 3.6f;
        return;
    case AI_TRIGGER_NO_LIMIT:
        s.m_max_speed_allowed = AI_NO_LIMIT;
        return;
    case AI_TRIGGER_TRAFFIC_LIGHT:
        if (g_traffic_light_state == 0)
        {
            s.m_max_speed_allowed = 0.0f;
            s.m_stopped = 1;
        }
        return;
    default:
        break;
    }
    // Lane ids of the other side are ignored. On side 1, id 20 gives 20 - 18 + 1 = 3 lanes.
    if (!is_lane_trigger(side, id)) return;
    static const char* const k_lines[4] = {"\n1-baans\n", "\n2-baans\n", "\n3-baans\n",
                                           "\n4-baans\n"};
    const int lanes = id - (side == 1 ? AI_TRIGGER_LANES_RIGHT : AI_TRIGGER_LANES_LEFT) + 1;
    s.m_lane_count = lanes;
    log_printf("%s", k_lines[lanes - 1]);
}

namespace
{
// Looks at one trigger of a chunk on the backward walk.
void take_trigger(int id, int side, int& speed, int& lane)
{
    log_printf("Checking trigger %d.\n", id);
    if (is_speed_sign(id))
    {
        log_printf("Speed trigger found: %d.\n", id);
        log_printf("*p_speed_trigger = %d.\n", speed);
        log_printf("NO_TRIGGER = %d.\n", 0);
        // The first sign met is the nearest one, so later ones must not replace it. Zero stands
        // for nothing found yet, which no sign id uses.
        if (speed == 0)
        {
            log_printf("Speed trigger not yet set.\n");
            speed = id;
        }
    }
    if (is_lane_trigger(side, id))
    {
        log_printf("Lane trigger found: %d.\n", id);
        log_printf("*p_lane_trigger = %d.\n", lane);
        if (lane == 0)
        {
            log_printf("Lane trigger not set yet.\n");
            lane = id;
        }
    }
}
} // namespace

void ai_backtrack_triggers(int object, int& speed_trigger, int& lane_trigger)
{
    const c_obj_main& o = main_objects[object];
    const int side = o.m_side;
    log_printf("\nBACKTRACK_SPEED_TRIGGER\n");
    log_printf("Chunk = %d.\n", o.m_chunk);
    log_printf("Side = %d.\n", side);
    log_printf(side == 0 ? "Side is left." : "Side is right.");
    log_printf("Starting loop...\n");
    speed_trigger = 0;
    lane_trigger = 0;
    // The walk steps up the chunk numbers when side 1 meets a non-zero g_direction or side 0 a
    // zero one, and down otherwise. It includes the object's own chunk and stops at either end of
    // the road without wrapping.
    const int step = (g_direction != 0 && side == 1) || (g_direction == 0 && side == 0) ? 1 : -1;
    for (int k = o.m_chunk; k >= 0 && k < chunk_count(); k += step)
    {
        log_printf("Checking chunk %d.\n", k);
        for (int id : chunk_record(k).m_triggers)
        {
            take_trigger(id, side, speed_trigger, lane_trigger);
            if (speed_trigger != 0 && lane_trigger != 0)
            {
                log_printf("All triggers found, returning.\n");
                return;
            }
        }
    }
    log_printf("Illegal chunk, returning defaults...\n");
    if (speed_trigger == 0) speed_trigger = AI_TRIGGER_NO_LIMIT;
    if (lane_trigger == 0)
    {
        log_printf("(%04d) No lane trigger found.\n", ++g_lane_misses);
        // The default is two lanes: 19 for side 1, 41 for side 0.
        lane_trigger = side == 1 ? AI_TRIGGER_LANES_RIGHT + 1 : AI_TRIGGER_LANES_LEFT + 1;
    }
}

// Side B is tried before side A, the reverse of ai_lane_successor, and a dead end gives back w
// instead of being fatal. A caller that loops on this must notice an unchanged waypoint.
int ai_next_waypoint(int w)
{
    const c_waypoint& p = g_driver_map[w];
    if (p.m_next != -1) return p.m_next;
    if (p.m_side_b != -1) return p.m_side_b;
    if (p.m_side_a != -1) return p.m_side_a;
    return w;
}

// On 100 chunks h is 50. Chunk 5 is ahead of 95, since the gap of 90 exceeds 50 and the short way
// crosses the end; 95 is not ahead of 5. Equal chunks and a gap of exactly half give 0.
int ai_chunk_ahead(int a, int b)
{
    const int h = chunk_count() / 2;
    if (a > b && a - b < h) return 1;
    if (a < b && b - a > h) return 1;
    return 0;
}

// The returned name lives in a static buffer that the next call overwrites. INTEL.INI is current
// just for the lookup; later ini reads go to the track's own file.
const char* ai_select_intel_file(int check)
{
    static char name[32];
    set_ini_filename("INTEL.INI");
    char key[16];
    std::snprintf(key, sizeof key, "%d", g_etappe);
    read_ini_string_setting("AI BEHAVIOR", key, name, sizeof name);
    if (check && name[0] == 0)
        fatal_error("%s (%d) Cannot find filename entry for track %d in file %s", SRC_FILE,
                    __LINE__, g_etappe, "INTEL.INI");
    set_ini_filename(name);
    return name;
}
