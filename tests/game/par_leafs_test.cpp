// Leaves: the direction the burst is thrown in, and each leaf drawn turned
// by its own tumble angles where it flies.
#include "game/par_leafs.h"
#include "tests/game/particles_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Leaves = TappedParticles;

// A hit at (3, 0, 4) with no heading: the system drifts 11 times that way,
// and its direction is that way normalised, (0.6, 0, 0.8), with x and z
// both made minus its z: the leaves are thrown out sideways by it.
TEST_F(Leaves, TheBurstIsThrownAlongMinusTheHitsZInBothXAndZ)
{
    g_timer.m_elapsed = 0.02f; // 33 leaves
    D3DMATRIX m = par_identity();
    m._41 = 10.0f, m._42 = 2.0f, m._43 = 20.0f;
    CEmitter* e = adopt(CreateLeafSystem(m, {3.0f, 0.0f, 4.0f}, {0.0f, 0.0f, 0.0f}));
    ASSERT_NE(e, nullptr);
    EXPECT_FLOAT_EQ(e->m_velocity.x, 33.0f);
    EXPECT_FLOAT_EQ(e->m_velocity.z, 44.0f);
    EXPECT_NEAR(e->m_direction.x, -0.8f, 1e-6f);
    EXPECT_NEAR(e->m_direction.y, 0.0f, 1e-6f);
    EXPECT_NEAR(e->m_direction.z, -0.8f, 1e-6f);
    const std::vector<CParticle*> all = particles_of(e);
    ASSERT_EQ(all.size(), 33u);
    // The first leaf rises at twice its start offset; then odd leaves fly
    // 20 to 40 times their offset along the direction, even ones against it.
    EXPECT_FLOAT_EQ(all[0]->m_velocity.x, 2.0f * all[0]->m_position.x);
    int checked = 0;
    for (size_t i = 1; i < all.size(); ++i)
    {
        const CParticle& p = *all[i];
        const float sign = i % 2 ? 1.0f : -1.0f;
        if (std::fabs(p.m_position.x) > 0.05f)
        {
            const float r = sign * p.m_velocity.x / (-0.8f * p.m_position.x);
            EXPECT_GE(r, 20.0f - 1e-3f) << i;
            EXPECT_LE(r, 40.0f + 1e-3f) << i;
            ++checked;
        }
        if (std::fabs(p.m_position.z) > 0.05f)
        {
            const float r = sign * p.m_velocity.z / (-0.8f * p.m_position.z);
            EXPECT_GE(r, 20.0f - 1e-3f) << i;
            EXPECT_LE(r, 40.0f + 1e-3f) << i;
            ++checked;
        }
        EXPECT_GE(p.m_velocity.y, 7.5f);
        EXPECT_LE(p.m_velocity.y, 10.0f);
    }
    EXPECT_GT(checked, 30);
}

// Each leaf is drawn at the emitter's place plus its own x and z, at its
// own height, turned about z, then y, then x by its angles.
TEST_F(Leaves, EachLeafIsDrawnWhereItIsTurnedByItsOwnAngles)
{
    g_timer.m_elapsed = 0.1f; // 9 leaves
    D3DMATRIX m = par_identity();
    m._41 = 10.0f, m._42 = 2.0f, m._43 = 20.0f;
    CEmitter* e = adopt(CreateLeafSystem(m, {3.0f, 0.0f, 4.0f}, {0.0f, 0.0f, 0.0f}));
    ASSERT_NE(e, nullptr);
    const std::vector<CParticle*> all = particles_of(e);
    for (size_t i = 0; i < all.size(); ++i)
        all[i]->m_angles = {0.3f * static_cast<float>(i + 1), 0.5f, -0.2f * static_cast<float>(i)};
    draw_tap::draws().clear();
    DrawParticleSystems();
    const std::vector<draw_tap::t_draw>& d = draw_tap::draws();
    ASSERT_EQ(d.size(), all.size()) << "one mesh draw per leaf";
    for (size_t i = 0; i < all.size(); ++i)
    {
        const CParticle& p = *all[i];
        D3DMATRIX want = e->m_matrix;
        want._41 += p.m_position.x;
        want._42 = p.m_position.y;
        want._43 += p.m_position.z;
        D3DMATRIX turned = want;
        par_apply_rotations(turned, p.m_angles);
        const float* w = &turned._11;
        for (int j = 0; j < 16; ++j)
            EXPECT_NEAR(d[i].world[j], w[j], 1e-4f) << "leaf " << i << " element " << j;
        EXPECT_GT(std::fabs(d[i].world[1]), 0.05f) << "turned, not only placed";
    }
}
} // namespace
