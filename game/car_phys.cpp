/*
 * Gives cars their height and tilt from the road beneath them. The wheel handler samples the road
 * near each wheel, moves that wheel's spring and builds the body's axes from the four wheel
 * heights; the corner handler puts four points straight on the road, without springs. Spring state
 * stays in g_slots between calls, and the smoothed time step is shared by the cars with wheels.
 * Both handlers end in set_body_frame, which writes the result to the body.
 */
#include "game/car_phys.h"
#include "engine/obj_main.h"
#include "engine/rd_main.h"
#include "engine/tmg_main.h"
#include "game/ai_race.h"
#include "game/car_light.h"
#include "game/plr_car.h"
#include "game/winmain.h"
#include "libraries/dx3d/math3d.h"
#include "libraries/dx3d/mesh.h"
#include "libraries/dx3d/object3d.h"
#include "libraries/dxdraw/msg.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int k_slots = 7;
// How far a wheel may move up or down in the body from its rest height, which equals the wheel
// radius.
constexpr float k_spring_travel = 1.11f;
constexpr float k_wall_height = 25;
constexpr float k_k1[4] = {5.0f, 5.0f, 4.5f, 4.5f}; // damping of the spring speed
constexpr float k_k2[4] = {3.5f, 3.5f, 3.5f, 3.5f}; // stiffness

// The sprung state of one wheel: its last height, the spring's speed and
// the wheel's vertical speed while in the air.
struct t_wheel_state
{
    float height = 0;
    float spring_speed = 0;
    float vertical_speed = 0;
};

struct t_car_slot
{
    int on_ground = 0;
    t_wheel_state wheels[4];
};

t_car_slot g_slots[k_slots];
float g_smoothed_dt = 0;
int g_smoothed_started = 0;

// Gives -1 for a car that has no spring state, such as traffic; callers test for it before they
// index g_slots.
int slot_of(int car)
{
    if (car == g_player_object) return CAR_PHYS_PLAYER_SLOT;
    for (int i = 0; i < RACER_COUNT; ++i)
        if (g_racers[i].m_object == car) return i;
    return -1;
}

void update_smoothed_dt(float dt)
{
    // The first step is taken whole, so the average need not climb from 0. Later steps count for a
    // tenth: 0.03 after 0.02 gives (0.03 + 0.18) x 0.1 = 0.021.
    if (!g_smoothed_started)
    {
        g_smoothed_dt = dt;
        g_smoothed_started = 1;
    }
    else
        g_smoothed_dt = (dt + 9 * g_smoothed_dt) * 0.1f;
}

// Puts the body on the given height with the axes of the four points
// (front pair 0, 1; rear pair 2, 3; -x first).
void set_body_frame(c_3dobject& b, const D3DVECTOR p[4], float height, bool only_upright)
{
    // Adding the left and right rear-to-front edges averages them, so one raised wheel tilts the
    // body by only part of its height.
    const D3DVECTOR f =
        vector_normalise(vector_add(vector_subtract(p[0], p[2]), vector_subtract(p[1], p[3])));
    const D3DVECTOR r =
        vector_normalise(vector_add(vector_subtract(p[1], p[0]), vector_subtract(p[3], p[2])));
    const D3DVECTOR u = vector_normalise(vector_cross(f, r));
    b.m_position.y = height;
    // The height is held in the position and in the matrix, and the two have to agree.
    b.m_world._42 = height;
    // With only_upright, a frame tilted by about 37 degrees or more (cosine 0.8) is refused: the
    // body takes the new height but keeps its old axes.
    if (only_upright && !(u.y > 0.8f)) return;
    matrix_set_row0(b.m_world, r.x, r.y, r.z);
    matrix_set_row1(b.m_world, u.x, u.y, u.z);
    matrix_set_row2(b.m_world, f.x, f.y, f.z);
}

D3DVECTOR to_world(const c_3dobject& b, const D3DVECTOR& local)
{
    return vector_add(vector_rotate(local, b.m_world), b.m_position);
}

// The wheel falls freely in smoothed time while its spring draws y back to the rest height r. With
// y = r + 1, no spring speed, dt 0.02 and stiffness 3.5, the speed becomes -0.07 and y becomes r +
// 0.93.
void spring_in_air(t_wheel_state& w, float& y, float r, int i, float dt, float dts)
{
    w.vertical_speed -= 100 * dts;
    w.height += dts * w.vertical_speed;
    const float a = -k_k1[i] * w.spring_speed - k_k2[i] * (y - r);
    w.spring_speed += dt * a;
    y += w.spring_speed;
    y = std::clamp(y, r - k_spring_travel, r + k_spring_travel);
}

void spring_on_ground(t_wheel_state& w, float& y, float r, int i, float g1, float dt, float ax,
                      float az)
{
    // Contact ends the fall, so the next drop starts from rest.
    w.vertical_speed = 0;
    // Two offsets drive the spring: the wheel's last height against its rest height on this
    // ground, and y against r.
    const float a = -k_k1[i] * w.spring_speed - k_k2[i] * ((w.height - g1 - r) + (y - r));
    w.spring_speed += dt * a;
    y += w.spring_speed;
    // The load moves with the forces on the car: forward to the rear wheels,
    // sideways to the outer pair.
    const float shift[4] = {az - ax, ax + az, -ax - az, ax - az};
    // With az = 15, ax = 0 and dt = 0.02 the front wheels gain 0.3 and the rear ones lose 0.3,
    // which lifts the nose.
    y += dt * shift[i];
    y = std::clamp(y, r - k_spring_travel, r + k_spring_travel);
    w.height = g1 + y;
}
} // namespace

// The search gives a place in the road's chunk list, which leads to the chunk's geometry; the
// plane found there then gives the height at x, z.
float car_phys_road_height(int chunk, float x, float y, float z)
{
    const int found = g_road.find_chunk(chunk, x, y, z);
    const c_chunk& c = g_chunks[g_road.m_chunks[found]];
    int offset = -1, kind = -1, triangle = -1;
    c.find_plane(x, y, z, offset, kind, triangle);
    return c.get_plane_height(x, y, z, kind, triangle);
}

D3DVECTOR car_phys_world_velocity(int car)
{
    const c_obj_main& o = main_objects[car];
    // The heading is floored to a whole step of the sine table.
    const int h = static_cast<int>(std::floor(_d3d_objects[o.m_object3d].m_rotation[1]));
    const float c = table_cos(h), s = table_sin(h);
    const float vx = o.m_velocity[0], vz = o.m_velocity[2];
    return {c * vx - s * vz, o.m_velocity[1], s * vx + c * vz};
}

void car_phys_wheel_alignment(int car)
{
    const float dt = g_timer.get_elapsed();
    // Runs before the slot test, so each call feeds the shared average.
    update_smoothed_dt(dt);
    const int slot = slot_of(car);
    if (slot < 0) return;
    t_car_slot& st = g_slots[slot];
    st.on_ground = 0;
    c_obj_main& o = main_objects[car];
    c_3dobject& b = _d3d_objects[o.m_object3d];
    const float r = car_wheel_radius(car);
    const float dts = g_smoothed_dt;
    const D3DVECTOR v = car_phys_world_velocity(car);
    // The gap under a wheel that still counts as contact. It grows with long steps: 0.02 gives the
    // least value, 1.5, and 0.05 gives 3.75 - 1.5 = 2.25.
    const float t = std::max(1.5f, 3.75f - 0.075f / dts);
    const float ax = std::clamp(7 * o.m_force[0] * o.m_inverse_mass * dt, -15.0f, 15.0f);
    const float az = std::clamp(7 * o.m_force[2] * o.m_inverse_mass * dt, -15.0f, 15.0f);
    D3DVECTOR p[4];
    float sum = 0;
    for (int i = 0; i < 4; ++i)
    {
        t_wheel_state& w = st.wheels[i];
        c_3dobject& wheel = _d3d_objects[o.m_sub_objects[i]];
        p[i] = to_world(b, wheel.m_position);
        // The wheel's own stored height replaces the one derived from the body, since the spring
        // works on it from step to step.
        p[i].y = w.height;
        float g1 = car_phys_road_height(o.m_chunk, p[i].x + 10 * dts * v.x, p[i].y,
                                        p[i].z + 10 * dts * v.z);
        // A road far above the wheel is a wall or a deck overhead, not ground.
        if (w.height + k_wall_height < g1 && g_game_state != 1) g1 = w.height - r;
        float& y = wheel.m_position.y;
        // With r = 3, height 15 and ground 10 the gap is 2, so at t = 1.5 the wheel is in the air.
        if (g1 < w.height - r - t)
            spring_in_air(w, y, r, i, dt, dts);
        else
        {
            ++st.on_ground;
            spring_on_ground(w, y, r, i, g1, dt, ax, az);
        }
        p[i].y = w.height;
        sum += w.height;
    }
    // Less r, because a resting wheel's centre is one radius above the road: ground 10 and r = 3
    // give wheels at 13 and the body at 10.
    set_body_frame(b, p, sum / 4 - r, false);
}

// Keeps no state: each call measures the box and sets the height directly from the road.
void car_phys_corner_alignment(int car)
{
    c_obj_main& o = main_objects[car];
    c_3dobject& b = _d3d_objects[o.m_object3d];
    const t_bounding_box& box = _d3d_mesh_ptr[rceng_get_object_mesh(car)].m_bbox;
    D3DVECTOR lo = box.m_corners[0], hi = box.m_corners[0];
    for (const D3DVECTOR& c : box.m_corners)
    {
        lo = {std::min(lo.x, c.x), std::min(lo.y, c.y), std::min(lo.z, c.z)};
        hi = {std::max(hi.x, c.x), std::max(hi.y, c.y), std::max(hi.z, c.z)};
    }
    // Front pair first and -x first, the order set_body_frame expects. The points lie 13 units
    // beyond the box at either end, so the tilt is taken over a longer base.
    const D3DVECTOR local[4] = {{lo.x, lo.y, hi.z + 13},
                                {hi.x, lo.y, hi.z + 13},
                                {lo.x, lo.y, lo.z - 13},
                                {hi.x, lo.y, lo.z - 13}};
    D3DVECTOR p[4];
    float sum = 0;
    for (int i = 0; i < 4; ++i)
    {
        p[i] = to_world(b, local[i]);
        const float h = car_phys_road_height(o.m_chunk, p[i].x, p[i].y, p[i].z);
        // A corner under a deck or against a wall keeps its present height instead of jumping up.
        if (h < p[i].y + k_wall_height) p[i].y = h;
        sum += p[i].y;
    }
    set_body_frame(b, p, sum / 4, true);
}

// Gives 0 to 4 from the car's last alignment. Other cars have no slot to read, so asking for one
// stops the program.
int car_phys_wheels_on_ground(int car)
{
    const int slot = slot_of(car);
    if (slot < 0)
        fatal_error("(%s):%d Request for wheels on ground by a non-player and non-racer", SRC_FILE,
                    __LINE__);
    return g_slots[slot].on_ground;
}
