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
        g_traffic_horn_source = 77; // no sound engine here: only the swap is seen
        g_horn_saved_source = -1;
        g_traffic_light_state = 2;
        g_british = 0;
        g_direction = 0;
        g_input_keys[6] = 'H';
        plat::release_all_keys();
        // The demo's speed signs and stop lines are not the test's business.
        for (int w = 0; w < g_driver_map.m_size; ++w)
            g_driver_map[w].m_trigger = 0;
    }
    void TearDown() override
    {
        for (int c = 0; c < g_road.m_chunks.m_size; ++c)
            g_chunks[g_road.m_chunks[c]].m_triggers[0] =
                g_chunks[g_road.m_chunks[c]].m_triggers[1] = 0;
        AiRoadTest::TearDown();
    }
    // A traffic car on the right side (driving with the chunk order).
    static int traffic(int c, int lane, int type = 0, float speed = 15)
    {
        const int o = add_car(c, lane, 1, speed);
        main_objects[o].m_user2 = 5;
        // Its four lights, which every step switches on.
        c_obj_main& m = main_objects[o];
        for (int i = 0; i < 4; ++i)
            m.m_sub_objects[m.m_sub_object_count++] =
                obj3d_add_mesh_object(0, 0, 0, 0, 0, 0, -1, -1, nullptr);
        ai_add_to_object(o, 2, lane_waypoint(c, lane, 1), 0);
        EXPECT_TRUE(ai_nwtrf_add_traffic(o, type, TRF_STATE_DRIVE, 1, 0));
        main_objects[o].m_velocity[2] = speed;
        return o;
    }
    static t_traffic_entry& entry(int o) { return g_traffic_table[ai_nwtrf_traffic_index(o)]; }
    static void steps(int o, int n)
    {
        for (int i = 0; i < n; ++i)
            ai_nwtrf_step(o);
    }
};

TEST_F(TrafficDriving, HeadingDifferenceToAPoint)
{
    const int o = traffic(10, 1);
    _d3d_objects[main_objects[o].m_object3d].m_position = {0, 0, 0};
    // Heading 0 looks along +z, 1024 toward -x; the car's heading is taken
    // into 0..4096 first.
    struct Case
    {
        float heading, x, z, expected;
    } cases[] = {
        {0, 0, 100, 0},         {0, -100, 0, 1024},        {0, 100, 0, -1024},
        {1024, -100, 0, 0},     {4096 + 1024, -100, 0, 0}, {-1024, 100, 0, 0},
        {0, 0.05f, -100, 2048}, {0, 0, 0, -1024}, // the car's own spot: dx = 0 gives no NaN
    };
    for (const Case& c : cases)
    {
        heading(o) = c.heading;
        const float d = ai_nwtrf_heading_diff(o, c.x, c.z);
        EXPECT_NEAR(c.expected == 2048 ? std::fabs(d) : d, c.expected, 2)
            << c.heading << " " << c.x;
    }
}

TEST_F(TrafficDriving, StopsAtRedAndDrivesOnAtGreenUnlessItRunsRedLights)
{
    const int careful = traffic(30, 1, 0);
    const int reckless = traffic(40, 1, 1);
    for (int o : {careful, reckless})
    {
        g_driver_map[main_objects[o].m_obstacle_waypoint].m_trigger = 10;
        entry(o).m_chunk = main_objects[o].m_chunk;
    }
    g_traffic_light_state = 0;
    steps(careful, 1);
    steps(reckless, 1);
    EXPECT_EQ(entry(careful).m_state, TRF_STATE_RED_LIGHT);
    EXPECT_EQ(entry(reckless).m_state, TRF_STATE_DRIVE);
    steps(careful, 100);
    EXPECT_LT(main_objects[careful].m_velocity[2], 0.1f);
    EXPECT_EQ(entry(careful).m_state, TRF_STATE_RED_LIGHT);
    g_traffic_light_state = 3;
    steps(careful, 1);
    EXPECT_EQ(entry(careful).m_state, TRF_STATE_DRIVE);
    steps(careful, 50);
    EXPECT_GT(main_objects[careful].m_velocity[2], 3.0f); // speeding up again
}

TEST_F(TrafficDriving, ParksWithTheSpeedOfItsSignAndStands)
{
    const int o = traffic(50, 0);
    g_chunks[g_road.m_chunks[50]].m_triggers[0] = 4;
    g_chunks[g_road.m_chunks[50]].m_triggers[1] = 44;
    entry(o).m_chunk = -1;
    steps(o, 1);
    EXPECT_EQ(entry(o).m_state, TRF_STATE_PARKED);
    EXPECT_FLOAT_EQ(entry(o).m_target_speed, 16.75f);
    steps(o, 1);
    EXPECT_EQ(main_objects[o].m_velocity[2], 0);
    EXPECT_EQ(main_objects[o].m_on_track, 0);
    steps(o, 20);
    EXPECT_EQ(entry(o).m_state, TRF_STATE_PARKED);
}

TEST_F(TrafficDriving, ACollisionPausesAndResumesTheSavedState)
{
    const int o = traffic(60, 1);
    entry(o).m_chunk = main_objects[o].m_chunk;
    main_objects[o].m_in_contact = 1;
    steps(o, 1);
    EXPECT_EQ(entry(o).m_state, TRF_STATE_COLLISION);
    EXPECT_EQ(entry(o).m_saved_state, TRF_STATE_DRIVE);
    EXPECT_EQ(main_objects[o].m_on_track, 0);
    main_objects[o].m_in_contact = 0;
    steps(o, 49); // 1.0 s at 0.02 s a frame: the timer is not below 0 yet
    EXPECT_EQ(entry(o).m_state, TRF_STATE_COLLISION);
    steps(o, 2);
    EXPECT_EQ(entry(o).m_state, TRF_STATE_DRIVE);
    EXPECT_EQ(main_objects[o].m_on_track, 1);
}

TEST_F(TrafficDriving, OvertakesASlowerCarByChangingLane)
{
    const int fast = traffic(20, 1, 0, 20);
    traffic(21, 1, 0, 5); // on the fast car's next waypoint
    int w1 = -1, w2 = -1;
    ASSERT_TRUE(ai_nwtrf_look_ahead(ai_nwtrf_traffic_index(fast), w1, w2));
    EXPECT_EQ(w1, lane_waypoint(20, 2, 1)); // side A, the outer lane
    EXPECT_EQ(w2, lane_waypoint(21, 2, 1));
    // With a car close behind in the outer lane it takes the inner one.
    traffic(19, 2, 0, 5);
    ASSERT_TRUE(ai_nwtrf_look_ahead(ai_nwtrf_traffic_index(fast), w1, w2));
    EXPECT_EQ(w1, lane_waypoint(20, 0, 1));
    // Steering follows: the fast car turns toward its new lane.
    heading(fast) = _d3d_objects[main_objects[fast].m_object3d].m_rotation[1];
    steps(fast, 1);
    EXPECT_NE(entry(fast).m_steer, 0);
}

TEST_F(TrafficDriving, OnlyOneCarHonksAtThePlayerComingHeadOn)
{
    const int first = traffic(70, 1);
    const int second = traffic(71, 1);
    g_player_object = add_car(73, 1, 1);
    heading(g_player_object) += 2048; // coming the other way in their lane
    for (int o : {first, second})
        entry(o).m_chunk = main_objects[o].m_chunk;
    steps(second, 1);
    steps(first, 1);
    EXPECT_EQ(main_objects[second].m_user2, 77);
    EXPECT_EQ(main_objects[first].m_user2, 5);
    EXPECT_EQ(g_horn_saved_source, 5);
    // The honking car stops for a red light: the horn is given back.
    g_driver_map[main_objects[second].m_obstacle_waypoint].m_trigger = 10;
    g_traffic_light_state = 0;
    steps(second, 1);
    EXPECT_EQ(entry(second).m_state, TRF_STATE_RED_LIGHT);
    EXPECT_EQ(main_objects[second].m_user2, 5);
    EXPECT_EQ(g_horn_saved_source, -1);
    steps(first, 1);
    EXPECT_EQ(main_objects[first].m_user2, 77);
}

TEST_F(TrafficDriving, PullsOverForTheHornByItsReach)
{
    const int granny = traffic(80, 1, 3);
    const int blind = traffic(100, 1, 2);
    for (int o : {granny, blind})
        entry(o).m_chunk = main_objects[o].m_chunk;
    plat::set_key('H', true);
    g_player_object = add_car(80 - 8, 1, 1);
    steps(granny, 1);
    EXPECT_EQ(entry(granny).m_state, TRF_STATE_PULL_OVER_A);
    main_objects[g_player_object].m_obstacle_waypoint = lane_waypoint(100 - 4, 1, 1);
    steps(blind, 1);
    EXPECT_EQ(entry(blind).m_state, TRF_STATE_DRIVE);
    plat::set_key('H', false);
}

// Two cars that came to a stop one behind the other on one waypoint: the
// front one drives off, and the one behind follows once it has room (or
// goes round it), instead of the two holding each other back for good.
TEST_F(TrafficDriving, TwoCarsStoppedOnOneWaypointBothDriveOn)
{
    const int rear = traffic(20, 1, 0, 0);
    const int front = traffic(20, 1, 0, 0);
    ASSERT_EQ(main_objects[front].m_obstacle_waypoint, main_objects[rear].m_obstacle_waypoint);
    // The front car 3 m on along its heading.
    const float h = heading(front) * 2 * 3.14159265f / 4096;
    _d3d_objects[main_objects[front].m_object3d].m_position.x -= 30 * std::sin(h);
    _d3d_objects[main_objects[front].m_object3d].m_position.z += 30 * std::cos(h);
    for (int o : {rear, front})
        entry(o).m_chunk = main_objects[o].m_chunk;
    for (int i = 0; i < 150; ++i)
    {
        steps(front, 1);
        steps(rear, 1);
    }
    EXPECT_GT(main_objects[front].m_velocity[2], 5.0f);
    EXPECT_GT(main_objects[rear].m_velocity[2], 1.0f);
}

// A touch is no collision for a car that stands (cars standing in a pile
// touch again and again); a car that drives into something pauses once for
// that contact, not again at every frame it lasts.
TEST_F(TrafficDriving, AStandingCarIsNotPausedAndALastingContactPausesOnce)
{
    const int standing = traffic(60, 1, 0, 0);
    entry(standing).m_chunk = main_objects[standing].m_chunk;
    main_objects[standing].m_in_contact = 1;
    steps(standing, 1);
    EXPECT_EQ(entry(standing).m_state, TRF_STATE_DRIVE);

    const int moving = traffic(70, 1);
    entry(moving).m_chunk = main_objects[moving].m_chunk;
    main_objects[moving].m_in_contact = 1;
    steps(moving, 1);
    ASSERT_EQ(entry(moving).m_state, TRF_STATE_COLLISION);
    main_objects[moving].m_velocity[2] = 15; // still rolling as the pause ends
    steps(moving, 52);
    EXPECT_EQ(entry(moving).m_state, TRF_STATE_DRIVE);
    main_objects[moving].m_velocity[2] = 15;
    steps(moving, 1);
    EXPECT_EQ(entry(moving).m_state, TRF_STATE_DRIVE) << "the same contact pauses it once";
    main_objects[moving].m_in_contact = 0;
    steps(moving, 1);
    main_objects[moving].m_in_contact = 1; // a new contact
    steps(moving, 1);
    EXPECT_EQ(entry(moving).m_state, TRF_STATE_COLLISION);
}

// A car that stands behind a standing car, on the next waypoint or ahead on
// its own, looks for a lane round it; one that drives on queues behind a
// slower car only while it keeps to its lane.
TEST_F(TrafficDriving, AStandingCarGoesRoundAStandingCarAhead)
{
    const int car = traffic(30, 1, 0, 0);
    const int ahead = traffic(31, 1, 0, 0);
    int w1 = -1, w2 = -1;
    ASSERT_TRUE(ai_nwtrf_look_ahead(ai_nwtrf_traffic_index(car), w1, w2));
    EXPECT_NE(w1, lane_waypoint(31, 1, 1)) << "not into the standing car";
    // The same with the standing car ahead on the car's own waypoint.
    g_driver_map[lane_waypoint(31, 1, 1)].remove_obstacle(ahead);
    main_objects[ahead].m_obstacle_waypoint = lane_waypoint(30, 1, 1);
    g_driver_map[lane_waypoint(30, 1, 1)].add_obstacle(ahead);
    const float h = heading(car) * 2 * 3.14159265f / 4096;
    _d3d_objects[main_objects[ahead].m_object3d].m_position.x -= 30 * std::sin(h);
    _d3d_objects[main_objects[ahead].m_object3d].m_position.z += 30 * std::cos(h);
    ASSERT_TRUE(ai_nwtrf_look_ahead(ai_nwtrf_traffic_index(car), w1, w2));
    EXPECT_NE(w1, lane_waypoint(31, 1, 1));
    entry(car).m_chunk = main_objects[car].m_chunk;
    steps(car, 30);
    EXPECT_GT(main_objects[car].m_velocity[2], 1.0f) << "it drives round";
}

TEST_F(TrafficDriving, AnIllegalStateIsFatal)
{
    const int o = traffic(90, 1);
    entry(o).m_state = 11;
    EXPECT_FATAL(steps(o, 1), "Traffic object has illegal state");
}
} // namespace
