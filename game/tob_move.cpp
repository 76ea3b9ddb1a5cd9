// The moving track objects: fly-up objects that the player's car launches and
// that tumble to rest, touch flocks, and damped objects of the physics step.
#include "engine/obj_main.h"
#include "engine/rceng_main.h"
#include "engine/rd_chunk.h"
#include "engine/rd_main.h"
#include "engine/tmg_main.h"
#include "game/gfx_dash.h"
#include "game/par_main.h"
#include "game/plr_car.h"
#include "game/snd_main.h"
#include "game/tob_handlers.h"
#include "game/tob_main.h"
#include "libraries/dx3d/math3d.h"
#include "libraries/dx3d/mesh.h"
#include "libraries/dx3d/object3d.h"
#include "libraries/dxdraw/msg.h"
#include "platform/core/process.h"

#include <cmath>
#include <cstdlib>

namespace
{
constexpr int SPEED_CAMERA_TRIGGER = 1;
constexpr int DISABLED_CAMERA_CHUNKS = 20;

c_3dobject& body(int object)
{
    return _d3d_objects[main_objects[object].m_object3d];
}

float mesh_radius(int object)
{
    return _d3d_mesh_ptr[rceng_get_object_mesh(object)].m_bbox.m_radius;
}

int heading(int object)
{
    return static_cast<int>(body(object).m_rotation[1]);
}

float launch_factor()
{
    // A roll of 0 to 255 gives 0.75 to about 1.248, and 128 gives exactly 1. The launch calls this
    // once for each velocity component, so the direction scatters as well as the speed.
    return 0.75f + static_cast<float>(plat::rand() % 256) / 512.0f;
}

// One frame of a fly-up object by its state; `hit` runs the type's extras.
void flyup(int object, float mass, float margin, float ground_margin, void (*hit)(int))
{
    c_obj_main& o = main_objects[object];
    // The state only moves on: standing, flying, tumbling, at rest. Each step function sets the
    // next state itself, and at rest falls to the default, so an object can be knocked over once.
    switch (o.m_user1)
    {
    case TOB_STANDING:
        if (object_flyup_check_collision(object, mass, margin))
        {
            snd_play_object_sound(object, 0);
            if (hit) hit(object);
        }
        break;
    case TOB_FLYING:
        flyup_step(object, ground_margin);
        break;
    case TOB_TUMBLING:
        tumble_step(object, 1024);
        break;
    default:
        break;
    }
}

void camera_post_hit(int object)
{
    // Runs once per post, since the launch has already moved it out of the standing state.
    tob_disable_speed_cameras(object);
    ++g_speed_cameras_destroyed;
    g_hud_message = 51;
}

void paper_hit(int object)
{
    create_paper_system_at(object, g_player_object);
}

void damp(int object, float factor)
{
    c_obj_main& o = main_objects[object];
    // Applied per call, not per unit of time: with 0.9 a velocity of 10 goes to 9, 8.1 and 7.29.
    // Of the spin only the part about the vertical axis is damped.
    for (float& v : o.m_velocity)
        v *= factor;
    o.m_angular_velocity[1] *= factor;
}

// A new flock at each new touch of the player's car.
void touch_flock(int object, void (*create)(int object))
{
    c_obj_main& o = main_objects[object];
    int hitter = -1;
    const int touching = object_touches_player(object, &hitter);
    // m_user1 remembers the touch. It goes to 1 with the first contact and back to 0 only when the
    // car is clear, so a car standing on the object releases one flock and not one per frame.
    if (o.m_user1 == 0 && touching)
    {
        create(object);
        o.m_user1 = 1;
    }
    else if (o.m_user1 == 1 && !touching)
        o.m_user1 = 0;
}

void trash(int object)
{
    create_trash_system_at(object, object);
}
void mail(int object)
{
    create_mail_system_at(object, object);
}
void birds(int object)
{
    // The player index is valid here: touch_flock calls this only after object_touches_player gave
    // non-zero, which it does not without a player.
    create_bird_system_at(object, g_player_object);
}
void leaves(int)
{
    create_leaf_system_at(g_player_object, g_player_object);
}
} // namespace

int object_touches_player(int object, int* hitter)
{
    if (hitter) *hitter = g_player_object;
    if (g_player_object < 0) return 0;
    return rceng_objects_touch(object, g_player_object);
}

int object_near_player(int object, int player, float margin)
{
    if (player < 0) return 0;
    const D3DVECTOR& a = body(object).m_position;
    const D3DVECTOR& b = body(player).m_position;
    // Height is ignored. With dx 3 and dz 4 the distance is 5, so a mesh radius of 4.5 and a
    // margin of 1 count as near.
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz) < mesh_radius(player) + margin ? 1 : 0;
}

int object_flyup_check_collision(int object, float mass, float margin)
{
    // The mass divides the launch speed below. It is tested before the hit, so a type with mass 0
    // stops the program at its first handling and not at the first collision.
    if (mass == 0.0f) fatal_error("(object_flyup_check_collision) massa is zero\n");
    int car = g_player_object;
    const int hit = margin == 0.0f ? object_touches_player(object, &car)
                                   : object_near_player(object, g_player_object, margin);
    if (!hit) return 0;
    c_obj_main& o = main_objects[object];
    const c_obj_main& c = main_objects[car];
    // The object takes 3 / mass of the car's speed: three quarters at mass 4, three eighths at
    // mass 8. These values are still in the car's own frame; the two lines after the heading turn
    // them into world directions.
    const float a = c.m_velocity[0] * 3.0f / mass, b = c.m_velocity[2] * 3.0f / mass;
    const int h = heading(car);
    o.m_velocity[0] = (table_cos(h) * a - table_sin(h) * b) * launch_factor();
    o.m_velocity[2] = (table_sin(h) * a + table_cos(h) * b) * launch_factor();
    o.m_velocity[1] = (a + b) * 0.25f * launch_factor();
    // Turning by the negative heading brings the world velocity into the object's own frame, so
    // that it tips along its direction of flight whichever way it was placed.
    const int g = -heading(object);
    o.m_angular_velocity[0] = table_cos(g) * o.m_velocity[0] - table_sin(g) * o.m_velocity[2];
    o.m_angular_velocity[2] = table_sin(g) * o.m_velocity[0] + table_cos(g) * o.m_velocity[2];
    // Acts as the vertical acceleration in flyup_step: an elapsed time of 0.02 changes the
    // vertical velocity by -0.9.
    o.m_lift = -45.0f;
    o.m_user1 = TOB_FLYING;
    return 1;
}

int flyup_step(int object, float ground_margin)
{
    c_obj_main& o = main_objects[object];
    c_3dobject& d = body(object);
    const float dt = g_timer.get_elapsed();
    o.m_velocity[0] += dt * (-0.6f * o.m_velocity[0]);
    o.m_velocity[2] += dt * (-0.6f * o.m_velocity[2]);
    o.m_velocity[1] += dt * o.m_lift;
    // One step of the velocity per frame, as the objects were tuned.
    d.m_position.x += o.m_velocity[0];
    d.m_position.y += o.m_velocity[1];
    d.m_position.z += o.m_velocity[2];
    // Must follow the move and come before the ground lookup, which uses the chunk the object is
    // in now.
    rceng_update_object_chunk(object);
    const c_chunk& chunk = g_chunks[g_road.m_chunks[o.m_chunk]];
    const float ground = chunk.get_ground_height(d.m_position.x, d.m_position.z);
    int contact = 0;
    // Below the ground counts as contact too: a thin object falls further in
    // one frame than its radius and would otherwise drop through the road.
    if (d.m_position.y - ground < mesh_radius(object))
    {
        contact = 1;
        o.m_velocity[1] *= -0.7f;
        o.m_angular_velocity[0] = -o.m_angular_velocity[0];
        o.m_angular_velocity[2] = -o.m_angular_velocity[2];
        d.m_position.y = ground + ground_margin;
        // The velocity is already reversed and cut to 70 percent here. With a margin of 2, a fall
        // at -3 rebounds at 2.1 and flies on, while -2.5 gives 1.75 and starts the tumbling.
        if (o.m_velocity[1] < ground_margin) o.m_user1 = TOB_TUMBLING;
    }
    // The axes cross because the spin was taken from the velocity: movement along z tips the
    // object about x, movement along x about z.
    d.m_rotation[0] += dt * o.m_angular_velocity[2] * 80.0f;
    d.m_rotation[2] -= dt * o.m_angular_velocity[0] * 80.0f;
    obj3d_calc_matrix(o.m_object3d);
    return contact;
}

int tumble_step(int object, int tilt_limit)
{
    c_obj_main& o = main_objects[object];
    c_3dobject& d = body(object);
    const float dt = g_timer.get_elapsed();
    o.m_velocity[0] += dt * (-0.8f * o.m_velocity[0]);
    o.m_velocity[2] += dt * (-0.8f * o.m_velocity[2]);
    d.m_position.x += o.m_velocity[0];
    d.m_position.z += o.m_velocity[2];
    // The spin grows by 15 percent per call, about double after 5, so the object topples faster
    // and faster until a tilt passes the limit.
    o.m_angular_velocity[0] *= 1.15f;
    o.m_angular_velocity[2] *= 1.15f;
    d.m_rotation[0] += dt * o.m_angular_velocity[2] * 50.0f;
    d.m_rotation[2] -= dt * o.m_angular_velocity[0] * 50.0f;
    obj3d_calc_matrix(o.m_object3d);
    const float limit = static_cast<float>(tilt_limit);
    float& x = d.m_rotation[0];
    float& z = d.m_rotation[2];
    // Past the limit the object is laid flat on one side: the tilt is clamped and the other axis
    // cleared. With limit 1024, x 1100 and z 300 become 1024 and 0. X is tested first and wins
    // when both are over.
    if (x > limit)
        x = limit, z = 0;
    else if (x < -limit)
        x = -limit, z = 0;
    else if (z > limit)
        z = limit, x = 0;
    else if (z < -limit)
        z = -limit, x = 0;
    else
        return 0;
    // The matrix computed above holds the tilt before clamping, and an object at rest is not
    // stepped again, so it has to be computed once more here.
    obj3d_calc_matrix(o.m_object3d);
    o.m_user1 = TOB_AT_REST;
    return 1;
}

void tob_disable_speed_cameras(int object)
{
    const int n = g_chunks.m_size;
    int from = main_objects[object].m_chunk;
    // An object without a valid chunk falls back on the player's, as the car that hit it must be
    // close by.
    if (from < 0 || from >= n) from = g_player_chunk;
    for (int i = 0; i < DISABLED_CAMERA_CHUNKS; ++i)
    {
        // The trigger is cleared in the chunk record itself, so road positions that share a record
        // lose it together.
        c_chunk& c = g_chunks[g_road.m_chunks[rceng_wrap_chunk(from + i)]];
        for (std::int32_t& id : c.m_triggers)
            if (id == SPEED_CAMERA_TRIGGER) id = 0;
    }
}

void tob_flyup_cone(int object)
{
    flyup(object, 4.0f, 0, 2.0f, nullptr);
}
void tob_flyup_pole(int object)
{
    flyup(object, 4.2f, 0, 2.0f, nullptr);
}
void tob_flyup_camera_post(int object)
{
    flyup(object, 8.0f, 0, 4.0f, camera_post_hit);
}
void tob_flyup_near(int object)
{
    // The margin of 1 selects the distance test, so this type flies up when the car is near; the
    // other fly-up types pass 0 and need a touch.
    flyup(object, 8.0f, 1.0f, 4.0f, nullptr);
}
void tob_flyup_paper(int object)
{
    flyup(object, 3.5f, 0, 4.2f, paper_hit);
}

void tob_damp_090(int object)
{
    damp(object, 0.9f);
}
void tob_damp_095(int object)
{
    damp(object, 0.95f);
}
void tob_damp_trash(int object)
{
    damp(object, 0.9f);
    touch_flock(object, trash);
}
void tob_damp_mail(int object)
{
    damp(object, 0.9f);
    touch_flock(object, mail);
}
void tob_touch_birds(int object)
{
    touch_flock(object, birds);
}
void tob_touch_leaves(int object)
{
    touch_flock(object, leaves);
}
// Types 18 to 24 register this empty handler where the other types register null.
void tob_collision_none(int) {}
