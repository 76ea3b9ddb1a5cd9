/*
 * Supplies the steps that particle emitters share: building the particle list, falling and
 * bouncing, drifting, stepping, slowing down and drawing. An emitter builds its list first; on an
 * update par_kind_drift moves the emitter and par_kind_step_all runs a step on each particle,
 * removing those whose step returns false. A particle's x and z are relative to the emitter, but
 * its y is a world height, and building, falling and drawing all depend on this.
 */
#include "game/par_kind.h"
#include "engine/rceng_main.h"
#include "game/anm_main.h"
#include "libraries/dx3d/animsys.h"
#include "libraries/dx3d/d3dev.h"
#include "libraries/dx3d/mesh.h"

#include <cmath>

namespace
{
// The order of these heights matters: a start at 0.12 lies above the landed limit of 0.11, so a
// particle can fall first, while lying at 0.1 is below it, so a resting particle keeps counting as
// landed.
constexpr float k_start_height = 0.12f;
constexpr float k_landed = 0.11f;
constexpr float k_lying = 0.1f;
constexpr float k_bounce_speed = 3.0f;

float tumble(const t_par_fall& f)
{
    return par_rand_range(f.m_tumble_low, f.m_tumble_high);
}
} // namespace

void CKindParticle::DoDraw()
{
    const frame3d_t& f = frame3d_ptr[anim_frame_slot(m_anim, m_frame)];
    mesh_draw_textured(f.mesh, f.texture);
}

void par_kind_build(CEmitter& e, const char* anim, int n, const std::function<CParticle*()>& make,
                    const t_par_start_velocity& velocity)
{
    const int index = g_anim_system.find_anim_name_index(anim);
    const int frames = anims3d_ptr[index].frame_count;
    CParticle* last = nullptr;
    for (int i = 0; i < n; ++i)
    {
        CParticle* p = make();
        rceng_assert(p != nullptr, "%s (%d) Not enough mem for new Particle", SRC_FILE, __LINE__);
        p->m_position = {par_rand_range(-e.m_spread, e.m_spread), e.m_matrix._42 + k_start_height,
                         par_rand_range(-e.m_spread, e.m_spread)};
        p->m_mass = 1.0f;
        p->m_lifetime = par_rand_range(4.0f, 8.0f);
        // The position is set before this call because the velocity function may use it, as the
        // birds do.
        p->m_velocity = velocity(i, p->m_position);
        p->m_anim = index;
        // rand() at its top gives the frame count itself: the last frame.
        int frame = static_cast<int>(par_rand_range(0.0f, static_cast<float>(frames)));
        if (frame >= frames) frame = frames - 1;
        p->m_frame = frame < 0 ? 0 : frame;
        // Appending behind the last particle keeps the list in creation order; the first one
        // becomes the head.
        if (last)
            last->InsertAfter(p);
        else
            e.m_particles = p;
        last = p;
    }
}

bool par_kind_fall(CParticle& p, float dt, float ground, const t_par_fall& f)
{
    p.m_age += dt;
    if (p.m_age > p.m_lifetime) return false;
    if (ground + k_landed >= p.m_position.y)
    {
        if (f.m_bounce && std::fabs(p.m_velocity.y) >= k_bounce_speed)
        {
            // Lifted back above the landed limit, so the next step moves it upwards instead of
            // landing it again. A fall speed of -10 with a factor of 0.5 leaves at +5.
            p.m_position.y = ground + k_start_height;
            p.m_velocity.y *= -par_rand_range(0.5f, 0.9f);
            return true;
        }
        if (f.m_bounce) p.m_velocity = {};
        p.m_position.y = ground + k_lying;
        // Dropping x and z lays the particle flat, while y keeps the heading it tumbled to.
        p.m_angles.x = 0.0f;
        p.m_angles.z = 0.0f;
        return true;
    }
    p.m_velocity.x += dt * p.m_force.x / p.m_mass;
    // Gravity is multiplied by the mass and divided by it again, so it accelerates light and heavy
    // particles alike.
    p.m_velocity.y += dt * (p.m_force.y - p.m_mass * f.m_gravity) / p.m_mass;
    p.m_velocity.z += dt * p.m_force.z / p.m_mass;
    p.m_position.x += dt * p.m_velocity.x;
    p.m_position.y += dt * p.m_velocity.y;
    p.m_position.z += dt * p.m_velocity.z;
    // The tumble is a random amount per call and is not scaled by dt.
    p.m_angles.x += tumble(f);
    p.m_angles.y += tumble(f);
    p.m_angles.z += tumble(f);
    return true;
}

bool par_kind_drift(CEmitter& e, float dt)
{
    e.m_age += dt;
    if (!e.m_particles) return false;
    // Moving the matrix carries the particles along in x and z; their world height y is
    // unaffected.
    e.m_matrix._41 += dt * e.m_velocity.x;
    e.m_matrix._42 += dt * e.m_velocity.y;
    e.m_matrix._43 += dt * e.m_velocity.z;
    return true;
}

bool par_kind_step_all(CEmitter& e, const std::function<bool(CParticle&)>& step)
{
    // The loop relies on remove_particle returning the particle to go on with, as a removed one
    // must not be asked for its next.
    for (CParticle* p = e.m_particles; p;)
        p = step(*p) ? p->GetNext() : e.remove_particle(p);
    return e.m_particles != nullptr;
}

void par_kind_slow_down(D3DVECTOR& u, float rate, float dt)
{
    const float length = std::sqrt(u.x * u.x + u.z * u.z);
    if (length <= 0.0f) return;
    // Shortens the horizontal speed and keeps its direction: (3, 4) with rate 10 and dt 0.1 goes
    // from length 5 to 4, giving (2.4, 3.2). It stops at 0 rather than reversing.
    float slower = length - rate * dt;
    if (slower < 0.0f) slower = 0.0f;
    u.x = u.x / length * slower;
    u.z = u.z / length * slower;
}

void par_kind_draw(CEmitter& e, const char* name)
{
    try
    {
        for (CParticle* p = e.m_particles; p; p = p->GetNext())
        {
            // A fresh copy for each particle, so that one particle's rotation does not carry over
            // to the next.
            D3DMATRIX m = e.m_matrix;
            m._41 = e.m_matrix._41 + p->m_position.x;
            m._42 = p->m_position.y;
            m._43 = e.m_matrix._43 + p->m_position.z;
            par_apply_rotations(m, p->m_angles);
            d3d_device.set_world_transform(m);
            p->DoDraw();
        }
    }
    catch (const par_error& x)
    {
        // An exception ends the drawing of this emitter's remaining particles but is only logged,
        // so the caller carries on.
        par_log_exception(x.text, x.file, x.line);
    }
    catch (...)
    {
        par_log_unknown_exception(name, SRC_FILE, __LINE__);
    }
}
