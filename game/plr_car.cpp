/*
 * Creates the player's car and runs it through handle_player_car: the car's state is copied into
 * the g_player_ globals, an input scheme turns keys or axes into steer, throttle and brake, and
 * plr_drive_car turns those into forces. init_player_car has to come first, as it registers that
 * handler, loads the drive tables and looks up the sounds. Turbo, handbrake and tyre squeal are
 * shared with the drive model through globals. Smoke and the squeal sound are driven by a separate
 * call, update_player_tyre_smoke, which reads the squeal level the drive step left behind.
 */
#include "game/plr_car.h"
#include "game/ai_main.h"
#include "game/ai_rank.h"
#include "game/ai_radio.h"
#include "engine/obj_main.h"
#include "engine/rd_drmap.h"
#include "engine/rd_main.h"
#include "engine/rceng_main.h"
#include "engine/tmg_main.h"
#include "game/car_data.h"
#include "game/car_dmg.h"
#include "game/car_drive.h"
#include "game/car_light.h"
#include "game/car_list.h"
#include "game/car_snd.h"
#include "game/gfx_wolk.h"
#include "game/gm_settings.h"
#include "game/input.h"
#include "game/plr_state.h"
#include "game/skelet2d.h"
#include "game/snd_main.h"
#include "game/winmain.h"
#include "libraries/dx3d/math3d.h"
#include "libraries/dx3d/object3d.h"
#include "libraries/dxdraw/ascii.h"
#include "libraries/dxdraw/initlib.h"
#include "libraries/dxdraw/keyboard.h"
#include "libraries/dxdraw/msg.h"
#include "platform/core/clock.h"
#include "platform/core/keys.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

int g_player_object = -1;
int g_player_chunk = 0;
int g_player_speed = 0;
float g_player_chase_timer = 0;
float g_player_position[3] = {0, 0, 0};
float g_player_steer = 0;
float g_player_throttle = 0;
int g_player_brake = 0;
int g_player_lights = 0;

namespace
{
const float k_identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
constexpr int k_turbo_tick_ms = 100;
constexpr int k_smoke_ms = 100;

// The player's static sound sources, in the order they are looked up.
enum
{
    SND_TURBO,
    SND_SLIP,
    SND_SCHUUR,
    SND_HITS,
    // The six crash sounds have no names of their own: hit n is SND_HITS + n.
    SND_COUNT = SND_HITS + 6
};
// Must keep the order of the enum above, since the index is the only link between them.
const char* const k_sound_names[SND_COUNT] = {"TURBO",         "SLIP",          "SCHUUR",
                                              "SOFT_CAR_HIT1", "SOFT_CAR_HIT2", "MID_CAR_HIT1",
                                              "MID_CAR_HIT2",  "HARD_CAR_HIT1", "HARD_CAR_HIT2"};
// A new sound needs its own -1 here: a missing initialiser would become 0, which player_source
// takes for a found sound.
int g_player_sounds[SND_COUNT] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};

std::uint32_t g_last_turbo_tick = 0;
int g_turbo_started = 0; // the turbo sound was started in this press
std::uint32_t g_last_smoke = 0;
// The brake pedal grows as a float: a whole step per frame would never come
// at high frame rates (the joystick's 40 per second is below 1 at 60 Hz).
float g_brake_pedal = 0;
int g_steer_table[31] = {};

c_obj_main& obj(int car)
{
    return main_objects[car];
}
c_3dobject& body(int car)
{
    return _d3d_objects[main_objects[car].m_object3d];
}
float elapsed()
{
    return g_timer.get_elapsed();
}
// Null when the lookup found no such sound, so callers test the result before use.
CSndSource* player_source(int which)
{
    const int s = g_player_sounds[which];
    return s < 0 ? nullptr : g_snd_engine.m_Sources.Get(g_static_sounds[s].source);
}

// The clamp stops at zero instead of crossing it: 3 with a step of 5 gives 0, not -2.
float move_toward_zero(float v, float step)
{
    return v > 0 ? std::max(0.0f, v - step) : std::min(0.0f, v + step);
}

// Steering away from the current side first drops to zero for one call and builds up the other way
// from the next. From zero, start is a jump added before the first step. The clamp also pulls the
// value in when limit shrinks: -80 with a limit of 50 becomes -50. With no key held, 400 a second
// brings full lock back in a quarter of a second.
void steer_keys(int actions, float k, float rate, float limit, float start)
{
    float& s = g_player_steer;
    const float dt = elapsed();
    if (actions & INPUT_LEFT)
    {
        if (s > 0)
            s = 0;
        else
        {
            if (s == 0) s = -start;
            s = std::max(-limit, s - rate * k * dt);
        }
    }
    else if (actions & INPUT_RIGHT)
    {
        if (s < 0)
            s = 0;
        else
        {
            if (s == 0) s = start;
            s = std::min(limit, s + rate * k * dt);
        }
    }
    else
        s = move_toward_zero(s, 400 * dt);
}

// The steering test's keys: steer around 30, throttle in steps.
void steering_test_keys(int actions)
{
    // Steps here are per call, not scaled by the frame time; steer stays within 0..60 and snaps to
    // the centre first when the direction changes.
    float& s = g_player_steer;
    if (actions & INPUT_LEFT)
    {
        if (s > 30)
            s = 30;
        else if (s != 0)
            s = std::max(0.0f, s - 2);
    }
    else if (actions & INPUT_RIGHT)
    {
        if (s < 30)
            s = 30;
        else if (s < 60)
            s += 2;
    }
    else
        s = 30;
    // 20 is the rest value: up climbs to 40 in fives, down goes 20, 10, 0.
    float& t = g_player_throttle;
    if (actions & INPUT_UP)
        t = std::min(40.0f, t + 5);
    else if (actions & INPUT_DOWN)
        t = t > 20 ? 10 : std::max(0.0f, t - 10);
    else
        t = 20;
}

// The joystick's 40 a second is below one whole step a frame: its pedal
// keeps the fraction.
void press_brake(int down, float step)
{
    // With a step of 0.75 the pedal runs 0.75, 1.5, 2.25 while the whole brake value reads 0, 1,
    // 2. Release drops both to zero at once.
    g_brake_pedal = down ? std::min(100.0f, g_brake_pedal + step) : 0.0f;
    g_player_brake = static_cast<int>(g_brake_pedal);
}

// The keyboard's brake grows in whole steps; only above 320 frames a second,
// where a frame's step is below one, the fraction is kept as the joystick's.
void press_brake_whole(int down, float step)
{
    if (step < 1.0f)
    {
        press_brake(down, step);
        return;
    }
    // The fraction is cut every frame: at 60 Hz the step is 5.33, and the brake goes 5, 10, 15.
    const float grown = static_cast<float>(g_player_brake) + step;
    g_player_brake = down ? std::min(100, static_cast<int>(grown)) : 0;
    // Keeps the float pedal level with the whole value, so press_brake carries on from it if the
    // frame rate rises.
    g_brake_pedal = static_cast<float>(g_player_brake);
}

// Called only from init_player_car, so the table keeps the sensitivity of that moment.
void fill_steer_table()
{
    // Integer division makes the exponent a whole number from 1 to 4: sensitivity 100 gives 1, 50
    // gives 2, 0 gives 4. A higher exponent flattens the curve near the centre.
    const int n = (100 - g_input_sensitivity) * 3 / 100 + 1;
    // 0.581977 is 1 / (e - 1), which scales the curve so that entry 30 is 30. Entry 15 is 11 with
    // exponent 1 but 4 with exponent 2.
    for (int i = 0; i <= 30; ++i)
        g_steer_table[i] = static_cast<int>(
            30 * std::pow((std::exp(i / 30.0) - 1) * 0.581977, static_cast<double>(n)));
}

// Moving back to an earlier chunk subtracts, so driving to and fro gains no distance.
void track_distance(const c_obj_main& o)
{
    if (o.m_chunk == o.m_previous_chunk) return;
    const int d = rceng_chunk_distance(o.m_previous_chunk, o.m_chunk);
    g_player_distance += ai_chunk_ahead(o.m_chunk, o.m_previous_chunk) ? d : -d;
}

void run_input_scheme(int car)
{
    switch (g_input_device)
    {
    case INPUT_KEYBOARD:
        plr_input_keyboard(car);
        break;
    case INPUT_JOYSTICK:
        plr_input_joystick(car);
        break;
    case INPUT_STEERING_WHEEL:
        plr_input_wheel(car);
        break;
    case INPUT_NONE:
        break;
    default:
        fatal_error("(handle_player_car) %s(%d) : Invalid input device", SRC_FILE, __LINE__);
    }
}

// Outside the first case the grid is staggered by the parity of the race position: position 3
// takes lane 1, position 4 lane 0.
int start_lane(const c_chunk& start, int side_right)
{
    if (side_right && g_direction == 0 && g_british != 1) return start.m_left_count;
    return g_player_race_position & 1;
}

// Takes the local position of sub-object 2, mirrors its x for the other side, and turns both
// points and the velocity from the car's axes to the world's by the heading. The clouds get 0.6 of
// the car's horizontal velocity.
void spawn_smoke(int car)
{
    const c_obj_main& o = obj(car);
    const c_3dobject& b = body(car);
    const D3DVECTOR local = _d3d_objects[rceng_get_sub_object(car, 2)].m_position;
    const int h = static_cast<int>(std::floor(b.m_rotation[1]));
    const float c = table_cos(h), s = table_sin(h);
    const float dx = 0.6f * o.m_velocity[0], dz = 0.6f * o.m_velocity[2];
    const D3DVECTOR dir{c * dx - s * dz, 0, s * dx + c * dz};
    for (float side : {1.0f, -1.0f})
    {
        const float lx = side * local.x;
        const D3DVECTOR p{b.m_position.x + c * lx - s * local.z, b.m_position.y + local.y + 3,
                          b.m_position.z + s * lx + c * local.z};
        add_cloud(p.x, p.y, p.z, dir.x, dir.y, dir.z);
    }
}
} // namespace

void init_player_car()
{
    char name[32];
    if (g_copland)
    {
        std::snprintf(name, sizeof name, "%s", "COP");
        // Sets g_player_car itself, as the drive model picks its physics record by that index.
        g_player_car = vehicle_data_find(g_vehicle_data, name);
        if (g_player_car == -1)
            fatal_error("%s (%d) Could not find car %s", SRC_FILE, __LINE__, name);
    }
    else
        std::snprintf(name, sizeof name, "RACER_%d", g_player_car);
    // Each place further back starts one chunk earlier: start chunk 10 with position 3 gives chunk
    // 7.
    const int start = g_start_chunk - g_player_race_position;
    if (start < 0)
        fatal_error("(init_player_car) %s(%d) : Illegal start chunk %d with position %d", SRC_FILE,
                    __LINE__, start, g_player_race_position);
    const int side_right = track_driving_side();
    const c_chunk& chunk = g_chunks[g_road.m_chunks[rceng_wrap_chunk(start)]];
    const int car = add_game_car(name, start, start_lane(chunk, side_right), side_right, 1,
                                 handle_player_car, mesh_damage_collision_func, CAR_KIND_PLAYER);
    g_player_object = car;
    car_add_wheels_and_lights(vehicle_data_get(g_vehicle_data, name).CarType, car);
    g_cop_radio.add_car_type(vehicle_data_get(g_vehicle_data, name).CarType);
    const int w = obj(car).m_obstacle_waypoint;
    log_printf("cur: %d, next: %d\n", w, g_driver_map[w].m_next);
    rceng_set_player_object(car);
    obj(car).m_flags |= OBJ_FLAG_OBSTACLE | OBJ_FLAG_RECOLOUR;
    // These are the rest values of the steering test. With INPUT_NONE nothing in the input schemes
    // changes them.
    g_player_steer = 30;
    g_player_throttle = 20;
    if (g_upgrade_turbo) refill_turbo();
    // Has to follow the choice of g_player_car above, because the player's own record is checked
    // during the load.
    car_drive_load_params(g_league);
    plr_drive_load_params(g_league);
    init_player_car_sounds();
    fill_steer_table();
}

// Position, speed and chunk are published before the early returns, so they stay current while the
// car is held or input is off. The old forces are cleared before plr_drive_car adds new ones.
void handle_player_car(int car)
{
    c_obj_main& o = obj(car);
    track_distance(o);
    // Metres a second to km/h, cut to a whole number: 25 gives 90. It is negative in reverse.
    g_player_speed = static_cast<int>(3.6f * o.m_velocity[2]);
    g_player_chunk = o.m_chunk;
    const c_3dobject& b = body(car);
    g_player_position[0] = b.m_position.x;
    g_player_position[1] = b.m_position.y;
    g_player_position[2] = b.m_position.z;
    rceng_clear_object_forces(car);
    // Gear and rpm are still those of the previous drive step, which runs further down.
    g_car_sound.Update(plr_get_gear(), static_cast<int>(g_engine_rpm), g_player_speed);
    rceng_check_chunk_triggers(car);
    ai_update_race_positions();
    car_update_player_wheels_and_lights(car, g_player_lights);
    // A held car has its speeds zeroed on each call, so nothing carries over to the moment it is
    // let go.
    if (!g_player_car_free)
    {
        g_engine_rpm = 0;
        g_tyre_squeal = 0;
        o.m_velocity[0] = o.m_velocity[1] = o.m_velocity[2] = 0;
        o.m_angular_velocity[1] = 0;
        return;
    }
    // Without input no drive forces are added, but the car keeps the speed it has.
    if (!g_player_input_on) return;
    run_input_scheme(car);
    if (!g_stuur_model)
        plr_drive_car(car, g_player_steer, g_player_throttle, static_cast<float>(g_player_brake));
    else
        ascii_printf(FOCUS_BACK_SCREEN, 10, 430, "%3.3f", (g_player_steer - 30) / 30);
    car_update_player_wheels(car);
    g_player_chase_timer += elapsed();
}

void plr_input_keyboard(int car)
{
    const int a = handle_input_module();
    g_handbrake = (a & INPUT_EXTRA2) ? 1 : 0;
    plr_turbo(car, a & INPUT_EXTRA1);
    if (a & INPUT_EXTRA3) snd_play_static_sample("HORN2", 0);
    g_player_lights = 1;
    if (g_stuur_model)
    {
        steering_test_keys(a);
        return;
    }
    const float dt = elapsed();
    // Full throttle takes a third of a second; letting go cuts it at once.
    g_player_throttle = (a & INPUT_UP) ? std::min(100.0f, g_player_throttle + 300 * dt) : 0;
    press_brake_whole(a & INPUT_DOWN, 320 * dt);
    const float vz = obj(car).m_velocity[2];
    // The lock narrows with speed: 100 at rest, 80 at 10 m/s, and 50 from 25 m/s on.
    const float limit = std::max(50.0f, 100 - 2 * std::fabs(vz));
    // Steering also slows with speed: at 35 m/s the factor is 0.75, or 150 a second.
    steer_keys(a, 1 - vz / 140, 200, limit, 0);
}

void plr_input_joystick(int car)
{
    const int a = handle_input_module();
    g_handbrake = ((a & INPUT_EXTRA2) || key_is_down(plat::vk::SPACE)) ? 1 : 0;
    const int turbo = a & INPUT_EXTRA1;
    plr_turbo(car, turbo ? 1 : 0);
    if (g_stuur_model)
    {
        steering_test_keys(a);
        return;
    }
    const float dt = elapsed();
    // The turbo button counts as throttle too, so it needs no second button.
    g_player_throttle =
        ((a & INPUT_UP) || turbo) ? std::min(100.0f, g_player_throttle + 70 * dt) : 0;
    press_brake(a & INPUT_DOWN, 40 * dt);
    // The rate falls as the lock grows, from 400 a second at the centre to 200 at 50. From zero
    // with a frame of 0.01 s the first value is 15 + 4 = 19.
    steer_keys(a, 2 * (1 - std::fabs(g_player_steer) * 0.01f), 200, 100, 15);
}

void plr_input_wheel(int car)
{
    int axis = 50, pedal = 50;
    if (g_stuur_model)
    {
        const int buttons = handle_input_module(60, 40, &axis, &pedal);
        (void)buttons;
        // Axis 30 is the centre, and its offset is looked up in the curve: with exponent 1, axis
        // 15 gives 30 - 11 = 19 and axis 45 gives 41.
        g_player_steer = axis < 30 ? 30.0f - g_steer_table[30 - axis]
                                   : 30.0f + g_steer_table[std::min(30, axis - 30)];
        g_player_throttle = pedal < 10 ? 0.0f : static_cast<float>(pedal);
        return;
    }
    const int buttons = handle_input_module(100, 100, &axis, &pedal);
    // One axis serves both pedals: 75 gives throttle 50, 25 gives brake 50, and 50 gives neither.
    if (pedal >= 50)
    {
        g_player_throttle = static_cast<float>(2 * pedal - 100);
        g_player_brake = 0;
    }
    else
    {
        g_player_throttle = 0;
        g_player_brake = 2 * (50 - pedal);
    }
    // Sensitivity sets the divisor: 100 gives 1 and the full -100..100, 0 gives 5 and only
    // -20..20.
    float d = (100 - g_input_sensitivity + 25) * 0.04f;
    if (d == 0) d = 5;
    g_player_steer = (2 * axis - 100) / d;
    g_handbrake = (buttons & 0x10) ? 1 : 0;
    plr_turbo(car, (buttons & 0x20) ? 1 : 0);
}

// Each tick of 100 ms uses one unit of turbo; between ticks the active flag keeps its value.
// Release clears the flags at once, without waiting for a tick.
void plr_turbo(int, int on)
{
    CSndSource* sound = player_source(SND_TURBO);
    if (!on)
    {
        if (sound) sound->Stop();
        g_turbo_started = 0;
        g_turbo_active = 0;
        return;
    }
    const std::uint32_t now = plat::tick_count();
    // The unsigned difference stays right when the tick counter wraps past zero.
    if (now - g_last_turbo_tick < k_turbo_tick_ms) return;
    g_last_turbo_tick = now;
    if (get_turbo() > 0)
    {
        // The flag allows one start per press, so a sound that has run out is not started again
        // while the button is held.
        if (sound && !g_turbo_started && !sound->IsPlaying()) sound->Start(0);
        g_turbo_started = 1;
        g_turbo_active = 1;
        set_turbo(get_turbo() - 1);
    }
    else
        g_turbo_active = 0;
}

void init_player_car_sounds()
{
    for (int i = 0; i < SND_COUNT; ++i)
        g_player_sounds[i] = snd_find_static_source(k_sound_names[i]);
}

void plr_start_crash_sound(int hit)
{
    // Hits above 5 use the hardest sound.
    CSndSource* sound = player_source(hit < 0 ? SND_SCHUUR : SND_HITS + std::min(hit, 5));
    if (sound) sound->Start(0);
}

void plr_tyre_squeal_sound()
{
    if (skelet2d_get_sfx_volume() == 0) return;
    CSndSource* slip = player_source(SND_SLIP);
    if (!slip) return;
    if (g_tyre_squeal == 0)
    {
        if (slip->IsPlaying()) slip->Stop();
        return;
    }
    // Level 1 gives volume 65 and pitch 0; from level 8 the volume stays at 100 while the pitch
    // still climbs, to 36 at level 10.
    slip->SetVolume(std::min(100, 60 + 5 * g_tyre_squeal));
    if (!slip->IsPlaying()) slip->Start(0);
    slip->SetPitch(4 * g_tyre_squeal - 4);
}

void update_player_tyre_smoke()
{
    if (g_player_object < 0) return;
    plr_tyre_squeal_sound();
    const std::uint32_t now = plat::tick_count();
    // The squeal sound is updated on each call, but smoke comes at most once per 100 ms.
    if (g_tyre_squeal >= 1 && now - g_last_smoke >= k_smoke_ms)
    {
        g_last_smoke = now;
        spawn_smoke(g_player_object);
    }
}

int player_car_object3d()
{
    return g_player_object < 0 ? -1 : obj(g_player_object).m_object3d;
}

// Points at the first of the matrix's floats in the live object, not at a copy, so the values
// change with the car. Before the car exists it points at the identity matrix.
const float* player_car_world_matrix()
{
    if (g_player_object < 0) return k_identity;
    return &body(g_player_object).m_world._11;
}
