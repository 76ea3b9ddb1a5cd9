/*
 * Builds a burst of particles thrown up and outwards, then on each update moves and slows the
 * emitter before its particles fall and bounce. CreateTrashSystem derives the speed and count, and
 * the par_kind helpers do the shared work.
 */
#include "game/par_trash.h"
#include "engine/tmg_main.h"
#include "libraries/dx3d/math3d.h"

#include <new>

namespace
{
constexpr float k_trash_k = 35.0f;
constexpr float k_slow_down = 50.0f;
const t_par_fall k_fall{150.0f, -0.05f, 0.25f, 1};
} // namespace

CTrashEmitter::CTrashEmitter(const D3DMATRIX& matrix, const D3DVECTOR& velocity,
                             const D3DVECTOR& direction, int count)
    : CEmitter(matrix, velocity, direction)
{
    par_kind_build(
        *this, "par_trash", count, [] { return new (std::nothrow) CTrashParticle; },
        [](int, const D3DVECTOR& p) -> D3DVECTOR {
            // Only the sideways parts follow p, doubled; the upward speed is random, so pieces
            // peak at different heights.
            return {2.0f * p.x, par_rand_range(70.0f, 100.0f), 2.0f * p.z};
        });
}

// Trash lands on the player car's height, not the emitter's.
bool CTrashEmitter::Update(float dt, float reference_height)
{
    // False here ends the update before any particle is stepped.
    if (!par_kind_drift(*this, dt)) return false;
    par_kind_slow_down(m_velocity, k_slow_down, dt);
    return par_kind_step_all(*this, [&](CParticle& p)
                             { return par_kind_fall(p, dt, reference_height, k_fall); });
    return true;
}

void CTrashEmitter::Draw()
{
    par_kind_draw(*this, "CTrashEmitter->Draw().");
}

CEmitter* CreateTrashSystem(const D3DMATRIX& matrix, const D3DVECTOR& velocity,
                            const D3DVECTOR& angles)
{
    // The mask wraps the whole-degree-of-table angle into the table's range before the turn.
    const D3DVECTOR w = par_turn_to_world(velocity, static_cast<int>(angles.y) & table_mask);
    // The car's vertical speed is dropped, so a jump or a dip does not alter the throw.
    const D3DVECTOR u{6.0f * w.x, 0.0f, 6.0f * w.z};
    const int n = par_particle_count(k_trash_k, g_timer.get_elapsed());
    return new (std::nothrow) CTrashEmitter(matrix, u, par_normalise(u), n);
}
