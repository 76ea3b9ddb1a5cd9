// The player's drive model on the demo straight with the real engine and the
// demo tables, at frame times from 10 to 250 frames per second.
#include "game/car_light.h"
#include "game/car_list.h"
#include "game/car_phys.h"
#include "game/plr_drive.h"
#include "tests/game/race_fixture.h"

#include <cmath>
#include <vector>

namespace
{
class PlayerDrive : public RaceTest, public testing::WithParamInterface<float>
{
  protected:
    // In the test's own process: a started race cannot be started again.
    void start() { start_race(); }
    // Frames with the given controls until `done` or the time runs out.
    template <class Done>
    float drive(float steer, float throttle, int brake, float limit, Done done)
    {
        const float dt = GetParam();
        float t = 0;
        while (t < limit && !done())
        {
            g_player_steer = steer, g_player_throttle = throttle, g_player_brake = brake;
            frame(dt);
            t += dt;
            check_state();
        }
        return t;
    }
    void check_state()
    {
        const c_obj_main& o = car();
        const c_3dobject& b = body();
        for (float v :
             {o.m_velocity[0], o.m_velocity[1], o.m_velocity[2], o.m_angular_velocity[1],
              b.m_position.x, b.m_position.y, b.m_position.z, b.m_rotation[1], g_engine_rpm})
            ASSERT_TRUE(std::isfinite(v));
        // Every wheel stands on the road.
        const float r = car_wheel_radius(g_player_object);
        for (int i = 0; i < 4; ++i)
        {
            const D3DVECTOR w = car_get_sub_object_position(g_player_object, i);
            const float road = car_phys_road_height(o.m_chunk, w.x, w.y, w.z);
            worst_gap = std::max(worst_gap, std::fabs(w.y - r - road));
        }
        EXPECT_EQ(car_phys_wheels_on_ground(g_player_object), 4);
    }
    float speed_kmh() const { return car().m_velocity[2] * 3.6f; }
    float worst_gap = 0;
};

TEST_P(PlayerDrive, AcceleratesThroughTheGearsAndStopsWithin45Metres)
{
    race_run::in_own_process(
        [&]
        {
            start();
            std::vector<int> gears;
            auto note_gear = [&]
            {
                if (gears.empty() || gears.back() != g_gear) gears.push_back(g_gear);
            };
            const float t100 = drive(0, 100, 0, 20,
                                     [&]
                                     {
                                         note_gear();
                                         return speed_kmh() >= 100;
                                     });
            EXPECT_GE(t100, 5.0f);
            EXPECT_LE(t100, 9.0f);
            ASSERT_GE(gears.size(), 3u);
            for (size_t i = 0; i < gears.size(); ++i)
                EXPECT_EQ(gears[i], static_cast<int>(i)) << "gears up in order";
            const D3DVECTOR from = body().m_position;
            gears.clear();
            drive(0, 0, 100, 20,
                  [&]
                  {
                      note_gear();
                      return car().m_velocity[2] <= 0;
                  });
            const D3DVECTOR to = body().m_position;
            const float metres = std::hypot(to.x - from.x, to.z - from.z) * 0.1f;
            EXPECT_LE(metres, 45.0f);
            for (size_t i = 1; i < gears.size(); ++i)
                EXPECT_EQ(gears[i], gears[i - 1] - 1) << "gears down in order";
            EXPECT_EQ(gears.back(), 0);
            // The wheels follow the road within their suspension's travel (1.11
            // each way), however hard the car accelerates or brakes.
            EXPECT_LE(worst_gap, 2 * 1.11f + 0.01f);
        });
}

TEST_P(PlayerDrive, PositiveSteerTurnsRightAndNegativeLeft)
{
    race_run::in_own_process(
        [&]
        {
            start();
            drive(0, 100, 0, 20, [&] { return speed_kmh() >= 60; });
            // Left first: the car starts in the outer lane of the right side.
            for (float steer : {-40.0f, 40.0f})
            {
                const D3DVECTOR p0 = body().m_position;
                const D3DMATRIX m0 = body().m_world;
                const float h0 = body().m_rotation[1];
                drive(steer, 30, 0, 0.3f, [] { return false; });
                const D3DVECTOR p1 = body().m_position;
                // Sideways along the car's right axis at the start of the turn.
                const float right = (p1.x - p0.x) * m0._11 + (p1.z - p0.z) * m0._13;
                if (steer > 0)
                {
                    EXPECT_GT(right, 0.5f);
                    EXPECT_LT(body().m_rotation[1], h0 - 20);
                }
                else
                {
                    EXPECT_LT(right, -0.5f);
                    EXPECT_GT(body().m_rotation[1], h0 + 20);
                }
                drive(-steer, 30, 0, 0.3f, [] { return false; });
                drive(0, 30, 0, 1.0f, [] { return false; });
            }
        });
}

INSTANTIATE_TEST_SUITE_P(FrameTimes, PlayerDrive, testing::Values(0.1f, 0.033f, 0.0167f, 0.004f));
} // namespace
