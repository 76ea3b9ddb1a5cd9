// Collision damage on the demo's player car: the body region a contact point
// lands in, the level that rises and stops at the last, one regional hit per
// frame, the damage points by strength and difficulty, and a hit in the middle.
#include "game/car_dmg.h"
#include "game/gm_settings.h"
#include "game/plr_state.h"
#include "libraries/dx3d/mesh.h"
#include "tests/common/death.h"
#include "tests/game/race_fixture.h"

namespace
{
class CarDamage : public RaceTest
{
  protected:
    // In the test's own process: a started race cannot be started again.
    void start()
    {
        start_race();
        g_difficulty = 0;
        for (int r = 0; r < DAMAGE_REGIONS; ++r)
        {
            g_player_damage_value[r] = 0;
            g_player_damage_mesh[r] = -1;
        }
        const c_mesh& m = _d3d_mesh_ptr[car().m_damage_mesh];
        for (const D3DVECTOR& c : m.m_bbox.m_corners)
        {
            m_x_max = std::max(m_x_max, c.x);
            m_z_max = std::max(m_z_max, c.z);
            m_x_min = std::min(m_x_min, c.x);
            m_z_min = std::min(m_z_min, c.z);
        }
    }
    // A contact of the given strength at fractions of the half extents
    // (+1 the +x side or the front), in the car's frame in metres.
    c_collision hit(float fx, float fz, float strength) const
    {
        c_collision c;
        c.m_collided = 1;
        c.m_kind = 0;
        c.m_object1 = g_player_object;
        c.m_point = D3DVECTOR{0.1f * fx * (fx > 0 ? m_x_max : -m_x_min), 0,
                              0.1f * fz * (fz > 0 ? m_z_max : -m_z_min)};
        c.m_impulse = strength;
        return c;
    }
    // One hit of 5 points, in a frame of its own, at that point from
    // undamaged regions: only `region` (-1 none) takes it.
    void expect_one_region(float fx, float fz, int region) const
    {
        for (int r = 0; r < DAMAGE_REGIONS; ++r)
            g_player_damage_value[r] = 0;
        g_collision = hit(fx, fz, 40000);
        g_frame_count += 1;
        handle_mesh_damage(g_player_object, g_collision);
        for (int r = 0; r < DAMAGE_REGIONS; ++r)
            EXPECT_FLOAT_EQ(g_player_damage_value[r], r == region ? 0.025f : 0.0f)
                << "point " << fx << ", " << fz << " region " << r;
    }
    float m_x_max = 0, m_z_max = 0, m_x_min = 0, m_z_min = 0;
};

TEST_F(CarDamage, ContactPointsLandInTheirRegions)
{
    race_run::in_own_process(
        [&]
        {
            start();
            ASSERT_GE(car().m_damage_mesh, 0);
            struct
            {
                float fx, fz;
                int region;
            } const cases[] = {
                {0, 0.9f, 0},  {0.9f, 0.9f, 1},   {0.9f, 0, 2},  {0.7f, 0.5f, 2},  {0.9f, -0.9f, 3},
                {0, -0.9f, 4}, {-0.9f, -0.9f, 5}, {-0.9f, 0, 6}, {-0.9f, 0.9f, 7},
            };
            for (const auto& c : cases)
                expect_one_region(c.fx, c.fz, c.region);
        });
}

TEST_F(CarDamage, LevelRisesAndStopsAtTheLast)
{
    race_run::in_own_process(
        [&]
        {
            start();
            const int levels = rceng_get_damage_levels(g_player_object);
            ASSERT_GT(levels, 1);
            g_collision = hit(0, 0.9f, 40000); // 5 points: 0.025 per hit
            int last = -1;
            for (int i = 0; i < 100; ++i)
            {
                g_frame_count += 1;
                handle_mesh_damage(g_player_object, g_collision);
                const int expected =
                    std::min(static_cast<int>(levels * 0.025f * (i + 1)), levels - 1);
                EXPECT_EQ(g_player_damage_mesh[0], expected) << "hit " << i;
                EXPECT_GE(g_player_damage_mesh[0], last);
                last = g_player_damage_mesh[0];
            }
            EXPECT_EQ(last, levels - 1);
            EXPECT_GT(g_player_damage_value[0], 1.0f);
        });
}

TEST_F(CarDamage, OneRegionalHitPerFrame)
{
    race_run::in_own_process(
        [&]
        {
            start();
            g_collision = hit(0.9f, 0, 40000);
            g_frame_count += 1;
            handle_mesh_damage(g_player_object, g_collision);
            handle_mesh_damage(g_player_object, hit(-0.9f, 0, 40000));
            EXPECT_FLOAT_EQ(g_player_damage_value[2], 0.025f);
            EXPECT_FLOAT_EQ(g_player_damage_value[6], 0);
        });
}

TEST_F(CarDamage, DamagePointsByStrengthAndDifficulty)
{
    race_run::in_own_process(
        [&]
        {
            start();
            struct
            {
                float strength;
                int difficulty, points;
            } const cases[] = {{17999, 0, 0}, {17999, 1, 0},  {18000, 0, 3}, {18000, 1, 6},
                               {25000, 0, 4}, {35000, 1, 11}, {40000, 0, 5}, {40000, 1, 11}};
            for (const auto& c : cases)
            {
                g_difficulty = c.difficulty;
                g_collision = hit(0.9f, 0.9f, c.strength);
                EXPECT_EQ(plr_crash_damage(), c.points) << c.strength << " " << c.difficulty;
            }
        });
}

TEST_F(CarDamage, RailHitRaisesThePlayersDamageAndRegion)
{
    race_run::in_own_process(
        [&]
        {
            start();
            set_damage(0);
            c_collision c = hit(0.9f, 0.9f, 40000);
            c.m_point =
                D3DVECTOR{c.m_point.x * 10, 0, c.m_point.z * 10}; // a rail keeps world units
            g_collision = c;
            g_frame_count += 1;
            mesh_damage_collision_func(g_player_object);
            EXPECT_EQ(get_damage(), 5);
            EXPECT_FLOAT_EQ(g_player_damage_value[1], 0.025f);
        });
}

TEST_F(CarDamage, SavedDamageComesBackAtTheNextStartAndTheNextHitKeepsTheDent)
{
    race_run::in_own_process(
        [&]
        {
            start();
            const int levels = rceng_get_damage_levels(g_player_object);
            ASSERT_GT(levels, 1);
            g_collision = hit(0.9f, 0.9f, 40000);
            const int hits = static_cast<int>(1.0f / (levels * 0.025f)) + 2; // past the first level
            for (int i = 0; i < hits; ++i)
            {
                g_frame_count += 1;
                handle_mesh_damage(g_player_object, g_collision);
            }
            ASSERT_EQ(g_player_damage_mesh[1], 1);
            const float value = g_player_damage_value[1];
            g_player_finished = 1;
            write_player_info();

            for (int r = 0; r < DAMAGE_REGIONS; ++r)
            {
                g_player_damage_value[r] = 0;
                g_player_damage_mesh[r] = -1;
            }
            load_player_info();
            EXPECT_FLOAT_EQ(g_player_damage_value[1], value);
            EXPECT_EQ(g_player_damage_mesh[1], 1);
            for (const int r : {0, 2, 3, 4, 5, 6, 7})
            {
                EXPECT_EQ(g_player_damage_mesh[r], -1) << r;
                EXPECT_EQ(g_player_damage_value[r], 0) << r;
            }
            // One more light knock adds to the saved value instead of starting the
            // region again from nothing.
            g_frame_count += 1;
            handle_mesh_damage(g_player_object, g_collision);
            EXPECT_EQ(g_player_damage_mesh[1], 1);
        });
}

// Two cars that run into each other can meet inside the middle of a box: the
// hit goes to the region of the edge the point lies nearest, each side
// measured against its own extent; the very centre dents nothing.
TEST_F(CarDamage, AHitInTheMiddleTakesTheRegionNearestThePoint)
{
    race_run::in_own_process(
        [&]
        {
            start();
            struct
            {
                float fx, fz;
                int region; // -1 none
            } const cases[] = {
                {0.5f, 0.1f, 2}, {-0.5f, 0.1f, 6}, {0.1f, 0.5f, 0},   {0.1f, -0.5f, 4},
                {0.3f, 0.4f, 0}, {0.4f, -0.3f, 2}, {-0.2f, -0.5f, 4}, {0, 0, -1},
            };
            for (const auto& c : cases)
                expect_one_region(c.fx, c.fz, c.region);
        });
}

TEST_F(CarDamage, InactiveRecordsAreFatal)
{
    race_run::in_own_process(
        [&]
        {
            start();
            EXPECT_FATAL(
                {
                    g_collision = hit(0.9f, 0.9f, 40000);
                    g_collision.m_collided = 0;
                    mesh_damage_collision_func(g_player_object);
                },
                ":collision not active error");
        });
}
} // namespace
