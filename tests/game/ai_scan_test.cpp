// ScanPath over the demo stage's drive map.
#include "game/ai_scan.h"
#include "ai_road_fixture.h"
#include "game/gm_settings.h"
#include "tests/common/death.h"

#include <algorithm>

namespace
{
class ScanPathTest : public AiRoadTest
{
  protected:
    void SetUp() override
    {
        AiRoadTest::SetUp();
        g_british = 0;
        cop = add_car(10, 1, 1);
        g_fsm_table[6].m_object = cop;
        walker = wmap_get_walker(cop);
        ASSERT_GE(walker, 0);
    }
    void TearDown() override
    {
        wmap_release_walker(walker);
        AiRoadTest::TearDown();
    }
    int scan(int start, int depth = SCAN_DEPTH)
    {
        near_point = far_point = {-1, -1, -1};
        return ScanPath(6, walker, depth, start, near_point, far_point);
    }
    static void expect_at(const D3DVECTOR& p, int w)
    {
        EXPECT_FLOAT_EQ(p.x, g_driver_map[w].m_position.x);
        EXPECT_FLOAT_EQ(p.z, g_driver_map[w].m_position.z);
    }
    int cop = -1, walker = -1;
    D3DVECTOR near_point{}, far_point{};
};

TEST_F(ScanPathTest, AFreeRoadIsTakenStraightAhead)
{
    const int start = lane_waypoint(10, 1, 1);
    EXPECT_EQ(scan(start), lane_waypoint(11, 1, 1));
    expect_at(near_point, lane_waypoint(12, 1, 1));
    expect_at(far_point, lane_waypoint(14, 1, 1));
    EXPECT_EQ(near_point.y, -1); // only x and z are written
    EXPECT_EQ(scan(start, 26), -2);
    EXPECT_EQ(scan(-4, 26), -2);
    EXPECT_FATAL(scan(-1), "Illegal waypoint -1. Function ScanPath: ");
    // Too shallow a search has no level 4 to aim at.
    EXPECT_FATAL(scan(start, 3), "Illegal waypoint in het laatste stukkie van ScanPath");
}

TEST_F(ScanPathTest, ACarOnTheWayMakesTheSearchTurnAside)
{
    add_car(12, 1, 1); // on level 2 straight ahead
    const int start = lane_waypoint(10, 1, 1);
    EXPECT_EQ(scan(start), lane_waypoint(11, 1, 1));
    // Forward is taken, so level 2 is the side-B neighbour of level 1.
    expect_at(near_point, lane_waypoint(11, 0, 1));
    for (int lane = 0; lane < 3; ++lane)
        EXPECT_NE(near_point.x, g_driver_map[lane_waypoint(12, 1, 1)].m_position.x);
}

TEST_F(ScanPathTest, AFullRoadAheadFallsBackToTwoStepsIgnoringCars)
{
    for (int lane = 0; lane < 3; ++lane)
        add_car(11, lane, 1);
    const int start = lane_waypoint(10, 1, 1);
    EXPECT_EQ(scan(start), lane_waypoint(12, 1, 1));
    expect_at(near_point, lane_waypoint(12, 1, 1));
    EXPECT_EQ(far_point.x, -1); // not written by the fallback
}

TEST_F(ScanPathTest, FindsAWayToTheOtherSideOfTheLoop)
{
    // Cars every seven chunks, changing lanes, the way a hunt meets traffic.
    for (int c = 14; c < 150; c += 7)
        add_car(c, (c / 7) % 3, 1);
    const int n = g_road.m_chunks.m_size;
    int w = lane_waypoint(10, 1, 1);
    int steps = 0;
    for (; steps < 200; ++steps)
    {
        const int next = scan(w);
        ASSERT_GE(next, 0) << "step " << steps;
        EXPECT_EQ(g_driver_map[next].m_obstacle_count, 0) << "step " << steps;
        w = next;
        const c_chunk& far_side = chunk(10 + n / 2);
        const int* lanes = far_side.m_right_waypoints;
        if (std::find(lanes, lanes + far_side.m_right_count, w) != lanes + far_side.m_right_count)
            break;
    }
    EXPECT_LT(steps, 200);
    EXPECT_LE(steps, n / 2 + 10); // about one chunk a step, a few lane changes
}
} // namespace
