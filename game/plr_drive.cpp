/*
 * Turns steer, throttle and brake into forces on the player's car, using the physics record that
 * g_player_car selects. plr_drive_step is the core: at low speed it steers by changing the yaw
 * rate directly, at higher speed through tyre slip forces on two axles; then come the drive and
 * resistance forces, and last the gear and rpm for the next step. The parameters must be loaded
 * before the first step. Rpm, gear, handbrake, turbo and squeal level are globals that the input
 * and sound code share.
 */
#include "game/plr_drive.h"
#include "engine/obj_main.h"
#include "engine/tmg_main.h"
#include "game/car_data.h"
#include "game/car_drive.h"
#include "game/car_phys.h"
#include "game/car_twk.h"
#include "game/gm_settings.h"
#include "game/winmain.h"
#include "libraries/dx3d/math3d.h"
#include "libraries/dx3d/object3d.h"
#include "libraries/dxdraw/keyboard.h"
#include "libraries/dxdraw/msg.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

t_phys_params g_phys_params[DRIVE_TABLE_RECORDS];
float g_engine_rpm = 0;
int g_gear = 0;
int g_handbrake = 0;
int g_turbo_active = 0;
int g_tyre_squeal = 0;
// Used only to choose the gear and rpm; the pulling force takes its ratios from the physics
// record.
const float g_gear_rpm_ratios[6] = {8.7f, 4.9f, 3.7f, 2.5f, 2.0f, 1.6f};

namespace
{
constexpr float k_min_rpm = 800;
// In m/s, so 54 km/h.
constexpr float k_reverse_limit = -15;

c_obj_main& obj(int car)
{
    return main_objects[car];
}
float elapsed()
{
    return g_timer.get_elapsed();
}
float field(int i)
{
    return plr_drive_record()[i];
}
// Steer is a percentage of PHY_MAX_STEER, in radians as the result goes into cos: 50 with a
// maximum of 0.6 gives 0.3.
float steer_angle(float steer)
{
    return steer * field(PHY_MAX_STEER) * 0.01f;
}
// F writes the picture once per press.
void picture_key()
{
    static int held = 0;
    const int down = key_is_down('F') != 0;
    if (down && !held) plr_write_picture();
    held = down;
}

// The rules of the fields, made once: the race reads them all, and divides
// the car's speed by the wheel radius on the way to the engine's rpm.
constexpr std::array<t_table_rule, PHY_FIELDS> make_phys_rules()
{
    std::array<t_table_rule, PHY_FIELDS> rules{};
    rules[PHY_WHEEL_RADIUS].m_least = 0.01f; // m
    return rules;
}
constexpr std::array<t_table_rule, PHY_FIELDS> k_phys_rules = make_phys_rules();
} // namespace

void plr_drive_load_params(int league)
{
    char name[32];
    std::snprintf(name, sizeof name, "PHYS%d.DAT", league);
    const int r =
        car_table_read(name, &g_phys_params[0].m_values[0], DRIVE_TABLE_RECORDS * PHY_FIELDS);
    if (r == CAR_TABLE_MISSING)
        fatal_error("(%s):%d Could not open file %s", SRC_FILE, __LINE__, name);
    if (r == CAR_TABLE_SHORT)
        fatal_error("(%s):%d File %s holds fewer than %d records", SRC_FILE, __LINE__, name,
                    DRIVE_TABLE_RECORDS);
    // The race drives the player's record; the settings screen checks a
    // record before it switches to it.
    if (g_player_car >= 0 && g_player_car < DRIVE_TABLE_RECORDS)
        car_table_check(name, &g_phys_params[0].m_values[0], PHY_FIELDS, k_phys_rules.data(),
                        g_player_car, 1);
}

const t_table_rule* plr_drive_rules()
{
    return k_phys_rules.data();
}

// An index outside the table is fatal here, on first use, while the load merely skips the check
// for it.
const t_phys_params& plr_drive_record()
{
    int record = g_player_car;
    if (record < 0 || record >= DRIVE_TABLE_RECORDS)
        fatal_error("(%s):%d Physics record %d outside the table of %d records", SRC_FILE, __LINE__,
                    record, DRIVE_TABLE_RECORDS);
    return g_phys_params[record];
}

void plr_drive_car(int car, float steer, float throttle, float brake)
{
    // Turbo overrides the pedal, on top of the extra force it adds in plr_drive_drive_force.
    if (g_turbo_active) throttle = 100;
    // The step takes its arguments in another order, steer last; all are floats, so the compiler
    // would not notice a swap.
    plr_drive_step(car, throttle, brake, steer);
    if (g_tweak_mode) picture_key();
    twk_check_keys();
}

void plr_drive_step(int car, float throttle, float brake, float steer)
{
    if (g_game_state == 8)
    {
        car_drive_damp_velocities(car);
        return;
    }
    // In the other non-zero states the car is brought to a halt: handbrake on, pedals off,
    // steering still working.
    if (g_game_state != 0)
    {
        g_handbrake = 1;
        throttle = brake = 0;
    }
    g_tyre_squeal = 0;
    c_obj_main& o = obj(car);
    // With fewer than two wheels down no forces are added, and gear and rpm keep their last
    // values.
    if (car_phys_wheels_on_ground(car) >= 2)
    {
        const float vx = o.m_velocity[0], vz = o.m_velocity[2];
        const float s2 = vx * vx + vz * vz;
        // Squared speed, so the limit is 10 m/s. Below 5 the steer fades out with it: 2.5 halves
        // it, and a standing car does not turn.
        if (s2 < 100)
        {
            if (s2 < 5) steer *= s2 * 0.2f;
            plr_drive_low_speed_steer(car, steer);
        }
        else
            plr_drive_tyre_step(car, steer);
        plr_drive_longitudinal(car, throttle, brake);
        plr_drive_select_gear(car);
        if (o.m_velocity[2] < k_reverse_limit) o.m_velocity[2] = k_reverse_limit;
        // Half the sideways speed: 6 m/s gives 3, and 20 m/s or more gives the top level of 10.
        g_tyre_squeal = std::min(10, static_cast<int>(std::fabs(o.m_velocity[0] * 0.5f)));
        if (g_handbrake && std::fabs(o.m_velocity[2]) > 1) g_tyre_squeal = 10;
    }
    // Hard throttle in the lowest gear squeals even without sideways motion.
    if (g_gear == 0 && throttle >= 80) g_tyre_squeal = 10;
}

int plr_get_gear()
{
    return g_gear;
}

void plr_drive_low_speed_steer(int car, float steer)
{
    c_obj_main& o = obj(car);
    const float dt = elapsed();
    float& yaw = o.m_angular_velocity[1];
    const float k = o.m_velocity[2] < 0 ? -1.0f : 1.0f;
    // The damping balances the steering, so the yaw rate settles: steer 60 going forward tends to
    // -1. In reverse the sign flips.
    yaw = yaw - 3 * dt * yaw - dt * steer * 0.05f * k;
    o.m_velocity[0] -= 4 * dt * o.m_velocity[0];
}

void plr_drive_tyre_step(int car, float steer)
{
    const t_force front = plr_drive_tyre_force(plr_drive_slip_angle(car, 0, steer), 0, steer);
    const t_force rear = plr_drive_tyre_force(plr_drive_slip_angle(car, 2, steer), 2, steer);
    plr_drive_apply_axle_forces(car, front, rear);
}

float plr_drive_slip_angle(int car, int axle, float steer)
{
    const c_obj_main& o = obj(car);
    const float vx = o.m_velocity[0], vz = o.m_velocity[2], r = o.m_angular_velocity[1];
    // Guards the divisions by vz below.
    if (vz == 0) return 0;
    float alpha;
    // Each axle's sideways speed is the car's own plus the part its yaw adds at that distance from
    // the centre. Only the front angle includes the steer.
    if (axle < 2)
        alpha = steer_angle(steer) - std::atan((vx - field(PHY_FRONT_CG) * r) / vz);
    else
        alpha = -std::atan((vx + field(PHY_REAR_CG) * r) / vz);
    return vz < 0 ? -alpha : alpha;
}

float plr_drive_axle_load(int axle)
{
    const float w = field(PHY_WEIGHT);
    if (axle < 2) return w * field(PHY_SHARE_FRONT) * 9.8f;
    // The handbrake takes 40% off the rear load and so off its side grip, which lets the tail
    // slide out.
    return w * field(PHY_SHARE_REAR) * 9.8f * (g_handbrake ? 0.6f : 1.0f);
}

t_force plr_drive_tyre_force(float alpha, int axle, float steer)
{
    const int base = axle < 2 ? PHY_FRONT_TYRE_A : PHY_REAR_TYRE_A;
    const int u = g_upgrade_tyres ? 1 : 0;
    // The a, b and c columns lie two apart, each with its upgraded value next to it: the upgraded
    // rear tyre reads 30, 32 and 34.
    const float a = field(base + u), b = field(base + 2 + u), c = field(base + 4 + u);
    const float load = plr_drive_axle_load(axle);
    const float f =
        0.25f * load * (a * alpha + b * std::sin(c * alpha)) * std::cos(steer_angle(steer));
    return {f, 0, 0};
}

void plr_drive_apply_axle_forces(int car, const t_force& front, const t_force& rear)
{
    // The forces act ahead of and behind the centre, so a difference between the axles turns the
    // car.
    rceng_add_object_force(car, front.x, front.y, front.z, 0, 0, field(PHY_FRONT_CG));
    rceng_add_object_force(car, rear.x, rear.y, rear.z, 0, 0, -field(PHY_REAR_CG));
}

float plr_drive_engine_torque()
{
    const int u = g_upgrade_motor ? 1 : 0;
    const float rpm = g_engine_rpm;
    return (field(PHY_ENGINE_A + u) * rpm + field(PHY_ENGINE_B + u)) * rpm +
           field(PHY_ENGINE_C + u);
}

t_force plr_drive_drive_force(float throttle, float brake)
{
    const int ratio = (g_upgrade_gearbox ? PHY_GEAR_RATIO_UPGRADED : PHY_GEAR_RATIO) + g_gear;
    // The brake is a plain backward force, not a friction: held at a standstill it drives the car
    // into reverse, up to the limit in plr_drive_step.
    const float fz = plr_drive_engine_torque() * field(ratio) * throttle * 0.0307f +
                     (g_turbo_active ? 4000.0f : 0.0f) - brake * field(PHY_MAX_BRAKE) * 0.01f;
    return {0, 0, fz};
}

t_force plr_drive_resistance(int car)
{
    const c_obj_main& o = obj(car);
    const float v = o.m_velocity[2];
    const float w = field(PHY_WEIGHT);
    const float r = field(PHY_FRICTION + (g_upgrade_tyres ? 1 : 0));
    const float drag = -0.456f * field(PHY_AIR_SURFACE) * v * std::fabs(v);
    float rolling = 0;
    // The narrow band around zero leaves rolling resistance out, so it cannot push a standing car.
    if (v > 0.00001f)
        rolling = -r * (9.8f * w + 2.8f * v * v);
    else if (v < -0.00001f)
        rolling = r * (9.8f * w + 2.8f * v * v);
    float x = 0, slope = 0;
    // With the handbrake on, slopes do not pull, so a parked car stays put.
    if (!g_handbrake)
    {
        const D3DMATRIX& m = _d3d_objects[o.m_object3d].m_world;
        slope = -11760 * m._32;       // y of the forward axis
        if (v > 5) x = -1960 * m._12; // y of the right axis
    }
    return {x, 0, rolling + drag + slope};
}

void plr_drive_longitudinal(int car, float throttle, float brake)
{
    c_obj_main& o = obj(car);
    const float vz = o.m_velocity[2];
    // The rpm is swapped for 4000 only while the drive force is worked out, then put back, so the
    // engine sound does not see it.
    const float kept = g_engine_rpm;
    if (vz < 0) g_engine_rpm = 4000; // reverse pulls as at 4000 rpm
    const t_force d = plr_drive_drive_force(throttle, brake);
    const t_force r = plr_drive_resistance(car);
    t_force f{d.x + r.x, d.y + r.y, d.z + r.z};
    g_engine_rpm = std::trunc(kept);
    if (g_handbrake)
    {
        // Below 10 m/s the handbrake force shrinks with speed, 5000 at 5 m/s, so it fades out
        // instead of throwing the car the other way.
        if (vz > 0)
            f.z -= vz >= 10 ? 30000 : 1000 * vz;
        else
            f.z += vz <= -10 ? 30000 : -1000 * vz;
    }
    plr_drive_apply_axle_forces(car, f, {0, 0, 0});
}

void plr_drive_select_gear(int car)
{
    const float vz = obj(car).m_velocity[2];
    const int n = g_upgrade_gearbox ? 6 : 5;
    if (vz < 0)
    {
        g_engine_rpm = k_min_rpm;
        g_gear = 0;
        return;
    }
    // Metres a minute over the wheel's circumference, times 3.07. At 20 m/s with a radius of 0.3
    // this is about 1954.
    const float w = vz * 3600 / 60 / (2 * k_math_pi * field(PHY_WHEEL_RADIUS)) * 3.07f;
    const float max_rpm = field(PHY_MAX_RPM + (g_upgrade_motor ? 1 : 0));
    // The top gear stands if even it would turn faster than max_rpm.
    g_gear = n - 1;
    g_engine_rpm = w * g_gear_rpm_ratios[n - 1] * 0.666f;
    for (int i = 0; i < n; ++i)
    {
        const float rpm = w * g_gear_rpm_ratios[i] * 0.666f;
        // The first gear within the limit wins: with w at 1954 and a limit of 7000, gear 0 would
        // need 11324 rpm, so gear 1 is taken at 6378.
        if (rpm <= max_rpm)
        {
            g_gear = i;
            g_engine_rpm = rpm;
            break;
        }
    }
    if (g_engine_rpm < k_min_rpm) g_engine_rpm = k_min_rpm;
}
