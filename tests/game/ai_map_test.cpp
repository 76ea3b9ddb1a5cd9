// The world mapper on a small hand-made drive map.
#include "game/ai_map.h"

#include "game/input.h"
#include "platform/core/keys.h"
#include "tests/common/death.h"
#include "tests/game/ai_fixture.h"

#include <cfloat>

namespace
{
class WorldMapper : public AiFixture
{
  protected:
    void SetUp() override
    {
        AiFixture::SetUp();
        road.build(10, 3, 2);
        wmap_reset_walkers();
    }
};

TEST_F(WorldMapper, NeighbourCodesAcrossTheWrap)
{
    struct Case
    {
        int chunk, lane, code, chunk_out, lane_out; // lane_out -1: no waypoint
    };
    // Right side: next is the chunk after, side A the lane outwards.
    const Case cases[] = {
        {5, 1, WMAP_SIDE_A, 5, 2},
        {5, 1, WMAP_NEXT, 6, 1},
        {5, 1, WMAP_SIDE_B, 5, 0},
        {5, 1, WMAP_PREVIOUS, 4, 1},
        {5, 1, WMAP_TWO_BACK_A, 3, 2},
        {5, 1, WMAP_TWO_BACK_B, 3, 0},
        {5, 1, WMAP_ONE_BACK_A, 4, 2},
        {5, 1, WMAP_ONE_BACK_B, 4, 0},
        {5, 1, 8, 0, -1},
        {5, 2, WMAP_SIDE_A, 0, -1},
        {5, 2, WMAP_ONE_BACK_A, 0, -1}, // no side A here nor one back
        {9, 0, WMAP_NEXT, 0, 0},
        {0, 0, WMAP_PREVIOUS, 9, 0},
        {0, 1, WMAP_TWO_BACK_A, 8, 2},
        {1, 0, WMAP_ONE_BACK_A, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "chunk " << c.chunk << " lane " << c.lane << " code " << c.code);
        const int expected = c.lane_out < 0 ? -1 : road.wp(c.chunk_out, c.lane_out, 1);
        EXPECT_EQ(wmap_neighbour(road.wp(c.chunk, c.lane, 1), c.code), expected);
    }
    // One back on side A: without its own side link A, the previous one's.
    g_driver_map[road.wp(5, 1, 1)].m_side_a = -1;
    EXPECT_EQ(wmap_neighbour(road.wp(5, 1, 1), WMAP_ONE_BACK_A), road.wp(4, 2, 1));
    EXPECT_FATAL(wmap_neighbour(-1, WMAP_NEXT), "Illegal current waypoint given (-1)");
}

TEST_F(WorldMapper, TwoBackMeetsTheLaneEnd)
{
    road.build(6, 2, 1, false); // lanes end at both ends of the road
    EXPECT_EQ(wmap_neighbour(road.wp(1, 0, 1), WMAP_TWO_BACK_A), -1);
    EXPECT_EQ(wmap_neighbour(road.wp(0, 0, 1), WMAP_TWO_BACK_B), -1);
    EXPECT_EQ(wmap_neighbour(road.wp(2, 0, 1), WMAP_TWO_BACK_A), road.wp(0, 1, 1));
    EXPECT_EQ(wmap_neighbour(road.wp(0, 0, 1), WMAP_ONE_BACK_A), -1);
}

TEST_F(WorldMapper, LaneNumbersAndCounts)
{
    EXPECT_EQ(wmap_lane_of_waypoint(3, road.wp(3, 2, 1)), 2);
    EXPECT_EQ(wmap_lane_of_waypoint(3, road.wp(3, 1, 0)), 1);
    EXPECT_EQ(wmap_lane_of_waypoint(3, road.wp(4, 0, 1)), -1);
    int left = -1, right = -1;
    EXPECT_EQ(wmap_chunk_lane_counts(3, left, right), 1);
    EXPECT_EQ(left, 2);
    EXPECT_EQ(right, 3);
    D3DVECTOR p;
    EXPECT_EQ(wmap_waypoint_position(road.wp(3, 0, 0), p), 1);
    EXPECT_FLOAT_EQ(p.x, -17.5f);
    EXPECT_FLOAT_EQ(p.z, 280.0f);
}

TEST_F(WorldMapper, ObstacleListsSpeedsAndThePlayer)
{
    const int w = road.wp(2, 0, 1);
    const int me = add_car(2, 0, 1, 30);
    EXPECT_EQ(wmap_waypoint_speed(me, w), WMAP_NO_CAR_SPEED); // only the asking car
    EXPECT_EQ(wmap_waypoint_traffic_speed(w), FLT_MAX);
    const int slow = add_car(2, 0, 1, 8), fast = add_car(2, 0, 1, 12);
    make_traffic(fast);
    EXPECT_FLOAT_EQ(wmap_waypoint_speed(me, w), 8.0f);
    EXPECT_FLOAT_EQ(wmap_waypoint_speed(slow, w), 12.0f);
    EXPECT_FLOAT_EQ(wmap_waypoint_traffic_speed(w), 12.0f); // the racer is no traffic
    int list[11];
    EXPECT_EQ(wmap_waypoint_obstacles(w, list), 3);
    EXPECT_EQ(list[0], me);
    EXPECT_EQ(list[2], fast);
    EXPECT_EQ(list[3], -1);
    EXPECT_EQ(wmap_player_on_waypoint(w), 0);
    g_player_object = slow;
    EXPECT_EQ(wmap_player_on_waypoint(w), 1);
    EXPECT_EQ(wmap_player_on_waypoint(-1), 0);
    EXPECT_EQ(wmap_chunk_occupied(2), 1);
    EXPECT_EQ(wmap_chunk_occupied(3), 0);
    add_car(3, 0, 0); // the other side does not count
    EXPECT_EQ(wmap_chunk_occupied(3), 0);
}

TEST_F(WorldMapper, LaneChangeAllowedAndRefused)
{
    const int me = add_car(5, 0, 1, 20);
    const int w = road.wp(5, 0, 1);
    EXPECT_EQ(wmap_lane_change_target(me, w, 0, 3), road.wp(5, 1, 1)); // side A is free
    EXPECT_EQ(wmap_lane_change_target(me, w, 2, 3), -1);               // no lane on side B
    EXPECT_EQ(wmap_lane_change_target(me, w, 1, 3), road.wp(6, 0, 1));
    EXPECT_EQ(wmap_lane_change_target(me, w, 3, 3), -1);

    // A car two waypoints back on side A blocks a look three back, not one back.
    const int behind = add_car(3, 1, 1, 25);
    EXPECT_EQ(wmap_lane_change_target(me, w, 0, 3), -1);
    EXPECT_EQ(wmap_lane_change_target(me, w, 0, 1), road.wp(5, 1, 1));
    main_objects[behind].m_active = 0; // a car switched off blocks nothing
    EXPECT_EQ(wmap_lane_change_target(me, w, 0, 3), road.wp(5, 1, 1));
    // The asking car is not in its own way: a look from the lane beside it
    // back into its own lane finds it there.
    EXPECT_EQ(wmap_lane_clear_behind(me, w, 1), 1);
    EXPECT_EQ(wmap_lane_clear_behind(behind, w, 1), 0);
    // A closed lane is never a target.
    g_driver_map[road.wp(5, 1, 1)].m_type = WMAP_TYPE_CLOSED;
    EXPECT_EQ(wmap_lane_change_target(me, w, 0, 0), -1);

    // Ahead: a slower car blocks, unless it is traffic waiting at a red light.
    const int slow = add_car(6, 0, 1, 10);
    EXPECT_EQ(wmap_next_clear_for(me, road.wp(6, 0, 1)), 0);
    make_traffic(slow, 1);
    EXPECT_EQ(wmap_next_clear_for(me, road.wp(6, 0, 1)), 1);
    main_objects[slow].m_velocity[2] = 30; // faster than the car
    g_traffic_table[0].m_state = 0;
    EXPECT_EQ(wmap_next_clear_for(me, road.wp(6, 0, 1)), 1);
    // A standing car is in the way of one that stands too: no slower than
    // it, it would otherwise hold it behind for good.
    main_objects[slow].m_velocity[2] = 0;
    main_objects[me].m_velocity[2] = 0;
    EXPECT_EQ(wmap_next_clear_for(me, road.wp(6, 0, 1)), 0);
}

TEST_F(WorldMapper, LaneTowardTarget)
{
    const int me = add_car(4, 1, 1), target = add_car(6, 2, 1);
    g_fsm_table[0].m_object = me;
    g_fsm_table[0].m_target = target;
    EXPECT_EQ(wmap_lane_toward_target(0), 1);
    move_car(target, 6, 0, 1);
    EXPECT_EQ(wmap_lane_toward_target(0), 2);
    move_car(target, 7, 1, 1);
    EXPECT_EQ(wmap_lane_toward_target(0), 0);
}

TEST_F(WorldMapper, PlayerOncomingAndHonking)
{
    const int car = add_car(5, 0, 1, 10);
    const int player = add_car(7, 0, 1, 10);
    g_player_object = player;
    EXPECT_EQ(wmap_player_oncoming(car), 0);                                // same heading
    _d3d_objects[main_objects[player].m_object3d].m_rotation[1] = -2048.0f; // normalised first
    EXPECT_EQ(wmap_player_oncoming(car), 1);
    move_car(player, 9, 0, 1); // four ahead
    EXPECT_EQ(wmap_player_oncoming(car), 0);

    g_input_keys[6] = 'H';
    plat::release_all_keys();
    move_car(player, 3, 0, 1);
    EXPECT_EQ(wmap_player_honking_behind(car, 3), 0); // no horn
    plat::set_key('H', true);
    EXPECT_EQ(wmap_player_honking_behind(car, 3), 1);
    EXPECT_EQ(wmap_player_honking_behind(car, 1), 0); // only the car's own waypoint
    plat::release_all_keys();
}

TEST_F(AiFixture, OncomingWithOneWaypointAhead)
{
    road.build(6, 1, 1, false); // the lanes end at both ends
    const int car = add_car(4, 0, 1, 10);
    const int player = add_car(5, 0, 1, 10);
    g_player_object = player;
    _d3d_objects[main_objects[player].m_object3d].m_rotation[1] = 2048.0f;
    EXPECT_EQ(wmap_player_oncoming(car), 1);
    move_car(car, 5, 0, 1); // the lane ends: nothing ahead
    EXPECT_EQ(wmap_player_oncoming(car), 0);
}

TEST_F(WorldMapper, WalkersAreEightAndOnePerCar)
{
    int cars[9];
    for (int i = 0; i < 9; ++i)
        cars[i] = add_car(i, 1, 1);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(wmap_get_walker(cars[i]), i);
    EXPECT_EQ(wmap_get_walker(cars[8]), -1);
    EXPECT_EQ(wmap_get_walker(cars[3]), -2);
    EXPECT_EQ(wmap_find_walker(cars[3]), 3);
    EXPECT_EQ(wmap_walker_waypoint(3), road.wp(3, 1, 1));
    EXPECT_EQ(g_wmap_walkers[3].m_direction, 1);
    EXPECT_EQ(wmap_release_walker(3), 1);
    EXPECT_EQ(wmap_release_walker(8), 0);
    EXPECT_EQ(wmap_release_walker(-1), 0);
    EXPECT_EQ(wmap_free_walker(), 3);
    EXPECT_EQ(wmap_get_walker(cars[8]), 3);
    EXPECT_EQ(g_wmap_walkers[3].m_chunk, 8);
}

TEST_F(WorldMapper, WalkersStepAcrossTheWrap)
{
    const int k = wmap_get_walker(add_car(9, 0, 1));
    int w = wmap_walker_waypoint(k);
    w = wmap_step(k, w, WMAP_NEXT);
    EXPECT_EQ(w, road.wp(0, 0, 1));
    w = wmap_step(k, w, WMAP_SIDE_A);
    EXPECT_EQ(w, road.wp(0, 1, 1));
    w = wmap_step(k, w, WMAP_PREVIOUS);
    EXPECT_EQ(w, road.wp(9, 1, 1));
    EXPECT_EQ(wmap_step(k, w, WMAP_SIDE_B), road.wp(9, 0, 1));
    EXPECT_EQ(wmap_step(k, w, 4), -1);

    // Left-hand traffic: a side-switch point leads to the lane one back of
    // the nearest right-hand waypoint.
    g_british = 1;
    const int left = wmap_get_walker(add_car(4, 0, 0));
    EXPECT_EQ(g_wmap_walkers[left].m_direction, -1);
    const int start = wmap_walker_waypoint(left);
    EXPECT_EQ(start, road.wp(4, 0, 0));
    EXPECT_EQ(wmap_step(left, start, WMAP_SIDE_A), road.wp(4, 1, 0));
    g_driver_map[start].m_type = WMAP_TYPE_SIDE_SWITCH;
    EXPECT_EQ(wmap_step(left, start, WMAP_SIDE_A), road.wp(3, 0, 1));
}

TEST_F(WorldMapper, ClosestWaypointBySide)
{
    const int w = road.wp(0, 0, 0); // left lane 0 of chunk 0
    EXPECT_EQ(wmap_closest_waypoint(w, 1, 0, 2), road.wp(0, 0, 1));
    EXPECT_EQ(wmap_closest_waypoint(w, 0, 0, 2), w);
    EXPECT_EQ(wmap_closest_waypoint(w, -1, 0, 2), w);
    // Chunks 8, 9 and 0, 1 around chunk 0: chunk 2 is outside.
    EXPECT_EQ(wmap_closest_waypoint(road.wp(2, 0, 1), 1, 0, 2), road.wp(1, 0, 1));
    EXPECT_EQ(wmap_closest_waypoint(road.wp(9, 0, 1), 1, 0, 1), road.wp(9, 0, 1));
    EXPECT_FATAL(wmap_closest_waypoint(w, 2, 0, 2), "Illegal side 2.\n");
}
} // namespace
