// The particle core: the system list and its limit, the base particle's
// step, removal from both lists, the exception lines and the shared maths.
#include "game/gm_settings.h"
#include "game/par_main.h"
#include "libraries/dx3d/math3d.h"
#include "libraries/dxdraw/msg.h"
#include "platform/core/process.h"
#include "tests/common/temp_dir.h"
#include "tests/game/particles_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
// A system of base particles that can be told to throw from its update.
class TestEmitter : public CEmitter
{
  public:
    explicit TestEmitter(int particles = 1, float lifetime = 1.0f)
        : CEmitter(par_identity(), {}, {1, 1, 1})
    {
        CParticle* last = nullptr;
        for (int i = 0; i < particles; ++i)
        {
            CParticle* p = new CParticle;
            p->m_lifetime = lifetime;
            p->m_position = {0.0f, 10.0f, 0.0f};
            link_particle(last, p);
            last = p;
        }
    }
    bool Update(float dt, float height) override
    {
        ++m_updates;
        m_height = height;
        if (m_throw == 1) PAR_THROW("boom");
        if (m_throw == 2) throw 42;
        m_age += dt;
        if (!m_particles) return false;
        for (CParticle* p = m_particles; p;)
            p = p->Update(dt) ? p->GetNext() : remove_particle(p);
        return m_particles != nullptr;
    }
    int m_updates = 0;
    int m_throw = 0;
    float m_height = 0.0f;
};

std::vector<TestEmitter*> fill(int n, int particles = 1, float lifetime = 1.0f)
{
    std::vector<TestEmitter*> out;
    for (int i = 0; i < n; ++i)
    {
        auto* e = new TestEmitter(particles, lifetime);
        if (!g_emitters)
            g_emitters = e;
        else
        {
            CEmitter* last = g_emitters;
            while (last->GetNext())
                last = last->GetNext();
            last->Add(e);
        }
        out.push_back(e);
    }
    return out;
}

class ParticleCore : public TempDirTest
{
  protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        math3d_init(4096);
        DeleteParticleSystems(); // each test counts the systems and particles of its own
        g_gfx_particles = 1;
        set_log_output(0, 1);
    }
    void TearDown() override
    {
        DeleteParticleSystems();
        set_log_output(0, 0);
        TempDirTest::TearDown();
    }
    static void update(float dt, float height = 0.0f)
    {
        D3DMATRIX m = par_identity();
        m._42 = height;
        UpdateParticleSystems(dt, &m._11);
    }
};

TEST_F(ParticleCore, CreationIsRefusedWhenOffAtTheLimitAndForUnknownTypes)
{
    t_par_create p;
    p.m_matrix = par_identity();
    struct Case
    {
        int particles_option, existing, type;
    };
    const Case cases[] = {
        {0, 0, PAR_SPARK},              // particles off: nothing is made, the list stays empty
        {1, 100, PAR_SPARK},            // the 101st system
        {1, 100, PAR_PAPER}, {1, 0, 0}, // types outside 1..6
        {1, 0, 7},
    };
    for (const Case& c : cases)
    {
        g_gfx_particles = c.particles_option;
        fill(c.existing);
        p.m_type = c.type;
        EXPECT_FALSE(CreateParticleSystem(p)) << c.existing << " " << c.type;
        EXPECT_EQ(par_system_count(), c.existing);
        DeleteParticleSystems();
        EXPECT_EQ(g_emitters, nullptr);
    }
    EXPECT_EQ(read_file("debug.txt").find("QZ EXCEPTION"), std::string::npos);
}

TEST_F(ParticleCore, ABaseParticleFallsBouncesFadesAndDiesAtItsLifetime)
{
    CParticle p;
    p.m_lifetime = 2.0f;
    p.m_position = {0.0f, 5.0f, 0.0f};
    p.m_velocity = {1.0f, 0.0f, 0.0f};
    ASSERT_TRUE(p.Update(0.5f));
    EXPECT_FLOAT_EQ(p.m_velocity.y, -9.81f * 0.5f);
    EXPECT_FLOAT_EQ(p.m_position.x, 0.5f);
    EXPECT_FLOAT_EQ(p.m_colour[3], 1.0f); // first half: no fading
    const float falling = p.m_velocity.y;
    ASSERT_TRUE(p.Update(0.5f)); // passes y = 0: lies on it, bounced up
    EXPECT_FLOAT_EQ(p.m_position.y, 0.0f);
    EXPECT_FLOAT_EQ(p.m_velocity.y, (falling - 9.81f * 0.5f) * -0.75f);
    ASSERT_TRUE(p.Update(0.5f));
    EXPECT_FLOAT_EQ(p.m_colour[3], 0.5f); // half-way through the second half
    ASSERT_TRUE(p.Update(0.5f));          // age 2.0 is not above 2.0
    EXPECT_FALSE(p.Update(0.01f));
}

TEST_F(ParticleCore, SystemsStepWithTheFrameTimeAndLeaveInTheUpdateTheirLastParticleDies)
{
    auto e = fill(3, 2, 1.0f);
    e[1]->m_particles->m_lifetime = 0.3f; // one of system 1's particles dies early
    e[2]->m_particles->m_lifetime = 0.3f;
    e[2]->m_particles->GetNext()->m_lifetime = 0.3f;
    update(0.25f, 7.5f);
    EXPECT_FLOAT_EQ(e[0]->m_age, 0.25f);
    EXPECT_FLOAT_EQ(e[0]->m_height, 7.5f); // the player car's height
    EXPECT_EQ(par_system_count(), 3);
    update(0.1f);
    // System 2's last particle died: it is gone in that same update.
    ASSERT_EQ(par_system_count(), 2);
    EXPECT_EQ(g_emitters, e[0]);
    EXPECT_EQ(e[0]->GetNext(), e[1]);
    EXPECT_NE(e[1]->m_particles, nullptr);
    EXPECT_EQ(e[1]->m_particles->GetNext(), nullptr);
    EXPECT_EQ(e[1]->m_particles->GetPrevious(), nullptr);
    update(1.0f);
    EXPECT_EQ(g_emitters, nullptr);
}

TEST_F(ParticleCore, RemovingTheHeadOrAMiddleSystemOrParticleKeepsTheListsLinked)
{
    auto e = fill(3);
    g_emitters = e[0]->Remove();
    EXPECT_EQ(g_emitters, e[1]); // the second system is the head
    EXPECT_EQ(e[1]->GetPrevious(), nullptr);
    auto more = fill(1);
    EXPECT_EQ(more[0]->Remove(), e[1]); // the last one: the head stays
    EXPECT_EQ(e[2]->GetNext(), nullptr);
    EXPECT_EQ(e[2]->Remove(), e[1]); // a middle or last one keeps the head
    EXPECT_EQ(e[1]->GetNext(), nullptr);

    CParticle* a = new CParticle;
    CParticle* b = new CParticle;
    CParticle* c = new CParticle;
    a->InsertAfter(c);
    a->InsertAfter(b); // right after a: a, b, c
    EXPECT_EQ(a->GetNext(), b);
    EXPECT_EQ(b->GetNext(), c);
    EXPECT_EQ(c->Remove(), a);
    EXPECT_EQ(a->Remove(), b);
    EXPECT_EQ(b->Remove(), nullptr);
}

TEST_F(ParticleCore, AThrownTextIsLoggedOnceAndTheLogIsOffAfterwards)
{
    auto e = fill(3);
    e[1]->m_throw = 1;
    update(0.1f);
    // The loop stops for this frame: the system after the failing one waits.
    EXPECT_EQ(e[0]->m_updates, 1);
    EXPECT_EQ(e[2]->m_updates, 0);
    e[1]->m_throw = 2;
    update(0.1f);
    e[1]->m_throw = 0;
    update(0.1f);
    EXPECT_EQ(e[2]->m_updates, 1);
    EXPECT_EQ(par_system_count(), 3);
    // Anything but a par_error is named by the operation it was caught in.
    log_printf("not written: the log is off after an exception line\n");
    const std::string log = read_file("debug.txt");
    const std::size_t at = log.find("QZ EXCEPTION: boom (File: par_main_test.cpp, Line: ");
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_NE(log.find(")\r\n", at), std::string::npos);
    EXPECT_NE(log.find("QZ EXCEPTION: Unknown exception in UpdateParticleSystems (File: "
                       "par_main.cpp, Line: "),
              std::string::npos);
    EXPECT_EQ(log.find("QZ EXCEPTION", at + 1), log.find("QZ EXCEPTION: Unknown"));
    EXPECT_EQ(log.find("not written"), std::string::npos);
}

TEST_F(ParticleCore, AddingNoSystemThrowsItsText)
{
    auto e = fill(1);
    try
    {
        e[0]->Add(nullptr);
        FAIL();
    }
    catch (const par_error& x)
    {
        EXPECT_STREQ(x.text, "CEmitter.Add: Can not add NULL system");
    }
    try
    {
        e[0]->m_particles->InsertAfter(nullptr);
        FAIL();
    }
    catch (const par_error& x)
    {
        EXPECT_STREQ(x.text, "Can not insert particle (NULL)");
    }
}

TEST_F(ParticleCore, ParticleCountsFollowTheFrameTime)
{
    struct Case
    {
        float k, dt;
        int n;
    };
    // The frame time never exceeds 0.1 s: at least 49 sparks (24 pairs) and 4 birds.
    const Case cases[] = {{80, 0.1f, 49}, {35, 0.1f, 4}, {80, 0.02f, 73}, {40, 0.0f, 40}};
    for (const Case& c : cases)
        EXPECT_EQ(par_particle_count(c.k, c.dt), c.n) << c.k << " " << c.dt;
}

TEST_F(ParticleCore, RandomRangesRotationsAndNormalising)
{
    for (int i = 0; i < 2000; ++i)
    {
        const float r = par_rand_range(-2.0f, 3.0f);
        ASSERT_GE(r, -2.0f);
        ASSERT_LE(r, 3.0f);
    }
    EXPECT_FLOAT_EQ(par_normalise({}).x, 0.0f);
    EXPECT_FLOAT_EQ(par_normalise({3, 0, 4}).z, 0.8f);
    // Turned about z, then y, then x in its own frame, then placed by M:
    // the point (1, 0, 0) turned a quarter about z lies on y, then the
    // quarter about x takes it to z, then M moves it by 5 in x.
    D3DMATRIX m = par_identity();
    m._41 = 5.0f;
    par_apply_rotations(m, {1.5707964f, 0.0f, 1.5707964f});
    const D3DVECTOR p = vector_transform({1, 0, 0}, m);
    EXPECT_NEAR(p.x, 5.0f, 1e-5f);
    EXPECT_NEAR(p.y, 0.0f, 1e-5f);
    EXPECT_NEAR(p.z, 1.0f, 1e-5f);
    D3DMATRIX same = par_identity();
    same._42 = 3.0f;
    par_apply_rotations(same, {});
    EXPECT_FLOAT_EQ(same._42, 3.0f);
    // Heading a quarter turn: the object's forward z becomes world -x.
    const D3DVECTOR w = par_turn_to_world({0, 9, 1}, 1024);
    EXPECT_NEAR(w.x, -1.0f, 1e-5f);
    EXPECT_NEAR(w.z, 0.0f, 1e-5f);
    EXPECT_EQ(w.y, 0.0f);
}
} // namespace

namespace
{
using ParticleDrawing = TappedParticles;

// Every system is drawn blended by its particles' alpha over what lies
// behind (a faded spark leaves the scene as it was), and the blend is off
// again for what is drawn after the particles.
TEST_F(ParticleDrawing, EverySystemIsDrawnBlendedByItsAlphaAndTheBlendIsOffAfterwards)
{
    g_timer.m_elapsed = 0.1f;
    ASSERT_TRUE(create_spark_system_at(g_player_object, g_player_object));
    ASSERT_TRUE(create_leaf_system_at(g_player_object, g_player_object));
    for (int blending : {1, 0})
    {
        g_gfx_alpha_blending = blending;
        draw_tap::draws().clear();
        DrawParticleSystems();
        ASSERT_GT(draw_tap::draws().size(), 24u) << "the sparks' pairs and the leaves";
        for (const draw_tap::t_draw& d : draw_tap::draws())
        {
            ASSERT_EQ(d.alpha_blend, static_cast<std::uint32_t>(blending));
            if (!blending) continue;
            ASSERT_EQ(d.src_blend, plat::BLEND_SRCALPHA);
            ASSERT_EQ(d.dest_blend, plat::BLEND_INVSRCALPHA);
        }
        EXPECT_EQ(d3d_device.device()->render_state(plat::RS_ALPHABLENDENABLE), 0u);
    }
}
} // namespace
