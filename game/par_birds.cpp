/*
 * Creates and moves a flock of birds on top of the shared par_kind routines. CreateBirdSystem
 * works out the flock's velocity and size, and the CBirdEmitter constructor has par_kind_build
 * make the birds, each with its own velocity. Update then drifts the emitter and ages, moves and
 * flaps each bird, returning false once none are left.
 */
#include "game/par_birds.h"
#include "engine/tmg_main.h"
#include "libraries/dx3d/animsys.h"
#include "libraries/dx3d/math3d.h"

#include <new>

namespace
{
constexpr float k_bird_k = 35.0f;
constexpr float k_spread = 20.0f;
constexpr float k_flap_time = 0.025f;
} // namespace

void CBirdParticle::flap(float dt)
{
    if (m_flap_timer > k_flap_time)
    {
        // With three frames the wings run 0, 1, 2, 1, 0: the direction turns in the same step that
        // reaches an end, so no end frame is shown twice.
        const int last = anims3d_ptr[m_anim].frame_count - 1;
        if (m_flap_direction == 0)
        {
            if (m_frame < last) ++m_frame;
            if (m_frame >= last) m_flap_direction = 1;
        }
        else
        {
            if (m_frame > 0) --m_frame;
            if (m_frame <= 0) m_flap_direction = 0;
        }
        // The excess time is dropped, so a long dt still gives at most one frame step per call.
        m_flap_timer = 0.0f;
    }
    m_flap_timer += dt;
}

CBirdEmitter::CBirdEmitter(const D3DMATRIX& matrix, const D3DVECTOR& velocity,
                           const D3DVECTOR& direction, int count)
    : CEmitter(matrix, velocity, direction)
{
    m_spread = k_spread;
    par_kind_build(
        *this, "par_Bird", count,
        []() -> CParticle*
        {
            CBirdParticle* b = new (std::nothrow) CBirdParticle;
            if (b)
            {
                // Random timer starts keep the birds from flapping in unison.
                b->m_flap_timer = par_rand_range(0.0f, 0.1f);
                b->m_flap_direction = static_cast<int>(par_rand_range(0.0f, 1.0f));
            }
            return b;
        },
        [](int, const D3DVECTOR& p) -> D3DVECTOR {
            // The sideways speed grows with the distance from the centre, so the flock fans out: a
            // bird at x 5, z -10 gets 20 and -40.
            return {4.0f * p.x, par_rand_range(20.0f, 30.0f), 4.0f * p.z};
        });
}

// Birds never land: they fly on at their start velocity.
bool CBirdEmitter::Update(float dt, float)
{
    if (!par_kind_drift(*this, dt)) return false;
    return par_kind_step_all(*this,
                             [dt](CParticle& p)
                             {
                                 p.m_age += dt;
                                 if (p.m_age > p.m_lifetime) return false;
                                 p.m_position.x += dt * p.m_velocity.x;
                                 p.m_position.y += dt * p.m_velocity.y;
                                 p.m_position.z += dt * p.m_velocity.z;
                                 // The cast holds because the constructor's make function creates
                                 // nothing but CBirdParticle.
                                 static_cast<CBirdParticle&>(p).flap(dt);
                                 return true;
                             });
}

void CBirdEmitter::Draw()
{
    par_kind_draw(*this, "CBirdEmitter->Draw().");
}

CEmitter* CreateBirdSystem(const D3DMATRIX& matrix, const D3DVECTOR& velocity,
                           const D3DVECTOR& angles)
{
    const D3DVECTOR w = par_turn_to_world(velocity, static_cast<int>(angles.y) & table_mask);
    // Only the horizontal part of the turned velocity is used; the climb is fixed. A w of (1, 0,
    // 0) gives u (11, 5, 0).
    const D3DVECTOR u{11.0f * w.x, 5.0f, 11.0f * w.z};
    const int n = par_particle_count(k_bird_k, g_timer.get_elapsed());
    return new (std::nothrow) CBirdEmitter(matrix, u, par_normalise(u), n);
}
