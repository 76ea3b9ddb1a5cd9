// The dispatcher's table of actions: from one common start on the demo
// stage, one frame of each state shows the mark of its own action (driving
// in a lane, arresting, braking to rest, spinning, reversing, hunting,
// giving up, riding a path, following or pushing the player, the tactic,
// cruising off, the roadblock's wait), so two states whose actions were
// swapped fail here.
#include "game/ai_cops.h"
#include "game/ai_cops_chase.h"
#include "game/ai_fsm.h"
#include "game/ai_radio.h"
#include "game/ai_scan.h"
#include "game/car_cops.h"
#include "game/gm_settings.h"
#include "game/pth_main.h"
#include "game/skelet2d.h"
#include "game/winmain.h"
#include "tests/game/ai_road_fixture.h"

#include <cmath>
#include <functional>
#include <string>

namespace
{
// Each check rests on the marks that start() plants: every case begins from the same non-default
// timers, controls and targets, so a value that was zeroed, advanced by one frame or left alone
// tells which action ran.
class StateActions : public AiRoadTest
{
  protected:
    int m_car = -1, m_racer = -1, m_player = -1;
    int m_visible = 0, m_game_state = 0;
    // Kept as members because rows refer to a tactic and a path that must still be there when
    // HandleAIObject runs after start() has returned.
    t_tactic m_tactic;
    t_path m_path;

    void SetUp() override
    {
        AiRoadTest::SetUp();
        skelet2d_set_sound(0);
        // These globals outlast the test, so their old values are kept here, before the lines
        // below change them, and put back in TearDown.
        m_visible = g_visible_chunks, m_game_state = g_game_state;
        m_path = g_paths[0];
        // With 10 chunks drawn, the player's lead of 55 - 40 = 15 chunks puts m_car out of sight,
        // which the roadblock case needs to let its car go.
        g_visible_chunks = 10;
        init_active_cops();
        m_car = add_car(40, 0, 1, 10);
        m_racer = add_car(42, 1, 1, 10);
        m_player = add_car(55, 1, 1, 10); // 15 chunks ahead: out of sight behind
        g_player_object = m_player;
        g_player_chunk = 55;
        // Roof lights of its own (two sub-objects) for the police states.
        c_obj_main& car = main_objects[m_car];
        for (int i = 0; i < 2; ++i)
            car.m_sub_objects[i] = obj3d_add_mesh_object(0, 0, 0, 0, 0, 0, -1, -1, nullptr);
        car.m_sub_object_count = 2;
    }
    void TearDown() override
    {
        g_visible_chunks = m_visible;
        g_game_state = m_game_state;
        g_paths[0] = m_path;
        g_cop_radio = c_cop_radio();
        g_player_object = -1;
        g_player_input_on = 0;
        g_game_running = 0;
        // The rows hold indices of this test's cars, which would mean nothing to the next test.
        for (t_fsm_row& r : g_fsm_table)
            r = t_fsm_row{};
    }

    // Row `row` drives m_car in `state` from the common start; the racer
    // m_racer drives row 1.
    t_fsm_row& start(int row, int state)
    {
        // Every row is cleared, not just the one under test, because a case may also change row 1
        // or empty its own row.
        for (t_fsm_row& r : g_fsm_table)
            r = t_fsm_row{};
        wmap_reset_walkers();
        for (int o : {m_car, m_racer, m_player})
        {
            c_obj_main& m = main_objects[o];
            m.m_velocity[0] = 0, m.m_velocity[2] = 10;
            m.m_angular_velocity[1] = 0;
            // The release and roadblock cases switch the car off, and the latter also drops its
            // handler. Both are set again here, or later cases would start with a dead car.
            m.m_active = 1;
            m.m_on_track = 1;
            m.m_object_handler = ai_cop_handler;
        }
        t_fsm_row& racer = g_fsm_table[1];
        racer.m_object = m_racer;
        ai_fsm_reset_row(racer, AI_STATE_RACER_DRIVE);
        // Release cuts this timer to 1 while the roadblock's wait leaves it at 5, which keeps the
        // two apart although both empty their row.
        racer.m_chase_timer = 5.0f;
        g_player_chase_timer = 5.0f;
        m_tactic = t_tactic{};
        m_tactic.m_stages[0] = {AI_STAGE_SIGN, 10};
        t_fsm_row& r = g_fsm_table[row];
        // The reset comes before the assignments below, so nothing it clears can wipe out the
        // planted values.
        ai_fsm_reset_row(r, state);
        r.m_object = m_car;
        r.m_target = m_racer;
        r.m_tactic = m_tactic.m_stages;
        // Three distinct marks: driving in a lane clears the preference and advances only the
        // stuck timer, following keeps the side timer at 1, and pushing advances both timers.
        r.m_side_timer = 1.0f;
        r.m_stuck_timer = 2.5f;
        r.m_lane_preference = 2;
        r.m_path = 0;
        // The tracker already stands on the car's chunk. A chunk change sets a positive stuck
        // timer to 0, which would spoil the checks for 2.5 plus one frame.
        r.m_tracker.m_current_chunk = main_objects[m_car].m_chunk;
        r.m_tracker.m_path_point = 0;
        t_car_control& c = r.m_control;
        c.m_vehicle_record = row < FSM_FIRST_POLICE_ROW ? 0 : 6;
        c.m_steering = 10;
        c.m_throttle = 50;
        c.m_corner_divisor = 19;
        c.m_throttle_ramp = 200;
        c.m_speed_factor = 1;
        // A police route: its first point 30 ahead of the car, in reach.
        const D3DVECTOR p = position(m_car);
        g_paths[0] = t_path{};
        g_paths[0].m_type = 2;
        g_paths[0].m_point_count = 2;
        g_paths[0].m_points[0] = {0, p.x, p.y, p.z + 30};
        g_paths[0].m_points[1] = {0, p.x, p.y, p.z + 300};
        // Cleared so that the distance seen in the path case, about 30 to the first point, comes
        // from that frame alone.
        g_scan_passed_distance = 0;
        g_cop_radio = c_cop_radio();
        g_cop_radio.m_state = 10; // busy: events wait as pending
        g_game_state = GS_FINISH; // an arrest changes no game state
        g_player_input_on = 1;
        g_game_running = 1;
        return r;
    }
    float speed() const { return main_objects[m_car].m_velocity[2]; }
};

TEST_F(StateActions, EachStateRunsItsOwnAction)
{
    // Must equal the frame time the actions use, since the checks expect exactly one step: a stuck
    // timer of 2.5 becomes 2.52.
    const float dt = 0.02f;
    using check = std::function<void(const t_fsm_row&)>;
    const check drives_in_lane = [&](const t_fsm_row& r)
    {
        EXPECT_EQ(r.m_lane_preference, 0);
        EXPECT_FLOAT_EQ(r.m_stuck_timer, 2.5f + dt);
        EXPECT_EQ(r.m_control.m_handbrake, 0);
        EXPECT_EQ(r.m_target, m_racer);
    };
    const check spins = [&](const t_fsm_row& r)
    {
        EXPECT_EQ(r.m_control.m_handbrake, 1);
        // One frame of turning at 75 per second: 10 + 75 * 0.02 = 11.5.
        EXPECT_FLOAT_EQ(r.m_control.m_steering, 10 + 75 * dt);
        EXPECT_EQ(r.m_control.m_throttle, 0);
    };
    const check follows = [&](const t_fsm_row& r)
    {
        // The row starts with the racer as its target, so finding the player here shows that the
        // action picked the target itself.
        EXPECT_EQ(r.m_target, m_player);
        EXPECT_NE(r.m_lane_preference, 0);
        EXPECT_FLOAT_EQ(r.m_side_timer, 1.0f);
        EXPECT_FLOAT_EQ(r.m_stuck_timer, 2.5f + dt);
    };
    const check pushes = [&](const t_fsm_row& r)
    {
        EXPECT_EQ(r.m_target, m_racer);
        EXPECT_FLOAT_EQ(r.m_side_timer, 1.0f + dt);
        EXPECT_FLOAT_EQ(r.m_stuck_timer, 2.5f + dt);
    };
    // Racer states use row 0 and police states row 6, because start() picks the vehicle record by
    // row. Row 1 stays free for the racer that is arrested or released.
    const struct Case
    {
        int state, row;
        check seen;
    } cases[] = {
        {AI_STATE_RACER_DRIVE, 0, drives_in_lane},
        {AI_STATE_RACER_DRIVE_2, 0, drives_in_lane},
        {AI_STATE_PATH_COP_DRIVE, 6, drives_in_lane},
        {AI_STATE_ARREST, 6,
         [&](const t_fsm_row& r)
         {
             EXPECT_EQ(r.m_state, AI_STATE_STOP_AFTER_ARREST);
             // The arrest acts on two rows: the police row goes on to its stopping state and the
             // target's row becomes arrested.
             EXPECT_EQ(g_fsm_table[1].m_state, AI_STATE_ARRESTED);
             EXPECT_EQ(r.m_side_timer, 0);
         }},
        {AI_STATE_STOP_AFTER_ARREST, 6,
         [&](const t_fsm_row& r)
         {
             // Braking takes a share of the speed: 10 - 5 * 0.02 * 10 = 9 after one frame. An
             // arrested car, in contrast, stands at 0 at once.
             EXPECT_NEAR(speed(), 10 - 5 * dt * 10, 1e-4f);
             EXPECT_EQ(r.m_object, m_car);
             EXPECT_EQ(r.m_control.m_throttle, 50);
         }},
        {AI_STATE_ARRESTED, 0,
         [&](const t_fsm_row& r)
         {
             EXPECT_EQ(speed(), 0);
             EXPECT_EQ(r.m_control.m_throttle, 0);
             EXPECT_EQ(r.m_control.m_handbrake, 0);
         }},
        {AI_STATE_RELEASE, 6,
         [&](const t_fsm_row& r)
         {
             EXPECT_EQ(r.m_object, -1);
             EXPECT_EQ(main_objects[m_car].m_active, 0);
             EXPECT_EQ(g_fsm_table[1].m_chase_timer, 1.0f);
         }},
        {AI_STATE_FINISHED, 0, spins},
        {AI_STATE_REVERSE, 0,
         [&](const t_fsm_row& r)
         {
             // A negative stuck timer is grace time, during which the speed control ignores the
             // lane's speed.
             EXPECT_EQ(r.m_stuck_timer, -3.0f);
             EXPECT_EQ(r.m_reverse_timer, 0);
             EXPECT_EQ(r.m_control.m_throttle, 0);
             EXPECT_EQ(r.m_control.m_handbrake, 0);
         }},
        {AI_STATE_SCAN_PURSUIT, 6,
         [&](const t_fsm_row& r)
         {
             EXPECT_EQ(r.m_stuck_timer, 0);
             EXPECT_GE(r.m_tracker.m_path_point, 0);
             EXPECT_EQ(wmap_find_walker(m_car), -1) << "the walker is given back";
             EXPECT_EQ(r.m_control.m_handbrake, 0);
         }},
        {AI_STATE_GIVE_UP, 6,
         [&](const t_fsm_row& r)
         {
             // The radio was set busy in start(), so the event stays pending and can be read here.
             EXPECT_EQ(g_cop_radio.m_pending_event, RADIO_PURSUIT_GIVEN_UP);
             EXPECT_EQ(r.m_lane_preference, 2);
         }},
        {AI_STATE_TURN_ROUND, 6, spins},
        {AI_STATE_FOLLOW_PATH, 6,
         [&](const t_fsm_row& r)
         {
             EXPECT_EQ(r.m_tracker.m_path_point, 1);
             EXPECT_NEAR(g_scan_passed_distance, 30, 1e-2f);
         }},
        {AI_STATE_FOLLOW_PLAYER, 0, follows},
        {AI_STATE_BLOCK_PLAYER, 0, follows},
        {AI_STATE_PUSH_PLAYER_A, 0, pushes},
        {AI_STATE_PUSH_PLAYER_B, 0, pushes},
        {AI_STATE_PURSUE, 6,
         [&](const t_fsm_row& r)
         {
             EXPECT_FLOAT_EQ(r.m_stage_timer, dt);
             EXPECT_EQ(r.m_state, AI_STATE_PURSUE);
         }},
        {AI_STATE_CRUISE_OFF, 6,
         [&](const t_fsm_row& r)
         {
             EXPECT_EQ(main_objects[m_car].m_on_track, 0);
             // At the same 15 chunks the roadblock's wait gives its car up, while cruising off
             // keeps both state and car.
             EXPECT_EQ(r.m_state, AI_STATE_CRUISE_OFF) << "15 chunks from the player";
             EXPECT_EQ(r.m_object, m_car);
         }},
        {AI_STATE_ROADBLOCK_WAIT, 6,
         [&](const t_fsm_row& r)
         {
             EXPECT_EQ(r.m_object, -1) << "more than the drawn chunks behind the player";
             EXPECT_EQ(main_objects[m_car].m_active, 0);
             EXPECT_EQ(main_objects[m_car].m_object_handler, nullptr);
             EXPECT_EQ(g_fsm_table[1].m_chase_timer, 5.0f);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("state " + std::to_string(c.state));
        t_fsm_row& r = start(c.row, c.state);
        // Just one frame is run. The row reference stays valid even when the action empties the
        // row, as the table entry itself remains.
        HandleAIObject(c.row);
        c.seen(r);
    }
    // The states that nothing enters leave the row as it was.
    for (int state : {2, 4, 11, 16, 17})
    {
        SCOPED_TRACE("state " + std::to_string(state));
        const t_fsm_row& r = start(0, state);
        HandleAIObject(0);
        EXPECT_EQ(r.m_state, state);
        EXPECT_EQ(r.m_lane_preference, 2);
        // Compared exactly, without a frame's step: even the stuck timer must not advance in these
        // states.
        EXPECT_EQ(r.m_stuck_timer, 2.5f);
        EXPECT_EQ(r.m_control.m_throttle, 50);
        EXPECT_EQ(speed(), 10);
    }
}
} // namespace
