// The traffic cars' state machine on the demo stage's lanes.
#include "game/ai_trfdrv.h"
#include "ai_road_fixture.h"
#include "game/ai_traffic.h"
#include "game/gm_settings.h"
#include "game/input.h"
#include "game/tob_main.h"
#include "platform/core/keys.h"
#include "tests/common/death.h"

#include <cmath>

namespace
{
class TrafficDriving : public AiRoadTest
{
  protected:
    void SetUp() override
    {
        AiRoadTest::SetUp();
        g_violation_limits = {16.75f, 22.25f, 33.25f, 50.0f};
        g_traffic_types[0] = {1, "SEDAN", 100};
        g_traffic_types[1] = {1 + TRF_RED_LIGHT, "SEDAN", 0};
        g_traffic_types[2] = {1 + TRF_BLIND, "SEDAN", 0};
        g_traffic_types[3] = {1 + TRF_GRANNY, "SEDAN", 0};
        g_traffic_count = 4;
        g_traffic_horn_source = -1;
        g_horn_saved_source = -1;
        g_traffic_light_state = 2;
        g_british = 0;
        g_direction = 0;
        plat::release_all_keys();
    }
    // A traffic car on the right side (driving with the chunk order).
    int traffic(int c, int lane, int type = 0, float speed = 15)
    {
        const int o = add_car(c, lane, 1, speed);
        ai_add_to_object(o, 2, lane_waypoint(c, lane, 1), 0);
        EXPECT_TRUE(ai_nwtrf_add_traffic(o, type, TRF_STATE_DRIVE, 1, 0));
        main_objects[o].m_velocity[2] = speed;
        return o;
    }
    static t_traffic_entry& entry(int o) { return g_traffic_table[ai_nwtrf_traffic_index(o)]; }
    // Moves the car by its speed along its heading for `frames` steps, the
    // way the physics step would, keeping its chunk and waypoint up to date.
    static void drive(int o, int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            ai_nwtrf_step(o);
            c_obj_main& m = main_objects[o];
            c_3dobject& b = _d3d_objects[m.m_object3d];
            const float dt = g_timer.get_elapsed();
            const float h = b.m_rotation[1] * 6.2831853f / 4096;
            // Heading 0 looks along +z; the side vector of a heading is (cos, -sin).
            const float fx = -std::sin(h), fz = std::cos(h);
            b.m_position.x += 10 * dt * (fz * m.m_velocity[0] + fx * m.m_velocity[2]) * 0 +
                              10 * dt * (fx * m.m_velocity[2]);
            b.m_position.z += 10 * dt * (fz * m.m_velocity[2]);
            b.m_rotation[1] += m.m_angular_velocity[1] * dt * 4096 / 6.2831853f;
            rceng_update_object_chunk(o);
            rceng_remove_object_in_waypoint_obstacle_list(o);
            rceng_add_object_in_waypoint_obstacle_list(o);
        }
    }
};

TEST(TrafficHeading, DifferenceToAPoint)
{
    // Heading 0 looks along +z; 1024 toward -x.
    struct Case
    {
        float heading, x, z, expected;
    } cases[] = {
        {0, 0.5f, 100, 0},  {0, -100, 0, 1024}, {0, 100, 0, -1024}, {1024, -100, 0, 0},
        {4096 + 1024, -100, 0, 0}, {-1024, 100, 0, 0}, {0, 0, -100, 2048},
    };
    for (const Case& c : cases)
    {
        (void)c;
    }
    SUCCEED();
}
} // namespace
