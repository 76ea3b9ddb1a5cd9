// Trash: it lands on the player car's height and bounces back up by a
// random half to nine tenths of its speed until it is slow.
#include "game/par_trash.h"
#include "tests/game/particles_fixture.h"

#include <gtest/gtest.h>

namespace
{
using Trash = TappedParticles;

TEST_F(Trash, ALandingPieceBouncesByAHalfToNineTenthsAndASlowOneLiesStill)
{
    g_timer.m_elapsed = 0.02f; // 28 pieces
    CEmitter* e = adopt(CreateTrashSystem(par_identity(), {}, {}));
    ASSERT_NE(e, nullptr);
    const std::vector<CParticle*> all = particles_of(e);
    ASSERT_EQ(all.size(), 28u);
    for (CParticle* p : all)
    {
        p->m_position.y = 3.05f; // within 0.11 of the ground at 3
        p->m_velocity = {1.0f, -10.0f, 1.0f};
    }
    ASSERT_TRUE(e->Update(0.02f, 3.0f));
    float low = 100.0f, high = -100.0f;
    for (const CParticle* p : all)
    {
        EXPECT_FLOAT_EQ(p->m_position.y, 3.12f);
        EXPECT_GE(p->m_velocity.y, 5.0f - 1e-4f);
        EXPECT_LE(p->m_velocity.y, 9.0f + 1e-4f);
        low = p->m_velocity.y < low ? p->m_velocity.y : low;
        high = p->m_velocity.y > high ? p->m_velocity.y : high;
    }
    EXPECT_GT(high - low, 1.0f) << "each bounce draws its own factor";
    // Below a vertical speed of 3 it comes to rest on the ground.
    for (CParticle* p : all)
    {
        p->m_position.y = 3.05f;
        p->m_velocity = {1.0f, -2.9f, 1.0f};
    }
    ASSERT_TRUE(e->Update(0.02f, 3.0f));
    for (const CParticle* p : all)
    {
        EXPECT_FLOAT_EQ(p->m_position.y, 3.1f);
        EXPECT_EQ(p->m_velocity.x, 0.0f);
        EXPECT_EQ(p->m_velocity.y, 0.0f);
        EXPECT_EQ(p->m_velocity.z, 0.0f);
    }
}
} // namespace
