/*
 * Builds a burst of paper sheets that shoot up at 20 to 30 and tumble down while the system drifts
 * level at 11 times the speed of the object that hit them. The drift is strong but brief, because
 * Update takes a fixed amount of speed off it per second.
 */
#include "game/par_paper.h"
#include "engine/tmg_main.h"
#include "libraries/dx3d/math3d.h"

#include <new>

namespace
{
constexpr float k_paper_k = 35.0f;
constexpr float k_slow_down = 150.0f;
const t_par_fall k_fall{9.81f, -0.05f, 0.25f, 0};
} // namespace

CPaperEmitter::CPaperEmitter(const D3DMATRIX& matrix, const D3DVECTOR& velocity,
                             const D3DVECTOR& direction, int count)
    : CEmitter(matrix, velocity, direction)
{
    par_kind_build(
        *this, "par_paper", count, [] { return new (std::nothrow) CPaperParticle; },
        [](int, const D3DVECTOR& p) -> D3DVECTOR {
            return {2.0f * p.x, par_rand_range(20.0f, 30.0f), 2.0f * p.z};
        });
}

bool CPaperEmitter::Update(float dt, float)
{
    if (!par_kind_drift(*this, dt)) return false;
    par_kind_slow_down(m_velocity, k_slow_down, dt);
    const float ground = m_matrix._42;
    return par_kind_step_all(*this,
                             [&](CParticle& p) { return par_kind_fall(p, dt, ground, k_fall); });
    return true;
}

void CPaperEmitter::Draw()
{
    par_kind_draw(*this, "CPaperEmitter->Draw().");
}

CEmitter* CreatePaperSystem(const D3DMATRIX& matrix, const D3DVECTOR& velocity,
                            const D3DVECTOR& angles)
{
    const D3DVECTOR w = par_turn_to_world(velocity, static_cast<int>(angles.y) & table_mask);
    // Only the drift is multiplied by 11; the direction handed on below keeps the plain turned
    // velocity and is not normalised.
    const D3DVECTOR u{11.0f * w.x, 0.0f, 11.0f * w.z};
    const int n = par_particle_count(k_paper_k, g_timer.get_elapsed());
    return new (std::nothrow) CPaperEmitter(matrix, u, {w.x, 0.0f, w.z}, n);
}
