#include "game/ai_racer.h"
#include "engine/obj_main.h"
#include "engine/rceng_main.h"
#include "engine/rd_drmap.h"
#include "engine/rd_main.h"
#include "engine/tmg_main.h"
#include "game/ai_ctrl.h"
#include "game/ai_fsm.h"
#include "game/ai_lane.h"
#include "game/car_light.h"
#include "game/ai_main.h"
#include "game/ai_map.h"
#include "game/car_drive.h"
#include "game/car_light.h"
#include "game/gm_settings.h"
#include "game/plr_car.h"
#include "libraries/dx3d/object3d.h"
#include "libraries/dxdraw/inifile.h"
#include "libraries/dxdraw/keyboard.h"
#include "libraries/dxdraw/msg.h"
#include "platform/core/keys.h"
#include "platform/core/process.h"

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int g_ai_frozen = 0;

namespace
{
constexpr int k_top_gear_speed = DRV_MAX_SPEED + 5; // field 23: the car's top speed
// Developer keys of the freeze: toggle, and the saved forward speeds 0..80.
constexpr int k_freeze_key = plat::vk::F11;
constexpr int k_freeze_speed_keys = 9;
constexpr long k_longest_boost = 3600;     // seconds
constexpr float k_lowest_top_speed = 0.1f; // m/s, as the drive tables allow
constexpr float k_at_rest_speed = 0.5f;    // m/s: a finished racer stands
constexpr float k_longest_rest = 30.0f;    // s a finished racer stands in sight

struct t_racer_keyword
{
    const char* word;
    int flag;
    float divisor; // added to the corner divisor
};
constexpr t_racer_keyword k_racer_keywords[] = {
    {"NOVICE", AI_TYPE_NOVICE, 15},
    {"NORMAL", AI_TYPE_NORMAL, 17},
    {"SKILLED", AI_TYPE_SKILLED, 19},
    {"IRRITATING", AI_TYPE_IRRITATING, 0},
    {"AGGRESSIVE", AI_TYPE_AGGRESSIVE, 0},
    {"PUSHING", AI_TYPE_PUSHING, 0},
    {"UNCONTROLLED", AI_TYPE_UNCONTROLLED, 0},
    {"SLOW_START", AI_TYPE_SLOW_START, -3},
    {"FINAL_LAP", AI_TYPE_FINAL_LAP, 0},
};

float g_frozen_velocity[FSM_ROWS][3];
// Arguments of the racer line being read (the boosts read from it).
int g_line_arguments = 0;

float frame_time()
{
    return g_timer.get_elapsed();
}

float& top_gear_speed(int racer)
{
    return g_drive_params[racer].m_values[k_top_gear_speed];
}

// A whole decimal number, or fatal: a boost that reads as 0 by mistake
// would fire at the start.
int boost_value(int racer, int k, int count, long most)
{
    if (k >= count)
        fatal_error("%s:%d BOOST of racer %d needs a progress and a duration", SRC_FILE, __LINE__,
                    racer);
    char text[INI_MAX_ARGUMENT_LENGTH + 1];
    get_ini_argument_string(k, text, sizeof text);
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != 0 || errno != 0 || v < 0 || v > most)
        fatal_error("%s:%d Illegal BOOST value '%s' for racer %d (0..%ld)", SRC_FILE, __LINE__,
                    text, racer, most);
    return static_cast<int>(v);
}

void read_racer_type(int racer)
{
    char key[16], line[RACER_LINE_SIZE];
    std::snprintf(key, sizeof key, "%d", racer);
    read_ini_string_setting("RACER TYPES", key, line, sizeof line);
    const int n = get_ini_arguments_online(line);
    g_line_arguments = n;
    for (int a = 0; a < n; ++a)
    {
        char word[RACER_KEYWORD_SIZE];
        get_ini_argument_string(a, word, sizeof word);
        if (std::strcmp(word, "BOOST") == 0)
        {
            ai_racer_add_boost(racer, a + 1);
            a += 2;
        }
        else
            ai_racer_apply_type(racer, word);
    }
    // Each SLOW_START takes 5 m/s off the top speed, which the motion model
    // divides by: a line of them would leave a car no speed to drive at.
    if (!(top_gear_speed(racer) >= k_lowest_top_speed))
        fatal_error("(%s):%d RACER TYPES %d leaves a top speed of %g m/s (at least %g)", SRC_FILE,
                    __LINE__, racer, static_cast<double>(top_gear_speed(racer)),
                    static_cast<double>(k_lowest_top_speed));
}

void read_racer_distances()
{
    for (int p = 0; p < RACER_DISTANCES; ++p)
    {
        char key[32];
        std::snprintf(key, sizeof key, "DISTANCE%d%d", p, p + 1);
        const int d = read_ini_value_setting("RACER DISTANCES", key);
        // A negative gap would hold the leader back at every distance.
        if (d <= 0)
            fatal_error("(%s):%d Could not find maximum distance for positions %d-%d", SRC_FILE,
                        __LINE__, p, p + 1);
        g_racer_max_distance[p] = d;
    }
}

void wait_for_release(int key)
{
    wait_key_released(key);
}

void toggle_freeze()
{
    g_ai_frozen = !g_ai_frozen;
    for (int row = 0; row < FSM_ROWS; ++row)
    {
        const int object = g_fsm_table[row].m_object;
        if (object < 0) continue;
        c_obj_main& m = main_objects[object];
        if (g_ai_frozen)
        {
            std::copy(m.m_velocity, m.m_velocity + 3, g_frozen_velocity[row]);
            std::fill(m.m_velocity, m.m_velocity + 3, 0.0f);
            std::fill(m.m_angular_velocity, m.m_angular_velocity + 3, 0.0f);
        }
        else if (ai_is_racer_row(row))
            std::copy(g_frozen_velocity[row], g_frozen_velocity[row] + 3, m.m_velocity);
    }
    wait_for_release(k_freeze_key);
}

void developer_freeze(int row)
{
    if (key_is_down(k_freeze_key)) toggle_freeze();
    if (!g_ai_frozen) return;
    for (int k = 0; k < k_freeze_speed_keys; ++k)
    {
        if (!key_is_down(plat::vk::NUMPAD0 + k)) continue;
        for (auto& v : g_frozen_velocity)
            v[2] = 10.0f * k;
        if (k == 0)
        {
            g_fsm_table[row].m_control.m_gear = 0;
            g_fsm_table[row].m_stuck_timer = -10.0f;
        }
    }
}

void coast_frozen(int object)
{
    c_obj_main& m = main_objects[object];
    const float dt = frame_time();
    m.m_velocity[2] -= 2 * dt * m.m_velocity[2];
    m.m_velocity[0] -= 2 * dt * m.m_velocity[0];
    m.m_angular_velocity[1] -= 2 * dt * m.m_angular_velocity[1];
}

// The chosen lane's waypoint; the fallback always has one, a free candidate too.
D3DVECTOR candidate_point(int row, int c)
{
    int w = g_lane_candidates[c].m_waypoint;
    if (w < 0) w = ai_look_ahead_waypoint(g_fsm_table[row].m_object);
    return g_driver_map[w].m_position;
}

void drive_lane(int row, int c, const D3DVECTOR& p)
{
    ai_drive_to_point(row, c, p.x, p.y, p.z);
    ai_apply_car_control(row);
    g_fsm_table[row].m_stuck_timer += frame_time();
}

void start_boost(t_fsm_row& r, int racer, int entry)
{
    r.m_active_boost = entry;
    r.m_control.m_corner_divisor += RACER_BOOST_DIVISOR;
    top_gear_speed(racer) += RACER_BOOST_SPEED;
    r.m_side_timer = 0;
}

void end_boost(t_fsm_row& r, int racer)
{
    r.m_active_boost = -1;
    r.m_control.m_corner_divisor -= RACER_BOOST_DIVISOR;
    top_gear_speed(racer) -= RACER_BOOST_SPEED;
    r.m_side_timer = 0;
}
} // namespace

void ai_racer_read_settings()
{
    ai_select_intel_file(1);
    for (int racer = 0; racer < FSM_RACER_ROWS; ++racer)
        read_racer_type(racer);
    read_racer_distances();
    log_printf("Ready loading track specific AI settings\n");
}

void ai_racer_apply_type(int racer, const char* keyword)
{
    if (racer < 0 || racer >= FSM_RACER_ROWS)
        fatal_error("(%s):%d Given index is not a racer index\n", SRC_FILE, __LINE__);
    for (const t_racer_keyword& k : k_racer_keywords)
    {
        if (std::strcmp(keyword, k.word) != 0) continue;
        t_fsm_row& r = g_fsm_table[racer];
        r.m_type_flags |= k.flag;
        r.m_control.m_corner_divisor += k.divisor;
        if (k.flag == AI_TYPE_SLOW_START) top_gear_speed(racer) -= RACER_BOOST_SPEED;
        return;
    }
    fatal_error("(%s):%d Unknown racer parameter %s", SRC_FILE, __LINE__, keyword);
}

float ai_racer_top_speed_change(int racer)
{
    if (racer < 0 || racer >= FSM_RACER_ROWS) return 0;
    const t_fsm_row& r = g_fsm_table[racer];
    float change = 0;
    if (r.m_type_flags & AI_TYPE_SLOW_START) change -= RACER_BOOST_SPEED;
    if (r.m_active_boost >= 0) change += RACER_BOOST_SPEED;
    return change;
}

void ai_racer_add_boost(int racer, int k)
{
    if (racer < 0 || racer >= FSM_RACER_ROWS)
        fatal_error("(%s):%d Given index is not a racer index\n", SRC_FILE, __LINE__);
    for (t_boost_entry& e : g_fsm_table[racer].m_boosts)
    {
        if (e.m_progress != -1) continue;
        e.m_progress = boost_value(racer, k, g_line_arguments, 100);
        e.m_duration = boost_value(racer, k + 1, g_line_arguments, k_longest_boost);
        return;
    }
    fatal_error("%s:%d Too many boost entries for racer %d", SRC_FILE, __LINE__, racer);
}

void ai_racer_boosts(int row)
{
    t_fsm_row& r = g_fsm_table[row];
    if (r.m_active_boost < 0)
    {
        const int laps = std::max(1, g_nr_laps);
        const int chunks = std::max(1, g_road.m_chunks.m_size);
        const int progress = ai_state_of(r.m_object).m_progress * 100 / (chunks * laps);
        for (int e = 0; e < FSM_BOOSTS; ++e)
        {
            // An empty entry (-1) never fires, not even for a racer that
            // starts behind the player with a negative progress.
            const t_boost_entry& b = r.m_boosts[e];
            if (b.m_progress >= 0 && b.m_progress == progress)
            {
                start_boost(r, row, e);
                return;
            }
        }
        return;
    }
    r.m_side_timer += frame_time();
    if (r.m_side_timer > static_cast<float>(r.m_boosts[r.m_active_boost].m_duration))
        end_boost(r, row);
}

namespace
{
float squared_distance_xz(const D3DVECTOR& a, const D3DVECTOR& b)
{
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}

// The neighbouring lane a pushing car drifts into.
int push_code(int row, int w)
{
    const t_fsm_row& r = g_fsm_table[row];
    // State 22 is entered with the player on the side of side link B, 23 with
    // him on the side of side link A: each drifts toward him.
    if (ai_is_racer_row(row))
        return r.m_state == AI_STATE_PUSH_PLAYER_B ? WMAP_ONE_BACK_A : WMAP_ONE_BACK_B;
    // A police car pushes toward its target, whichever side it is on.
    const int a = wmap_neighbour(w, WMAP_ONE_BACK_A), b = wmap_neighbour(w, WMAP_ONE_BACK_B);
    if (r.m_target < 0 || a < 0) return WMAP_ONE_BACK_B;
    if (b < 0) return WMAP_ONE_BACK_A;
    const D3DVECTOR& t = _d3d_objects[main_objects[r.m_target].m_object3d].m_position;
    return squared_distance_xz(g_driver_map[a].m_position, t) <
                   squared_distance_xz(g_driver_map[b].m_position, t)
               ? WMAP_ONE_BACK_A
               : WMAP_ONE_BACK_B;
}
} // namespace

D3DVECTOR ai_side_offset(int row, int w)
{
    const t_fsm_row& r = g_fsm_table[row];
    const int n = wmap_neighbour(w, push_code(row, w));
    if (n < 0) return {0, 0, 0};
    const D3DVECTOR& a = g_driver_map[n].m_position;
    const D3DVECTOR& b = g_driver_map[w].m_position;
    const float k = 0.4f * r.m_side_timer;
    return {(a.x - b.x) * k, 0, (a.z - b.z) * k};
}

namespace
{
// Whether the player can see the car: within the drawn chunks, in front of
// the player's car.
bool in_players_sight(int object)
{
    const c_obj_main& player = main_objects[g_player_object];
    if (rceng_chunk_distance(main_objects[object].m_chunk, player.m_chunk) > g_visible_chunks)
        return false;
    const c_3dobject& p = _d3d_objects[player.m_object3d];
    const D3DVECTOR& at = _d3d_objects[main_objects[object].m_object3d].m_position;
    const float heading = p.m_rotation[1] * k_math_two_pi / table_entries_float;
    // The car's forward direction in the ground plane (x = -sin, z = cos).
    const float ahead =
        (at.x - p.m_position.x) * -std::sin(heading) + (at.z - p.m_position.z) * std::cos(heading);
    return ahead > 0;
}

// A finished racer that has come to rest leaves the road once the player
// cannot see it, or after a while at rest: left standing across the lanes
// past the line, the field and the traffic queued behind it would close the
// road to a lapped player for good.
void leave_road_when_at_rest(int row)
{
    t_fsm_row& r = g_fsm_table[row];
    if (r.m_state != AI_STATE_FINISHED || g_player_object < 0) return;
    c_obj_main& m = main_objects[r.m_object];
    if (std::fabs(m.m_velocity[2]) >= k_at_rest_speed)
    {
        r.m_rest_timer = 0;
        return;
    }
    r.m_rest_timer += g_timer.get_elapsed();
    if (in_players_sight(r.m_object) && r.m_rest_timer < k_longest_rest) return;
    rceng_remove_object_in_waypoint_obstacle_list(r.m_object);
    m.m_active = 0;
}
} // namespace

void ai_racer_handler(int object)
{
    const int row = ai_fsm_find_row(object);
    if (row < 0)
        fatal_error("(%s):%d. Given racer object is not active in Finite State Machine table\n",
                    SRC_FILE, __LINE__);
    if (g_tweak_mode) developer_freeze(row);
    if (!g_ai_frozen)
    {
        ai_fsm_step(row);
        HandleAIObject(row);
    }
    else
        coast_frozen(object);
    car_update_racer_wheels_and_lights(object, 1);
    ai_racer_boosts(row);
    leave_road_when_at_rest(row);
}

void ai_state_racer_drive(int row)
{
    g_fsm_table[row].m_lane_preference = 0;
    const int c = ai_choose_lane(row);
    drive_lane(row, c, candidate_point(row, c));
}

void ai_state_reverse(int row)
{
    t_fsm_row& r = g_fsm_table[row];
    t_car_control& c = r.m_control;
    if (r.m_stuck_timer >= 2.0f)
    {
        c.m_throttle = 0;
        c.m_steering = static_cast<float>(50 - plat::rand() % 100);
        r.m_reverse_timer = 0;
        r.m_stuck_timer = -3.0f;
        ai_apply_car_control(row);
        return;
    }
    c.m_brake = std::min(100.0f, c.m_brake + 100.0f * frame_time());
    if (main_objects[r.m_object].m_velocity[2] < 2.0f) r.m_reverse_timer += frame_time();
    ai_apply_car_control(row);
}

void ai_state_follow_player(int row)
{
    t_fsm_row& r = g_fsm_table[row];
    r.m_target = g_player_object;
    r.m_lane_preference = wmap_lane_toward_target(row);
    const int c = ai_choose_lane(row);
    drive_lane(row, c, candidate_point(row, c));
}

void ai_state_push_player(int row)
{
    const int c = ai_choose_lane(row);
    D3DVECTOR p = candidate_point(row, c);
    int w = g_lane_candidates[c].m_waypoint;
    if (w < 0) w = ai_look_ahead_waypoint(g_fsm_table[row].m_object);
    const D3DVECTOR o = ai_side_offset(row, w);
    p.x += o.x, p.y += o.y, p.z += o.z;
    drive_lane(row, c, p);
    g_fsm_table[row].m_side_timer += frame_time();
}
