/*
 * Throws sparks from the player's car, each drawn as a triangle stretched between two particles.
 * The emitter's constructor lists the particles in pairs, a then b, with b starting a quarter of a
 * second further along a's path. Both have the same lifetime and are aged by the same dt, so they
 * die in the same update and the list stays in pairs. Draw depends on that: it steps two particles
 * at a time, and DoDraw takes the next one as the other end.
 */
#include "game/par_spark.h"
#include "engine/obj_main.h"
#include "engine/obj_phys.h"
#include "engine/rceng_main.h"
#include "engine/tmg_main.h"
#include "game/anm_main.h"
#include "game/gfx_prim.h"
#include "game/plr_car.h"
#include "libraries/dx3d/d3dev.h"
#include "libraries/dx3d/math3d.h"
#include "libraries/dx3d/object3d.h"

#include <cmath>
#include <new>

namespace
{
constexpr float k_spark_k = 80.0f;
constexpr float k_quarter_second = 0.25f;
constexpr float k_tex = 0.98828125f;

// The contact point of the last collision turned by the heading of its
// first object, in world axes.
D3DVECTOR turned_contact_point()
{
    const D3DVECTOR p = g_collision.m_point;
    const c_obj_main& o = main_objects[g_collision.m_object1];
    const int heading = static_cast<int>(_d3d_objects[o.m_object3d].m_rotation[1]);
    return par_turn_to_world(p, heading);
}

CSparkParticle* new_spark()
{
    CSparkParticle* p = new (std::nothrow) CSparkParticle;
    rceng_assert(p != nullptr, "%s (%d) Not enough mem for new particle.", SRC_FILE, __LINE__);
    return p;
}
} // namespace

bool CSparkParticle::Update(float dt)
{
    m_age += dt;
    if (m_age > m_lifetime) return false;
    m_velocity.x += dt * m_force.x / m_mass;
    // m_gravity is added, so it has to be negative to pull down. No floor is tested here, and a
    // spark can fall below the emitter's height.
    m_velocity.y += dt * (m_mass * m_gravity + m_force.y) / m_mass;
    m_velocity.z += dt * m_force.z / m_mass;
    m_position.x += dt * m_velocity.x;
    m_position.y += dt * m_velocity.y;
    m_position.z += dt * m_velocity.z;
    const float half = m_lifetime * 0.5f;
    if (m_age > half && half > 0.0f) m_colour[3] = 1.0f - (m_age - half) / half;
    return true;
}

void CSparkParticle::DoDraw()
{
    try
    {
        const CParticle* b = GetNext();
        // Caught further down in this same method, so a missing partner costs a log line and the
        // emitter goes on to its other sparks.
        if (!b) PAR_THROW("CSparkParticle.DoDraw: spark without its pair");
        const D3DVECTOR& pb = b->GetPosition();
        float alpha = m_colour[3];
        // Held within 0 to 1 so that the scaled value fits the top byte of the colour: 0.5 gives
        // 127, or 0x7F.
        alpha = alpha < 0.0f ? 0.0f : (alpha > 1.0f ? 1.0f : alpha);
        D3DLVERTEX v[4];
        // The last corner repeats the first, so the strip's second triangle is the first one
        // facing the other way. With back faces culled, the spark can then still be seen from
        // either side.
        const D3DVECTOR at[4] = {pb, {pb.x + 0.5f, pb.y, pb.z}, m_position, pb};
        const D3DCOLOR colour[4] = {0xFFFF0000u, 0xFFFFFF00u,
                                    static_cast<D3DCOLOR>(alpha * 255.0f) << 24, 0xFFFF0000u};
        for (int i = 0; i < 4; ++i)
        {
            v[i].x = at[i].x, v[i].y = at[i].y, v[i].z = at[i].z;
            v[i].color = colour[i];
            v[i].specular = 0;
            v[i].tu = k_tex, v[i].tv = k_tex;
        }
        GFX_DRAW_LIT(plat::PT_TRIANGLESTRIP, v, 4);
    }
    catch (const par_error& e)
    {
        par_log_exception(e.text, e.file, e.line);
    }
    catch (...)
    {
        par_log_unknown_exception("CSparkParticle->DoDraw().", SRC_FILE, __LINE__);
    }
}

CSparkEmitter::CSparkEmitter(const D3DMATRIX& matrix, const D3DVECTOR& velocity,
                             const D3DVECTOR& direction, int count)
    : CEmitter(matrix, velocity, direction)
{
    m_spread = 1.0f;
    m_texture = gfx_effects_texture();
    // Each turn of the loop makes two particles, so a count of 73 gives 36 pairs. The minimum of 1
    // covers the zero or negative count that a long frame produces.
    int pairs = count / 2;
    if (pairs < 1) pairs = 1;
    CParticle* last = nullptr;
    for (int i = 0; i < pairs; ++i)
    {
        const D3DVECTOR p{par_rand_range(-m_spread, m_spread), 0.0f,
                          par_rand_range(-m_spread, m_spread)};
        // The sideways range widens with the distance from the centre: p.x = 0.5 gives -7.5 to
        // 7.5.
        D3DVECTOR v{par_rand_range(-15.0f * p.x, 15.0f * p.x), par_rand_range(2.0f, 5.0f),
                    par_rand_range(-15.0f * p.z, 15.0f * p.z)};
        v = {v.x * m_direction.x, v.y * m_direction.y, v.z * m_direction.z};
        CSparkParticle* a = new_spark();
        a->m_lifetime = par_rand_range(0.0f, 1.0f);
        a->m_mass = par_rand_range(0.5f, 2.0f);
        a->m_velocity = v;
        a->m_position = p;
        link_particle(last, a);
        CSparkParticle* b = new_spark();
        b->m_lifetime = a->m_lifetime;
        b->m_mass = par_rand_range(0.5f, 2.0f);
        // b starts where v alone would carry a in 0.25 seconds, so a v.y of 4 puts it 1 higher.
        // Its vertical speed already includes the gravity of that time.
        b->m_position = {p.x + k_quarter_second * v.x, p.y + k_quarter_second * v.y,
                         p.z + k_quarter_second * v.z};
        b->m_velocity = {v.x, v.y + k_quarter_second * b->m_gravity, v.z};
        a->InsertAfter(b);
        last = b;
    }
}

bool CSparkEmitter::Update(float dt, float)
{
    m_age += dt;
    if (!m_particles) return false;
    // Positions are relative to the emitter, so moving its matrix carries all the sparks along.
    m_matrix._41 += dt * m_velocity.x;
    m_matrix._42 += dt * m_velocity.y;
    m_matrix._43 += dt * m_velocity.z;
    for (CParticle* p = m_particles; p;)
        p = p->Update(dt) ? p->GetNext() : remove_particle(p);
    return m_particles != nullptr;
}

void CSparkEmitter::Draw()
{
    try
    {
        d3d_device.set_texture(m_texture);
        for (CParticle* p = m_particles; p; p = p->GetNext() ? p->GetNext()->GetNext() : nullptr)
        {
            d3d_device.set_world_transform(m_matrix);
            p->DoDraw();
        }
    }
    catch (const par_error& e)
    {
        par_log_exception(e.text, e.file, e.line);
    }
    catch (...)
    {
        par_log_unknown_exception("CSparkEmitter->Draw().", SRC_FILE, __LINE__);
    }
}

CEmitter* CreateSparkSystem(const D3DMATRIX& matrix, const D3DVECTOR& velocity,
                            const D3DVECTOR& angles)
{
    const int heading = static_cast<int>(angles.y) & table_mask;
    const D3DVECTOR w = par_turn_to_world(velocity, heading);
    D3DVECTOR offset = turned_contact_point();
    // No contact point to speak of: the sparks fly from the car's right rear.
    if (std::fabs(offset.x) < 0.01f && std::fabs(offset.z) < 0.01f)
        offset.x = 8.0f, offset.z = -16.0f;
    const float* car = player_car_world_matrix();
    // The rotation of the given matrix is kept but its place is replaced: the sparks start 5 above
    // the origin of the player's car, shifted sideways by the offset.
    D3DMATRIX m = matrix;
    m._41 = car[12] + offset.x;
    m._42 = car[13] + 5.0f;
    m._43 = car[14] + offset.z;
    const int n = par_particle_count(k_spark_k, g_timer.get_elapsed());
    CEmitter* e =
        new (std::nothrow) CSparkEmitter(m, {6.0f * w.x, 0.0f, 6.0f * w.z}, {1.0f, 1.0f, 1.0f}, n);
    return e;
}
