/*
 * Builds a burst of leaf particles, lets them tumble to the ground and drifts the whole system
 * along the car's heading until it has slowed to a stop. CreateLeafSystem works out drift,
 * direction and count. Update must drift first, because that reports an empty system, then slows
 * the drift and steps the leaves.
 */
#include "game/par_leafs.h"
#include "engine/tmg_main.h"
#include "libraries/dx3d/math3d.h"

#include <new>

namespace
{
constexpr float k_leaf_k = 40.0f;
constexpr float k_slow_down = 100.0f;
const t_par_fall k_fall{9.81f, -0.1f, 0.5f, 0};
} // namespace

CLeafEmitter::CLeafEmitter(const D3DMATRIX& matrix, const D3DVECTOR& velocity,
                           const D3DVECTOR& direction, int count)
    : CEmitter(matrix, velocity, direction)
{
    const D3DVECTOR d = m_direction;
    par_kind_build(
        *this, "par_Leaf", count, [] { return new (std::nothrow) CLeafParticle; },
        [d](int i, const D3DVECTOR& p) -> D3DVECTOR
        {
            // The first leaf goes up almost straight. The others fly outwards, odd ones to one
            // side and even ones to the opposite: p.x = 2 with d.x = 0.5 gives 20 to 40 for odd i
            // and -20 to -40 for even i.
            if (i == 0) return {2.0f * p.x, par_rand_range(5.0f, 10.0f), 2.0f * p.z};
            const float x = par_rand_range(20.0f * p.x, 40.0f * p.x) * d.x;
            const float y = par_rand_range(7.5f, 10.0f);
            const float z = par_rand_range(20.0f * p.z, 40.0f * p.z) * d.z;
            return i % 2 ? D3DVECTOR{x, y, z} : D3DVECTOR{-x, y, -z};
        });
}

bool CLeafEmitter::Update(float dt, float)
{
    if (!par_kind_drift(*this, dt)) return false;
    par_kind_slow_down(m_velocity, k_slow_down, dt);
    const float ground = m_matrix._42;
    return par_kind_step_all(*this,
                             [&](CParticle& p) { return par_kind_fall(p, dt, ground, k_fall); });
}

void CLeafEmitter::Draw()
{
    par_kind_draw(*this, "CLeafEmitter->Draw().");
}

CEmitter* CreateLeafSystem(const D3DMATRIX& matrix, const D3DVECTOR& velocity,
                           const D3DVECTOR& angles)
{
    const D3DVECTOR w = par_turn_to_world(velocity, static_cast<int>(angles.y) & table_mask);
    const D3DVECTOR u{11.0f * w.x, 0.0f, 11.0f * w.z};
    D3DVECTOR direction = par_normalise(u);
    direction.x = -direction.z;
    direction.z = -direction.z;
    const int n = par_particle_count(k_leaf_k, g_timer.get_elapsed());
    return new (std::nothrow) CLeafEmitter(matrix, u, direction, n);
}
