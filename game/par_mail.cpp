/*
 * Builds a burst of letters that shoot up at 20 to 30, spread gently outwards and drift with the
 * velocity of the object that hit them. CreateMailSystem turns that velocity into world axes and
 * drops its height, so the system drifts level while the letters fall.
 */
#include "game/par_mail.h"
#include "engine/tmg_main.h"
#include "libraries/dx3d/math3d.h"

#include <new>

namespace
{
constexpr float k_mail_k = 40.0f;
constexpr float k_slow_down = 0.99f;
const t_par_fall k_fall{20.0f, -0.05f, 0.25f, 0};
} // namespace

CMailEmitter::CMailEmitter(const D3DMATRIX& matrix, const D3DVECTOR& velocity,
                           const D3DVECTOR& direction, int count)
    : CEmitter(matrix, velocity, direction)
{
    par_kind_build(
        *this, "par_mail", count, [] { return new (std::nothrow) CMailParticle; },
        [](int, const D3DVECTOR& p) -> D3DVECTOR {
            return {2.0f * p.x, par_rand_range(20.0f, 30.0f), 2.0f * p.z};
        });
}

bool CMailEmitter::Update(float dt, float)
{
    if (!par_kind_drift(*this, dt)) return false;
    // A factor per update, in which dt plays no part: a drift of 10 is 9.9 after one update and
    // about 5 after 69.
    m_velocity.x *= k_slow_down;
    m_velocity.z *= k_slow_down;
    const float ground = m_matrix._42;
    return par_kind_step_all(*this,
                             [&](CParticle& p) { return par_kind_fall(p, dt, ground, k_fall); });
    return true;
}

void CMailEmitter::Draw()
{
    par_kind_draw(*this, "CMailEmitter->Draw().");
}

CEmitter* CreateMailSystem(const D3DMATRIX& matrix, const D3DVECTOR& velocity,
                           const D3DVECTOR& angles)
{
    const D3DVECTOR w = par_turn_to_world(velocity, static_cast<int>(angles.y) & table_mask);
    const D3DVECTOR u{w.x, 0.0f, w.z};
    const int n = par_particle_count(k_mail_k, g_timer.get_elapsed());
    return new (std::nothrow) CMailEmitter(matrix, u, par_normalise(u), n);
}
