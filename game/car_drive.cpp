/*
 * Turns the steering, throttle and brake of a car-control block straight into speeds and turn
 * rates, using numbers from the league's table. car_drive_load_params has to fill that table
 * before the motion functions look up a record. In a frame the longitudinal step picks the gear
 * and changes the forward speed; the steering step then works from that new speed, gripping or,
 * with the handbrake on, sliding. Velocities are kept in main_objects in the car's own frame,
 * while the body's angles are table units, 4096 to a turn.
 */
#include "game/car_drive.h"
#include "engine/obj_main.h"
#include "engine/tmg_main.h"
#include "game/car_phys.h"
#include "game/gm_settings.h"
#include "game/plr_drive.h"
#include "libraries/dx3d/math3d.h"
#include "libraries/dx3d/object3d.h"
#include "libraries/dxdraw/msg.h"
#include "platform/core/process.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

t_drive_params g_drive_params[DRIVE_TABLE_RECORDS];

namespace
{
// In m/s, so a car backs up at 48 km/h at most.
constexpr float k_reverse_limit = -13.333f;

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

// Falls in a straight line from the table value at standstill to 0 at the gear's top speed: 8 at
// 10 of 40 m/s gives 6. The ratio handed back is not clamped, so it passes 1 above top speed and
// is negative in reverse.
float acceleration_of(const t_drive_params& r, int gear, float vz, float* ratio)
{
    const float q = vz / r[DRV_MAX_SPEED + gear];
    if (ratio) *ratio = q;
    return std::max(0.0f, (1 - q) * r[DRV_ACCELERATION + gear]);
}

// A heading step of either sign: wrapped into (-pi, pi], so a small step to
// one side stays small instead of becoming almost a whole turn.
float wrap_step(float d)
{
    d = std::fmod(d, k_math_two_pi);
    if (d > k_math_pi)
        d -= k_math_two_pi;
    else if (d <= -k_math_pi)
        d += k_math_two_pi;
    return d;
}

void steer_grip(int car, const t_car_control& c, float s, float d, float vx_before)
{
    c_obj_main& o = obj(car);
    float& vx = o.m_velocity[0];
    float& vz = o.m_velocity[2];
    float& yaw = o.m_angular_velocity[1];
    float& roll = body(car).m_rotation[2];
    const float dt = elapsed();
    const float r29 = car_drive_params(c.m_vehicle_record)[DRV_ROLL];
    // The yaw gain drops from 10 at standstill to its floor of 2.5 at 3.75 m/s.
    const float q = std::max(2.5f, 10 - 2 * std::fabs(vz));
    const float k = g_upgrade_tyres ? 10.0f : 5.0f;
    if (d > 0)
    {
        yaw += vz >= 0 ? -q * d : q * d;
        const bool up = vz < 10 && g_tyre_squeal != 0;
        roll += (up ? 1 : -1) * dt * r29 * s;
    }
    else
    {
        if (vz < 0)
            yaw += 0.004f * s;
        else
            yaw -= q * d;
        roll += dt * r29 * s;
        vz -= 0.5f * dt * k * vx_before;
    }
    const float t = yaw * dt;
    // Turning the car's frame by t makes part of the forward speed sideways speed: 20 m/s and 0.05
    // rad give about -1 m/s.
    vx = std::cos(t) * vx - std::sin(t) * vz;
    if (!g_upgrade_tyres) vx *= 0.8f;
}

void steer_slide(int car, t_car_control& c, float s, float steering, int row)
{
    c_obj_main& o = obj(car);
    float& vx = o.m_velocity[0];
    float& vz = o.m_velocity[2];
    float& yaw = o.m_angular_velocity[1];
    const float dt = elapsed();
    // The heading is taken when the slide begins and then kept; 0 marks it as not yet taken, and
    // car_drive_racer_steer puts it back to 0 once the handbrake is off.
    if (c.m_slide_heading == 0)
        c.m_slide_heading = body(car).m_rotation[1] * k_math_two_pi / table_entries_float;
    c.m_slide_time = std::min(1.0f, c.m_slide_time + dt);
    const float v = std::sqrt(vx * vx + vz * vz);
    if (v <= 1)
    {
        vx = vz = yaw = 0;
        return;
    }
    const float m = row < 6 ? 0.5f : 1.25f;
    // Grows with speed up to 125 m/s and over the first second of the slide. A racer at 25 m/s,
    // one second in, with steering 100 (s = -100) gets about -2.8, hence a yaw of 2.8 rad/s.
    const float amount = std::sin(v * k_math_pi * 0.004f) * c.m_slide_time * s * 0.18f * m;
    yaw = -amount;
    c.m_slide_angle += dt * amount;
    // Share of the speed lost per second: 3 for police, 1 for a racer who steers and 2 for one who
    // does not.
    const float loss = row >= 6 ? 3 * dt : (steering != 0 ? dt : 2 * dt);
    vx -= loss * vx;
    vz -= loss * vz;
}

// The rules of the fields, made once. The second acceleration and speed
// sets, the gear-down moment and the field after it are only kept. A gear's
// top speed divides the car's speed (and a racer's boost takes 5 m/s from the
// top gear's and gives them back), so it must be a speed.
constexpr std::array<t_table_rule, DRV_FIELDS> make_drive_rules()
{
    std::array<t_table_rule, DRV_FIELDS> rules{};
    for (int f = 0; f < 6; ++f)
    {
        rules[f].m_read = false;
        rules[DRV_MAX_SPEED - 6 + f].m_read = false;
        rules[DRV_MAX_SPEED + f].m_least = 0.1f; // m/s
    }
    rules[DRV_GEAR_DOWN].m_read = false;
    rules[DRV_GEAR_DOWN + 1].m_read = false; // not used
    return rules;
}
constexpr std::array<t_table_rule, DRV_FIELDS> k_drive_rules = make_drive_rules();
} // namespace

void car_drive_load_params(int league)
{
    char name[32];
    std::snprintf(name, sizeof name, "CARS%d.DAT", league);
    const int r =
        car_table_read(name, &g_drive_params[0].m_values[0], DRIVE_TABLE_RECORDS * DRV_FIELDS);
    if (r == CAR_TABLE_MISSING)
        fatal_error("(init_player_car) %s(%d) : Could not open file %s", SRC_FILE, __LINE__, name);
    if (r == CAR_TABLE_SHORT)
        fatal_error("(init_player_car) %s(%d) : File %s holds fewer than %d records", SRC_FILE,
                    __LINE__, name, DRIVE_TABLE_RECORDS);
    // Only the raced records are checked; the later ones are loaded as they are.
    car_table_check(name, &g_drive_params[0].m_values[0], DRV_FIELDS, k_drive_rules.data(), 0,
                    DRIVE_RECORDS_RACED);
}

const t_table_rule* car_drive_rules()
{
    return k_drive_rules.data();
}

const t_drive_params& car_drive_params(int record)
{
    if (record < 0 || record >= DRIVE_TABLE_RECORDS)
        fatal_error("%s(%d) : Drive record %d outside the table of %d records", SRC_FILE, __LINE__,
                    record, DRIVE_TABLE_RECORDS);
    return g_drive_params[record];
}

float car_drive_racer_acceleration(int car, const t_car_control& control, float* ratio)
{
    return acceleration_of(car_drive_params(control.m_vehicle_record), control.m_gear,
                           obj(car).m_velocity[2], ratio);
}

void car_drive_racer_longitudinal(int car, t_car_control& c)
{
    const t_drive_params& r = car_drive_params(c.m_vehicle_record);
    c_obj_main& o = obj(car);
    float& vz = o.m_velocity[2];
    const float dt = elapsed();
    if (c.m_throttle == 0)
    {
        // Coasting stops at 0 instead of crossing it, so friction cannot push the car the other
        // way.
        const float step = dt * r[DRV_FRICTION];
        vz = vz > 0 ? std::max(0.0f, vz - step) : std::min(0.0f, vz + step);
    }
    else if (c.m_throttle > 0)
        c.m_stopped = 0;
    // The scan below takes the lowest gear whose shift point is above the speed: tops of 15 and 25
    // m/s with a gear-up of 0.9 shift at 13.5 and 22.5, so 18 m/s means gear 1. If none fits, the
    // gear is 5 and this value, from the previous gear, stands for the frame.
    float a = acceleration_of(r, c.m_gear, vz, nullptr);
    c.m_gear = 5;
    for (int g = 0; g <= 4; ++g)
        if (r[DRV_MAX_SPEED + g] * r[DRV_GEAR_UP] > vz)
        {
            c.m_gear = g;
            a = acceleration_of(r, g, vz, nullptr);
            break;
        }
    float b = -std::fabs(r[DRV_BRAKE]);
    if (c.m_handbrake) a = b = 0;
    // Pedals run to 100, so the table holds acceleration per percent. The brake term is negative
    // at any speed, which is how a held brake becomes reverse.
    vz += dt * (c.m_throttle * a + c.m_brake * b);
    if (c.m_brake > 0)
    {
        // Braking holds the car at 0 for one frame. The flag then lets it move on into reverse
        // instead of being caught at 0 again, until the throttle clears it.
        if (std::fabs(vz) < 0.4f && !c.m_stopped)
        {
            vz = 0;
            c.m_stopped = 1;
        }
        o.m_angular_velocity[0] -= dt * std::min(c.m_brake * vz, 1000.0f);
    }
    if (vz < k_reverse_limit) vz = k_reverse_limit;
}

void car_drive_racer_steer(int car, t_car_control& c, int row)
{
    const t_drive_params& r = car_drive_params(c.m_vehicle_record);
    c_obj_main& o = obj(car);
    float& vx = o.m_velocity[0];
    const float vz = o.m_velocity[2];
    float& yaw = o.m_angular_velocity[1];
    const float dt = elapsed();
    // The model steers with the opposite sign of the driver's value.
    const float s = -c.m_steering;
    const float vx_before = vx;
    // With the wheels rolling, yaw and sideways speed die away and the slide state is cleared, so
    // the next slide starts from nothing.
    if (!c.m_handbrake)
    {
        yaw -= 10 * dt * yaw;
        c.m_slide_time = c.m_slide_angle = c.m_slide_heading = 0;
        vx -= (g_upgrade_tyres ? 10.0f : 5.0f) * dt * vx;
    }
    float y = r[DRV_STEER_SPEED];
    // Below 2 m/s steering fades out, to 0.71 at 1 m/s and 0 at rest, so a standing car does not
    // turn on the spot.
    if (std::fabs(vz) < 2 && std::fabs(vx) < 2) y *= std::fabs(std::sin(k_math_pi * vz * 0.25f));
    // The steering value counts as half degrees, 100 being 50 degrees of wheel angle. The sum is
    // in table units per second, and the factor in front makes it radians for this frame.
    const float d = wrap_step(dt * (k_math_two_pi / 4096) *
                              (50 * vz * std::sin(s * 0.5f * k_math_two_pi / 360) + s * y));
    if (!c.m_handbrake)
        steer_grip(car, c, s, d, vx_before);
    else
        steer_slide(car, c, s, c.m_steering, row);
}

// A damped spring pulls the roll back to level, while a kick of random sign, in proportion to
// forward speed, keeps it swaying. A standing car therefore settles.
void car_drive_roll_wobble(int car)
{
    c_obj_main& o = obj(car);
    const float dt = elapsed();
    float& rate = o.m_angular_velocity[2];
    float& angle = body(car).m_rotation[2];
    rate += dt * (-3 * rate - 3 * angle);
    angle += dt * rate;
    rate += (plat::rand() % 10 > 4 ? -1 : 1) * dt * o.m_velocity[2] * 4;
}

// The same spring on the pitch axis; it also takes up the pitch rate that braking adds in
// car_drive_racer_longitudinal.
void car_drive_pitch_wobble(int car)
{
    c_obj_main& o = obj(car);
    const float dt = elapsed();
    float& rate = o.m_angular_velocity[0];
    float& angle = body(car).m_rotation[0];
    rate += dt * (-3 * rate - 3 * angle);
    angle += dt * rate;
    rate += (plat::rand() % 10 > 4 ? -1 : 1) * dt * o.m_velocity[2] * 4;
}

void car_drive_follow_ground(int car)
{
    c_obj_main& o = obj(car);
    const c_3dobject& b = body(car);
    const float dt = elapsed();
    const D3DVECTOR v = car_phys_world_velocity(car);
    // Road height is sampled ahead along the velocity, 6 units on at 30 m/s and 0.02 s. Only the
    // vertical speed is changed here, not the position.
    const float x = b.m_position.x + 10 * dt * v.x;
    const float z = b.m_position.z + 10 * dt * v.z;
    const float h = car_phys_road_height(o.m_chunk, x, b.m_position.y, z);
    float& vy = o.m_velocity[1];
    vy += dt * (-3 * vy - 3 * (b.m_position.y - h));
}

void car_drive_damp_velocities(int car)
{
    c_obj_main& o = obj(car);
    const float k = 10 * elapsed();
    o.m_velocity[0] -= k * o.m_velocity[0];
    o.m_velocity[2] -= k * o.m_velocity[2];
    o.m_angular_velocity[1] -= k * o.m_angular_velocity[1];
}

int car_drive_angle_to_point(int car, float x, float, float z)
{
    const c_3dobject& b = body(car);
    float dx = x - b.m_position.x;
    const float dz = z - b.m_position.z;
    float a;
    if (dx == 0)
        a = dz >= 0 ? 0.0f : 2048.0f; // dead ahead or behind along the z axis
    else
    {
        if (dx > -0.1f && dx < 0.1f) dx = dx < 0 ? -0.1f : 0.1f;
        // atan covers half a turn, so the side of the point picks the other half: dx = 10, dz = 0
        // gives 3072, which against a heading of 0 folds to -1024.
        a = std::atan(dz / dx) / k_math_two_pi * 4096 + (dx > 0 ? 3072 : 1024);
    }
    // The heading grows without bound as a car laps the circuit: wrap it whole.
    a = std::fmod(a - b.m_rotation[1], 4096.0f);
    if (a > 2048)
        a -= 4096;
    else if (a < -2048)
        a += 4096;
    return static_cast<int>(a);
}
