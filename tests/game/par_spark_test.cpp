// The sparks as drawn: one streak per pair, from the first spark to where
// it is a quarter second later, fading at its old end only.
#include "game/par_spark.h"
#include "tests/game/particles_fixture.h"

#include <gtest/gtest.h>

namespace
{
using Sparks = TappedParticles;

TEST_F(Sparks, EachPairIsOneStreakRedAndYellowAtItsNewEndFadingAtItsOld)
{
    g_timer.m_elapsed = 0.1f; // 49 sparks asked for: 24 pairs
    ASSERT_TRUE(create_spark_system_at(g_player_object, g_player_object));
    const CEmitter* e = g_emitters;
    // No update runs after this point, so these pointers stay valid and the positions compared
    // below are the ones that were drawn.
    std::vector<CParticle*> all = particles_of(e);
    ASSERT_EQ(all.size(), 48u);
    const float alphas[3] = {1.0f, 0.5f, 0.0f};
    // Only the first spark of each pair gets a test alpha: pairs 0, 1 and 2 take 1, 0.5 and 0,
    // then the cycle repeats.
    for (size_t i = 0; i < all.size(); i += 2)
        all[i]->m_colour[3] = alphas[(i / 2) % 3];
    draw_tap::draws().clear();
    DrawParticleSystems();
    const std::vector<draw_tap::t_draw>& d = draw_tap::draws();
    ASSERT_EQ(d.size(), 24u) << "one draw per pair";
    for (size_t k = 0; k < d.size(); ++k)
    {
        // Pairing draw k with particles 2k and 2k + 1 relies on the draws coming in list order.
        const CParticle& a = *all[2 * k];
        const D3DVECTOR& b = all[2 * k + 1]->GetPosition();
        ASSERT_EQ(d[k].primitive, plat::PT_TRIANGLESTRIP);
        ASSERT_EQ(d[k].lit.size(), 4u);
        // The fourth vertex repeats the first, so the strip's second triangle covers the same area
        // with the opposite winding.
        const D3DVECTOR at[4] = {b, {b.x + 0.5f, b.y, b.z}, a.GetPosition(), b};
        // Colours are ARGB. The old end is black with its alpha cut to a whole number: 0.5 gives
        // 127, so 0x7F000000.
        const std::uint32_t colour[4] = {0xFFFF0000u, 0xFFFFFF00u,
                                         static_cast<std::uint32_t>(alphas[k % 3] * 255.0f) << 24,
                                         0xFFFF0000u};
        for (int i = 0; i < 4; ++i)
        {
            const plat::RasterLVertex& v = d[k].lit[i];
            EXPECT_FLOAT_EQ(v.x, at[i].x) << k << " " << i;
            EXPECT_FLOAT_EQ(v.y, at[i].y) << k << " " << i;
            EXPECT_FLOAT_EQ(v.z, at[i].z) << k << " " << i;
            EXPECT_EQ(v.color, colour[i]) << std::hex << "pair " << k << " vertex " << i;
            EXPECT_FLOAT_EQ(v.tu, 0.98828125f);
            EXPECT_FLOAT_EQ(v.tv, 0.98828125f);
        }
        // In the emitter's frame, with the effects texture.
        EXPECT_FLOAT_EQ(d[k].world_x(), e->m_matrix._41);
        EXPECT_FLOAT_EQ(d[k].world_y(), e->m_matrix._42);
        EXPECT_FLOAT_EQ(d[k].world_z(), e->m_matrix._43);
        // Together with the non-zero check after the loop, this proves a texture for every draw.
        EXPECT_EQ(d[k].texture, d[0].texture);
    }
    EXPECT_NE(d[0].texture, 0u);
    EXPECT_EQ(read_file("debug.txt").find("QZ EXCEPTION"), std::string::npos);
}
} // namespace
