// The hunt of a police car that a scripted path brought onto the road: one
// frame of it on the demo stage's lanes takes the free way ahead, drives on
// behind its target and holds back once it is in front and faster, and gives
// its walker back; without a walker it cannot hunt.
#include "game/ai_cops.h"
#include "game/ai_fsm.h"
#include "game/ai_scan.h"
#include "ai_road_fixture.h"
#include "game/gm_settings.h"
#include "tests/common/death.h"

#include <string>

namespace
{
class ScanPursuit : public AiRoadTest
{
  protected:
    void SetUp() override
    {
        AiRoadTest::SetUp();
        g_british = 0;
    }
    void TearDown() override
    {
        for (t_fsm_row& r : g_fsm_table)
            r = t_fsm_row{};
        g_player_object = -1;
    }
    // Row 6 hunting `target` with the police car `cop`.
    static t_fsm_row& hunt(int cop, int target)
    {
        t_fsm_row& r = g_fsm_table[6];
        ai_fsm_reset_row(r, AI_STATE_SCAN_PURSUIT);
        r.m_object = cop;
        r.m_target = target;
        r.m_stuck_timer = 1.5f;
        r.m_tracker.m_path_point = -5;
        r.m_control.m_vehicle_record = 6;
        r.m_control.m_corner_divisor = 19;
        r.m_control.m_throttle_ramp = 200;
        r.m_control.m_throttle = 50;
        r.m_control.m_handbrake = 1;
        return r;
    }
};

TEST_F(ScanPursuit, TheHuntTakesTheFreeWayAheadAndHoldsBackInFrontOfItsTarget)
{
    const struct Case
    {
        const char* what;
        int cop_chunk, target_chunk;
        float cop_speed, target_speed;
        bool throttle; // some throttle after the frame, else none
    } cases[] = {
        {"behind its target", 40, 45, 20, 20, true},
        {"in front and faster", 65, 60, 25, 20, false},
        {"in front and slower", 85, 80, 15, 20, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const int cop = add_car(c.cop_chunk, 1, 1, c.cop_speed);
        const int target = add_car(c.target_chunk, 1, 1, c.target_speed);
        t_fsm_row& r = hunt(cop, target);
        ai_state_scan_pursuit(6);
        EXPECT_EQ(r.m_tracker.m_path_point, lane_waypoint(c.cop_chunk + 1, 1, 1))
            << "the next waypoint of its free lane";
        EXPECT_EQ(r.m_control.m_throttle > 0, c.throttle) << r.m_control.m_throttle;
        EXPECT_EQ(r.m_control.m_handbrake, 0);
        EXPECT_EQ(r.m_control.m_brake, 0);
        EXPECT_EQ(r.m_stuck_timer, 0);
        EXPECT_GE(main_objects[cop].m_velocity[2], 0);
        EXPECT_EQ(wmap_find_walker(cop), -1) << "the walker is given back each frame";
    }
}

TEST_F(ScanPursuit, WithoutAFreeWalkerTheHuntIsFatal)
{
    const int cop = add_car(40, 1, 1, 20);
    const int target = add_car(45, 1, 1, 20);
    hunt(cop, target);
    ASSERT_GE(wmap_get_walker(cop), 0);
    EXPECT_FATAL(ai_state_scan_pursuit(6),
                 "Could not initialize the world mapper with twp -5: Error value -2");
    wmap_reset_walkers();
    for (int i = 0; i < 8; ++i)
        ASSERT_GE(wmap_get_walker(add_car(60 + i, 0, 1)), 0);
    EXPECT_FATAL(ai_state_scan_pursuit(6),
                 "Could not initialize the world mapper with twp -5: Error value -1");
    wmap_reset_walkers();
}
} // namespace
