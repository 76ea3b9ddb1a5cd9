// Row car control: the lane choice, the speed control, steering, the
// collision hold, the rubber band and the chunk tracking.
#include "game/ai_ctrl.h"

#include "engine/tmg_main.h"
#include "game/ai_lane.h"
#include "game/ai_main.h"
#include "game/ai_map.h"
#include "game/car_drive.h"
#include "tests/common/death.h"
#include "tests/game/ai_fixture.h"

#include <cfloat>

namespace
{
class RowControl : public AiFixture
{
  protected:
    int m_car = -1;

    void SetUp() override
    {
        AiFixture::SetUp();
        road.build(30, 3, 2);
        g_chunks[g_road.m_chunks[8]].m_triggers[1] = 14;
        init_ai_states(50);
        g_timer.m_elapsed = 0.02f;
        m_car = racer(0, 10, 0, 25);
        g_player_race_position = 6;
        for (int i = 0; i < DRIVE_TABLE_RECORDS; ++i)
            for (int f = 0; f < DRV_FIELDS; ++f)
                g_drive_params[i].m_values[f] = 10.0f + f;
    }
    // A racer car in row `row` on a lane of the right side.
    int racer(int row, int chunk, int lane, float speed, float ahead = 0.0f)
    {
        const int car = add_car(chunk, lane, 1, speed, ahead);
        ai_add_to_object(car, 7 + row, main_objects[car].m_obstacle_waypoint, lane);
        t_fsm_row& r = g_fsm_table[row];
        r.m_object = car;
        ai_fsm_reset_row(r, 0);
        r.m_stuck_timer = 0;
        ai_reset_car_control(r.m_control);
        r.m_control.m_vehicle_record = row;
        ai_reset_chunk_tracker(r.m_tracker, row);
        g_racers[row].m_object = car;
        g_racers[row].m_position = row;
        return car;
    }
    const t_lane_candidate& cand(int i) { return g_lane_candidates[i]; }
};

TEST_F(RowControl, AloneTheCarKeepsItsLane)
{
    move_car(m_car, 10, 1, 1);
    EXPECT_EQ(ai_choose_lane(0), LANE_OWN);
    EXPECT_EQ(cand(2).m_waypoint, road.wp(12, 1, 1)); // two waypoints on
    EXPECT_EQ(cand(1).m_waypoint, road.wp(11, 2, 1));
    EXPECT_EQ(cand(0).m_waypoint, -1); // no lane two over on side A
    EXPECT_EQ(cand(0).m_free, 0);
    EXPECT_EQ(cand(3).m_waypoint, road.wp(11, 0, 1));
    EXPECT_EQ(cand(4).m_free, 0);
    // Preference 2 leans toward side B first.
    g_fsm_table[0].m_lane_preference = 2;
    EXPECT_EQ(ai_choose_lane(0), 3);
    g_fsm_table[0].m_lane_preference = 1;
    EXPECT_EQ(ai_choose_lane(0), 1);
}

TEST_F(RowControl, ASlowerCarAheadIsPassedOnAFreeLane)
{
    const int slow = add_car(10, 0, 1, 12, 20); // on the car's waypoint, 20 ahead
    EXPECT_EQ(ai_choose_lane(0), 1);            // the own lane is closed, side A is free
    EXPECT_EQ(cand(2).m_free, 0);
    EXPECT_EQ(cand(1).m_waypoint, road.wp(11, 1, 1));

    // Two waypoints ahead the own lane stays open at the slower car's speed,
    // and a lane without a car to follow comes first.
    move_car(slow, 12, 0, 1);
    EXPECT_EQ(ai_choose_lane(0), 1);
    EXPECT_EQ(cand(2).m_free, 1);
    EXPECT_FLOAT_EQ(cand(2).m_speed, 12);
    // A faster car there is no car to follow.
    main_objects[slow].m_velocity[2] = 40;
    EXPECT_EQ(ai_choose_lane(0), LANE_OWN);
    // A slower traffic car on the next lane's waypoint limits that lane too.
    main_objects[slow].m_velocity[2] = 12;
    const int traffic = add_car(11, 1, 1, 10);
    make_traffic(traffic);
    EXPECT_EQ(ai_choose_lane(0), 0); // lane 2, two over, is free
    EXPECT_FLOAT_EQ(cand(1).m_speed, 10);
}

TEST_F(RowControl, CarsBesideCloseTheirSide)
{
    const int beside = add_car(10, 0, 1, 25); // on the car's waypoint, beside it on side A
    _d3d_objects[main_objects[beside].m_object3d].m_position.x += 30;
    add_car(10, 0, 1, 5, 20); // slower, ahead
    ai_choose_lane(0);
    EXPECT_EQ(cand(0).m_free, 0);
    EXPECT_EQ(cand(1).m_free, 1); // reopened on the next waypoint's side A
    EXPECT_EQ(cand(1).m_waypoint, road.wp(11, 1, 1));
}

TEST_F(RowControl, AClosedLaneRanksBelowAFreeOne)
{
    road.build(30, 2, 1);
    g_chunks[g_road.m_chunks[8]].m_triggers[1] = 14;
    main_objects.alloc(40);
    obj3d_init(40);
    m_car = racer(0, 10, 0, 25);
    add_car(12, 0, 1, 12); // a slower car two on
    g_driver_map[road.wp(11, 1, 1)].m_type = WMAP_TYPE_CLOSED;
    EXPECT_EQ(ai_choose_lane(0), 1); // still better than following
    EXPECT_FLOAT_EQ(cand(1).m_speed, 1.7014117e38f);
}

TEST_F(RowControl, NoFreeLaneFallsBackToTwoAhead)
{
    road.build(30, 1, 1);
    g_chunks[g_road.m_chunks[8]].m_triggers[1] = 14;
    main_objects.alloc(40);
    obj3d_init(40);
    m_car = racer(0, 10, 0, 25);
    add_car(10, 0, 1, 5, 20); // slower, ahead: the only lane closes
    EXPECT_EQ(ai_choose_lane(0), 0);
    EXPECT_EQ(cand(0).m_free, 1);
    EXPECT_EQ(cand(0).m_waypoint, road.wp(12, 0, 1));
}

TEST_F(RowControl, LaneWaypointLeavesAClosedLane)
{
    const int w = road.wp(10, 0, 1);
    EXPECT_EQ(ai_lane_waypoint(m_car, w), w);
    g_driver_map[w].m_trigger = 2;
    EXPECT_EQ(ai_lane_waypoint(m_car, w), road.wp(10, 1, 1));
    g_driver_map[road.wp(10, 1, 1)].m_trigger = 2;
    g_driver_map[road.wp(10, 2, 1)].m_trigger = 2;
    EXPECT_EQ(ai_lane_waypoint(m_car, w), w); // all closed
    EXPECT_EQ(ai_look_ahead_waypoint(m_car), road.wp(16, 0, 1));
}

TEST_F(RowControl, LookAheadWithoutSuccessorIsFatal)
{
    road.build(30, 1, 1, false);
    EXPECT_FATAL(ai_look_ahead_waypoint(add_car(26, 0, 1)), "Waypoint " +
                                                                std::to_string(road.wp(29, 0, 1)) +
                                                                " near chunk 26 has no successor");
}

TEST_F(RowControl, CornerSpeedAndTheSpeedControl)
{
    t_fsm_row& r = g_fsm_table[0];
    EXPECT_FLOAT_EQ(ai_corner_speed(0, 190), 60); // a divisor never set counts as 19
    r.m_control.m_corner_divisor = 17;
    EXPECT_FLOAT_EQ(ai_corner_speed(0, 170), 60);

    ai_choose_lane(0);
    g_lane_candidates[2].m_speed = FLT_MAX;
    ai_speed_control(0, 2);                     // straight road: 70 wanted at 25
    EXPECT_FLOAT_EQ(r.m_control.m_throttle, 4); // 200 per second
    EXPECT_EQ(r.m_control.m_brake, 0);
    g_lane_candidates[2].m_speed = 20; // a slower car to follow
    ai_speed_control(0, 2);
    EXPECT_EQ(r.m_control.m_throttle, 0);
    EXPECT_FLOAT_EQ(r.m_control.m_brake, 4);
    r.m_stuck_timer = -1; // in the grace time the lane speed is not taken
    ai_speed_control(0, 2);
    EXPECT_GT(r.m_control.m_throttle, 0);
    // Pushing the player: no faster than the target.
    r.m_stuck_timer = 0;
    r.m_state = AI_STATE_PUSH_PLAYER_A;
    r.m_target = add_car(11, 1, 1, 22);
    g_lane_candidates[2].m_speed = FLT_MAX;
    ai_speed_control(0, 2);
    EXPECT_EQ(r.m_control.m_throttle, 0);
}

TEST_F(RowControl, SteeringTowardAPoint)
{
    t_fsm_row& r = g_fsm_table[0];
    const D3DVECTOR p = _d3d_objects[main_objects[m_car].m_object3d].m_position;
    ai_steer_to_point(0, p.x, 0, p.z + 100); // straight ahead
    EXPECT_FLOAT_EQ(r.m_control.m_steering, 0);
    ai_steer_to_point(0, p.x + 100, 0, p.z + 1); // far to one side: full lock
    const float one_side = r.m_control.m_steering;
    EXPECT_EQ(std::fabs(one_side), 100);
    ai_steer_to_point(0, p.x - 100, 0, p.z + 1);
    EXPECT_EQ(r.m_control.m_steering, -one_side);
    const int a = car_drive_angle_to_point(m_car, p.x + 10, 0, p.z + 100);
    ai_steer_to_point(0, p.x + 10, 0, p.z + 100); // a small angle: half of it
    EXPECT_FLOAT_EQ(r.m_control.m_steering, a * 0.5f);

    float& heading = _d3d_objects[main_objects[m_car].m_object3d].m_rotation[1];
    heading = 4096 + 10;
    ai_steer_to_point(0, p.x, 0, p.z + 100);
    EXPECT_FLOAT_EQ(heading, 10);
    heading = -4096 + 10;
    CalculateStearing(0, p.x, 0, p.z + 100);
    EXPECT_FLOAT_EQ(heading, -4086); // left alone
    EXPECT_FATAL(ai_steer_to_point(30, 0, 0, 0), "Illegal entry 30 in FSM table");
    EXPECT_FATAL(CalculateStearing(30, 0, 0, 0),
                 "Out of FSM array index. Function: CalculateStearing");
}

TEST_F(RowControl, SpeedRampOfRacersAndPolice)
{
    t_fsm_row& r = g_fsm_table[0];
    ai_speed_ramp(0, 0, 0, 0);
    EXPECT_FLOAT_EQ(r.m_control.m_throttle, 1.5f);
    main_objects[m_car].m_velocity[2] = 45;
    ai_speed_ramp(0, 0, 0, 0);
    EXPECT_FLOAT_EQ(r.m_control.m_brake, 4);
    g_fsm_table[8] = r;
    ai_speed_ramp(8, 0, 0, 0);
    EXPECT_FLOAT_EQ(main_objects[m_car].m_velocity[2], 40); // a police car is held at 40
}

TEST_F(RowControl, ACollisionHoldLetsTheCarCoast)
{
    t_fsm_row& r = g_fsm_table[0];
    c_obj_main& o = main_objects[m_car];
    r.m_hold_timer = 0.05f;
    r.m_control.m_steering = 100;
    o.m_velocity[0] = 4;
    o.m_angular_velocity[1] = 1;
    ai_apply_car_control(0);
    EXPECT_FLOAT_EQ(o.m_velocity[0], 4 - 0.25f * 0.02f * 4);
    EXPECT_FLOAT_EQ(o.m_angular_velocity[1], 1 - 2 * 0.02f);
    EXPECT_FLOAT_EQ(r.m_hold_timer, 0.03f);
    ai_apply_car_control(0);
    ai_apply_car_control(0); // the hold has run out: steering again
    EXPECT_LE(r.m_hold_timer, 0);
    EXPECT_NE(o.m_angular_velocity[1], 1 - 2 * 0.02f);

    // Only reversing goes backwards.
    o.m_velocity[2] = -3;
    ai_apply_car_control(0);
    EXPECT_EQ(o.m_velocity[2], 0);
    o.m_velocity[2] = -3;
    r.m_state = AI_STATE_REVERSE;
    ai_apply_car_control(0);
    EXPECT_LT(o.m_velocity[2], 0);
}

TEST_F(RowControl, RubberBand)
{
    g_racer_max_distance[0] = 5;
    g_player_race_position = 3;
    const int second = racer(1, 9, 1, 30);
    EXPECT_EQ(ai_racer_follow_speed(0), FLT_MAX); // one chunk behind
    move_car(second, 2, 1, 1);
    EXPECT_FLOAT_EQ(ai_racer_follow_speed(0), 25); // too far behind: its speed - 5
    main_objects[second].m_velocity[2] = 15;
    EXPECT_EQ(ai_racer_follow_speed(0), FLT_MAX); // it is slow: no limit
    main_objects[second].m_velocity[2] = 30;
    g_fsm_table[0].m_active_boost = 1;
    EXPECT_EQ(ai_racer_follow_speed(0), FLT_MAX);
    g_fsm_table[0].m_active_boost = -1;
    g_player_race_position = 0; // the player leads
    EXPECT_EQ(ai_racer_follow_speed(0), FLT_MAX);
    g_player_race_position = 1; // the place behind is the player's: nobody to wait for
    g_racers[1].m_position = 2;
    EXPECT_EQ(ai_racer_follow_speed(0), FLT_MAX);
    EXPECT_EQ(ai_racer_follow_speed(6), FLT_MAX); // police rows have none
    g_player_race_position = 3;
    g_racers[1].m_position = 1;
    EXPECT_FLOAT_EQ(ai_racer_follow_speed(0), 25);
    g_racer_max_distance[0] = 0; // not read from the track: no band
    EXPECT_EQ(ai_racer_follow_speed(0), FLT_MAX);
}

TEST_F(RowControl, ChunkTrackingKeepsTheProgress)
{
    t_fsm_row& r = g_fsm_table[0];
    const int start = ai_state_of(m_car).m_progress;
    r.m_stuck_timer = 1.5f;
    move_car(m_car, 12, 0, 1);
    ai_chunk_track(0);
    EXPECT_EQ(r.m_tracker.m_previous_chunk, 10);
    EXPECT_EQ(r.m_tracker.m_current_chunk, 12);
    EXPECT_EQ(r.m_stuck_timer, 0);
    EXPECT_EQ(ai_state_of(m_car).m_progress, start + 2);
    r.m_stuck_timer = -3;
    move_car(m_car, 11, 0, 1);
    ai_chunk_track(0);
    EXPECT_EQ(r.m_stuck_timer, -3); // the grace time runs on
    EXPECT_EQ(ai_state_of(m_car).m_progress, start + 1);
    ai_chunk_track(0); // the same chunk: nothing
    EXPECT_EQ(r.m_tracker.m_previous_chunk, 12);
    // Across the start line.
    move_car(m_car, 29, 0, 1);
    ai_chunk_track(0);
    move_car(m_car, 1, 0, 1);
    ai_chunk_track(0);
    EXPECT_EQ(ai_state_of(m_car).m_progress, start + 1 - 12 + 2);
}
} // namespace
