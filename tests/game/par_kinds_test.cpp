// The six particle kinds with the demo's particle animations: their sizes by
// the frame time, the spark pairs, where each kind comes to rest, the bird
// wings, the system limit through the wrappers, and the rain step's seed.
#include "engine/obj_phys.h"
#include "game/par_birds.h"
#include "game/par_main.h"
#include "game/par_spark.h"
#include "game/prt_main.h"
#include "platform/core/clock.h"
#include "platform/core/process.h"
#include "tests/game/effects_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
class ParticleKinds : public Effects
{
  protected:
    void SetUp() override
    {
        Effects::SetUp();
        DeleteParticleSystems(); // each test counts the systems and particles of its own
        // The particles' speeds and sizes are random: every test draws the
        // same ones, whatever an earlier test drew.
        plat::srand(1);
        g_gfx_particles = 1;
        g_collision = c_collision{};
        g_collision.m_object1 = g_player_object;
    }
    void TearDown() override
    {
        DeleteParticleSystems();
        Effects::TearDown();
    }
    static int particles(const CEmitter* e)
    {
        int n = 0;
        for (const CParticle* p = e->m_particles; p; p = p->GetNext())
            ++n;
        return n;
    }
    static void update(float dt, float height)
    {
        D3DMATRIX m = par_identity();
        m._42 = height;
        UpdateParticleSystems(dt, &m._11);
    }
};

TEST_F(ParticleKinds, EachKindsSizeFollowsTheFrameTime)
{
    struct Case
    {
        bool (*create)(int, int);
        float k;
    };
    const Case cases[] = {{create_spark_system_at, 80}, {create_leaf_system_at, 40},
                          {create_bird_system_at, 35},  {create_mail_system_at, 40},
                          {create_trash_system_at, 35}, {create_paper_system_at, 35}};
    for (float dt : {0.1f, 0.02f})
    {
        g_timer.m_elapsed = dt;
        for (const Case& c : cases)
        {
            ASSERT_TRUE(c.create(g_player_object, g_player_object));
            const int n = static_cast<int>(c.k - 307.6923f * dt);
            // Sparks come in pairs: 24 pairs at 0.1 s, 36 at 0.02 s.
            EXPECT_EQ(particles(g_emitters), c.k == 80 ? n / 2 * 2 : n) << c.k << " at " << dt;
            DeleteParticleSystems();
        }
    }
}

TEST_F(ParticleKinds, ASparkPairIsAStreakToWhereTheFirstIsAQuarterSecondLater)
{
    ASSERT_TRUE(create_spark_system_at(g_player_object, g_player_object));
    const CEmitter* e = g_emitters;
    // No contact point: the sparks fly from the car's right rear, 5 above it.
    EXPECT_FLOAT_EQ(e->m_matrix._41, 8.0f);
    EXPECT_FLOAT_EQ(e->m_matrix._42, 5.0f);
    EXPECT_FLOAT_EQ(e->m_matrix._43, -16.0f);
    for (const CParticle* a = e->m_particles; a; a = a->GetNext()->GetNext())
    {
        const CParticle* b = a->GetNext();
        ASSERT_NE(b, nullptr);
        EXPECT_FLOAT_EQ(b->m_lifetime, a->m_lifetime);
        EXPECT_FLOAT_EQ(b->m_position.x, a->m_position.x + 0.25f * a->m_velocity.x);
        EXPECT_FLOAT_EQ(b->m_position.y, 0.25f * a->m_velocity.y);
        EXPECT_FLOAT_EQ(b->m_velocity.y, a->m_velocity.y - 2.5f);
        EXPECT_LE(std::fabs(a->m_position.x), 1.0f); // spread 1
    }
    // A contact point turned by the first object's heading: a quarter turn
    // takes (0, 0, 10) to world -x.
    DeleteParticleSystems();
    g_collision.m_point = {0.0f, 0.0f, 10.0f};
    _d3d_objects[main_objects[g_player_object].m_object3d].m_rotation[1] = 1024.0f;
    ASSERT_TRUE(create_spark_system_at(g_player_object, g_player_object));
    EXPECT_NEAR(g_emitters->m_matrix._41, -10.0f, 1e-4f);
    EXPECT_NEAR(g_emitters->m_matrix._43, 0.0f, 1e-4f);
    // A contact point at negative x alone is a real one (the test takes
    // absolute values).
    DeleteParticleSystems();
    g_collision.m_point = {0.0f, 0.0f, 0.0f};
    _d3d_objects[main_objects[g_player_object].m_object3d].m_rotation[1] = 0.0f;
    g_collision.m_point = {-3.0f, 0.0f, -0.001f};
    ASSERT_TRUE(create_spark_system_at(g_player_object, g_player_object));
    EXPECT_NEAR(g_emitters->m_matrix._41, -3.0f, 1e-4f);
}

TEST_F(ParticleKinds, LeavesMailAndPaperLieAtTheirEmitterTrashOnTheCarsHeightBirdsFly)
{
    struct Case
    {
        bool (*create)(int, int);
        float rest;  // height they come to rest at, -1 birds
        bool landed; // all have landed after 3.5 s
    };
    // The car stands at height 0; the reference height handed in is 3.
    // Paper flies up to 45 units under normal gravity: some are still up;
    // trash bounces until it is slow.
    const Case cases[] = {{create_leaf_system_at, 0.1f, true},
                          {create_mail_system_at, 0.1f, true},
                          {create_paper_system_at, 0.1f, false},
                          {create_trash_system_at, 3.1f, false},
                          {create_bird_system_at, -1.0f, false}};
    for (const Case& c : cases)
    {
        ASSERT_TRUE(c.create(g_player_object, g_player_object));
        update(0.02f, 3.0f);
        // The system draws its particles' meshes.
        d3d_device.device()->reset_stats();
        DrawParticleSystems();
        EXPECT_GT(d3d_device.device()->stats().triangles, 0u) << c.rest;
        for (int i = 0; i < 175; ++i) // 3.5 s: leaves, mail and paper have landed, none died
            update(0.02f, 3.0f);
        ASSERT_NE(g_emitters, nullptr);
        for (const CParticle* p = g_emitters->m_particles; p; p = p->GetNext())
            if (c.rest >= 0 && !c.landed)
            {
                // Never below its ground but by the last step's fall: a piece
                // is caught on the step after the one that took it down.
                const float fall = 0.02f * std::fabs(p->m_velocity.y);
                EXPECT_GE(p->m_position.y, c.rest - fall - 1e-4f);
            }
            else if (c.rest >= 0)
            {
                EXPECT_FLOAT_EQ(p->m_position.y, c.rest);
                EXPECT_EQ(p->m_angles.x, 0.0f);
                EXPECT_EQ(p->m_angles.z, 0.0f);
            }
            else
            {
                EXPECT_GT(p->m_position.y, 50.0f);
                EXPECT_GE(p->m_frame, 0);
                EXPECT_LE(p->m_frame, 2);
            }
        for (int i = 0; i < 300; ++i) // 6 s more: all have died, the system is gone
            update(0.02f, 3.0f);
        EXPECT_EQ(g_emitters, nullptr);
    }
}

TEST_F(ParticleKinds, BirdWingsFlapUpToTheLastFrameAndBack)
{
    ASSERT_TRUE(create_bird_system_at(g_player_object, g_player_object));
    auto* bird = static_cast<CBirdParticle*>(g_emitters->m_particles);
    bird->m_frame = 0;
    bird->m_flap_direction = 0;
    bird->m_flap_timer = 0.0f;
    int frames[8];
    for (int& f : frames)
    {
        bird->flap(0.03f);
        f = bird->m_frame;
    }
    // The first step only starts the timer; then one frame per step.
    const int expected[8] = {0, 1, 2, 1, 0, 1, 2, 1};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(frames[i], expected[i]) << i;
}

TEST_F(ParticleKinds, TheHundredAndFirstSystemWaitsUntilOneHasFinished)
{
    g_timer.m_elapsed = 0.1f;
    for (int i = 0; i < PAR_MAX_SYSTEMS; ++i)
        ASSERT_TRUE(create_bird_system_at(g_player_object, g_player_object));
    EXPECT_FALSE(create_leaf_system_at(g_player_object, g_player_object));
    g_emitters = g_emitters->Remove();
    EXPECT_TRUE(create_leaf_system_at(g_player_object, g_player_object));
    EXPECT_EQ(par_system_count(), PAR_MAX_SYSTEMS);
}

TEST_F(ParticleKinds, TheRainStepReseedsOnlyWithParticlesOn)
{
    for (int on : {0, 1})
    {
        g_gfx_particles = on;
        plat::srand(on ? plat::tick_count() / 1000u : 1234u);
        const int expected = plat::rand();
        plat::srand(1234);
        init_particle_emitters();
        // Off: the start-up seed stays; on: the virtual clock's second.
        EXPECT_EQ(plat::rand(), expected) << on;
    }
}
} // namespace
