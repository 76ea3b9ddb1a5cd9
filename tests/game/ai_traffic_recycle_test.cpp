// Recycling of road traffic around the player on the demo stage.
#include "game/ai_traffic.h"
#include "ai_road_fixture.h"
#include "game/ai_trfdrv.h"
#include "game/car_list.h"
#include "game/gm_settings.h"
#include "platform/core/process.h"

#include <cstdio>

namespace
{
class TrafficRecycling : public AiRoadTest
{
  protected:
    void SetUp() override
    {
        AiRoadTest::SetUp();
        clear_car_list();
        g_traffic_types[0] = {1, "SEDAN", 100};
        g_traffic_count = 1;
        g_visible_chunks = 20;
        g_traffic_horn_source = 77; // no sound engine here
        g_direction = 0;
        g_british = 0;
        plat::srand(7);
        g_player_object = add_car(75, 1, 1);
        car_list_add(g_player_object, CAR_KIND_PLAYER);
    }
    static int traffic(int c, int lane, int side = 1, int kind = CAR_KIND_TRAFFIC)
    {
        const int o = add_car(c, lane, side, 10);
        ai_add_to_object(o, 2, lane_waypoint(c, lane, side), 0);
        EXPECT_TRUE(ai_nwtrf_add_traffic(o, 0, TRF_STATE_COLLISION, side, 0));
        car_list_add(o, kind);
        return o;
    }
    // Enough frames for the one-in-nine draw to come up many times over.
    static void frames(int n = 300)
    {
        for (int i = 0; i < n; ++i)
            ai_check_cars_outside_handling_range(g_player_object);
    }
    static bool on_lane_of(int o, int c, int side)
    {
        const int w = main_objects[o].m_obstacle_waypoint;
        for (int lane = 0; lane < (side ? chunk(c).m_right_count : chunk(c).m_left_count); ++lane)
            if (lane_waypoint(c, lane, side) == w) return true;
        return false;
    }
};

TEST_F(TrafficRecycling, CarsBehindComeBackAheadAndCarsFarAheadBehind)
{
    // The handled window: 56 .. 94 around the player's chunk 75.
    const int behind = traffic(30, 0);
    const int ahead = traffic(120, 1, 0);
    const int inside = traffic(80, 2);
    frames();
    EXPECT_EQ(main_objects[behind].m_chunk, 94);
    EXPECT_TRUE(on_lane_of(behind, 94, 1));
    EXPECT_EQ(main_objects[ahead].m_chunk, 56);
    EXPECT_TRUE(on_lane_of(ahead, 56, 0));
    EXPECT_EQ(main_objects[inside].m_chunk, 80);
    for (int o : {behind, ahead})
    {
        const t_traffic_entry& e = g_traffic_table[ai_nwtrf_traffic_index(o)];
        EXPECT_EQ(e.m_state, TRF_STATE_DRIVE);
        EXPECT_EQ(main_objects[o].m_active, 1);
        const D3DVECTOR at = g_driver_map[main_objects[o].m_obstacle_waypoint].m_position;
        EXPECT_FLOAT_EQ(position(o).x, at.x);
        EXPECT_FLOAT_EQ(position(o).z, at.z);
    }
    // Heading with its lane: the right side along the chunks, the left against.
    EXPECT_NEAR(std::remainder(heading(behind) - chunk(94).m_heading, 4096.0f), 0, 200);
}

TEST_F(TrafficRecycling, AcrossTheEndOfTheTrackTheWindowWraps)
{
    main_objects[g_player_object].m_chunk = 5; // window 136 .. 149 and 0 .. 24
    const int low = traffic(60, 1);
    const int high = traffic(100, 1);
    const int wrapped_inside = traffic(140, 1);
    frames();
    EXPECT_EQ(main_objects[low].m_chunk, 136);
    EXPECT_EQ(main_objects[high].m_chunk, 24);
    EXPECT_EQ(main_objects[wrapped_inside].m_chunk, 140);
}

TEST_F(TrafficRecycling, RacersPoliceAndTakenOverCarsStayWhereTheyAre)
{
    const int racer = traffic(30, 0, 1, CAR_KIND_RACER);
    const int cop = traffic(31, 0, 1, CAR_KIND_POLICE);
    const int taken = traffic(32, 0);
    g_traffic_table[ai_nwtrf_traffic_index(taken)].m_flags |= TRF_POLICE_CAR;
    const int no_driver = traffic(33, 0);
    main_objects[no_driver].m_ai_state = -1;
    frames();
    EXPECT_EQ(main_objects[racer].m_chunk, 30);
    EXPECT_EQ(main_objects[cop].m_chunk, 31);
    EXPECT_EQ(main_objects[taken].m_chunk, 32);
    EXPECT_EQ(main_objects[no_driver].m_chunk, 33);
}

TEST_F(TrafficRecycling, ABlockedTargetSwitchesTheCarOffUntilTheRoadIsClear)
{
    const int o = traffic(30, 0);
    const int blocker = add_car(95, 1, 1); // a car without a row next to the target
    frames();
    EXPECT_EQ(main_objects[o].m_chunk, 30);
    EXPECT_EQ(main_objects[o].m_active, 0);
    // Two chunks off, a racer or police car does not block.
    g_driver_map[main_objects[blocker].m_obstacle_waypoint].remove_obstacle(blocker);
    const int racer = add_car(96, 1, 1);
    g_fsm_table[0].m_object = racer;
    frames();
    EXPECT_EQ(main_objects[o].m_chunk, 94);
    EXPECT_EQ(main_objects[o].m_active, 1);
}

// A car standing on the target lane that no waypoint lists there (a parked
// police car listed on the lane it was placed nearest to) keeps the target
// clear: a car put down inside another would be locked in it for good.
TEST_F(TrafficRecycling, ACarStandingOnTheTargetThatNoListShowsKeepsItClear)
{
    const int o = traffic(30, 0);
    int lanes_taken = 0;
    for (int lane = 0; lane < chunk(94).m_right_count; ++lane)
    {
        const int parked = add_car(94, lane, 1);
        g_driver_map[main_objects[parked].m_obstacle_waypoint].remove_obstacle(parked);
        car_list_add(parked, CAR_KIND_POLICE);
        ++lanes_taken;
    }
    ASSERT_GT(lanes_taken, 1);
    frames();
    EXPECT_EQ(main_objects[o].m_chunk, 30) << "not put down on a parked car";
    EXPECT_EQ(main_objects[o].m_active, 0);
}

// Chunk 94 lies on the four-lane stretch after the traffic lights: a car
// recycled there comes down on any of its four lanes, the fourth too, and
// counts the four lanes of the stretch (the trigger at its start).
TEST_F(TrafficRecycling, ACarRecycledIntoTheFourLaneStretchTakesAnyOfItsLanes)
{
    ASSERT_EQ(chunk(94).m_right_count, 4);
    const int o = traffic(30, 0);
    int landed[4] = {};
    for (int trial = 0; trial < 40; ++trial)
    {
        frames();
        ASSERT_EQ(main_objects[o].m_chunk, 94) << trial;
        int lane = 0;
        while (lane < 4 && lane_waypoint(94, lane, 1) != main_objects[o].m_obstacle_waypoint)
            ++lane;
        ASSERT_LT(lane, 4) << "on a lane of its chunk, trial " << trial;
        ++landed[lane];
        EXPECT_EQ(AI_States[main_objects[o].m_ai_state].m_lane_count, 4) << trial;
        // Back behind the player for the next draw.
        rceng_remove_object_in_waypoint_obstacle_list(o);
        main_objects[o].m_chunk = 30;
        main_objects[o].m_obstacle_waypoint = lane_waypoint(30, 0, 1);
        rceng_add_object_in_waypoint_obstacle_list(o);
    }
    std::printf("forty recycled cars on lanes 0..3: %d %d %d %d\n", landed[0], landed[1], landed[2],
                landed[3]);
    for (int lane = 0; lane < 4; ++lane)
        EXPECT_GT(landed[lane], 0) << "lane " << lane;
}

TEST_F(TrafficRecycling, ASideWithOneLaneNeverReceivesCars)
{
    const int lanes = chunk(94).m_right_count;
    g_chunks[g_road.m_chunks[94]].m_right_count = 1;
    const int o = traffic(30, 0);
    frames();
    g_chunks[g_road.m_chunks[94]].m_right_count = lanes;
    EXPECT_EQ(main_objects[o].m_chunk, 30);
    EXPECT_EQ(main_objects[o].m_active, 1); // not refused, not tried
}

TEST_F(TrafficRecycling, ATableOfFiftyRefusesTheNextCar)
{
    for (int i = 0; i < TRAFFIC_TABLE_SIZE; ++i)
        g_traffic_table[i].m_object = 1000 + i;
    const int o = add_car(40, 0, 1);
    EXPECT_FALSE(ai_nwtrf_add_traffic(o, 0, 0, 1, 0));
    EXPECT_TRUE(ai_nwtrf_remove_traffic(1007));
    EXPECT_TRUE(ai_nwtrf_add_traffic(o, 0, 0, 1, 0));
    EXPECT_EQ(ai_nwtrf_traffic_index(o), 7);
    EXPECT_FALSE(ai_nwtrf_remove_traffic(999));
}
} // namespace
