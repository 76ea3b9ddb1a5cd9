// The tactic stages of a pursuit, one frame each on the demo stage: which
// lane the police car turns to, whether the stage's time runs, the handbrake
// turn, the roadblock stage and the radio's megaphone call.
#include "game/ai_cops.h"
#include "game/ai_cops_chase.h"
#include "game/ai_fsm.h"
#include "game/ai_radio.h"
#include "game/car_cops.h"
#include "game/gm_settings.h"
#include "game/skelet2d.h"
#include "tests/game/ai_road_fixture.h"

#include <string>

namespace
{
class TacticStages : public AiRoadTest
{
  protected:
    void SetUp() override
    {
        AiRoadTest::SetUp();
        g_cop_radio = c_cop_radio();
    }
    // The police car in row 6 against the target, in the given stage.
    t_fsm_row& chase(int cop, int target, int stage)
    {
        tactic = t_tactic{};
        tactic.m_stages[0] = {stage, 10};
        t_fsm_row& r = g_fsm_table[6];
        ai_fsm_reset_row(r, AI_STATE_PURSUE);
        r.m_object = cop;
        r.m_target = target;
        r.m_tactic = tactic.m_stages;
        r.m_tactic_stage = 0;
        r.m_stage_timer = 0;
        r.m_control.m_corner_divisor = 19;
        r.m_control.m_vehicle_record = 6;
        return r;
    }
    // The two roadblock cars waiting off the road, as the race keeps them.
    void park_roadblock_cars()
    {
        for (int& car : g_roadblock_cars)
        {
            car = add_car(5, 0, 1);
            main_objects[car].m_active = 0;
            main_objects[car].m_side = 0;
            g_driver_map[main_objects[car].m_obstacle_waypoint].remove_obstacle(car);
        }
    }
    t_tactic tactic;
};

TEST_F(TacticStages, EachStageTurnsTheCarAndRunsItsTimeAsItsPositionAllows)
{
    // The target drives in lane 1 of chunk 40 at 20 m/s; the police car
    // stands `ahead` chunks ahead of it (behind when negative) in `lane`.
    const struct Case
    {
        const char* what;
        int stage, ahead, lane;
        // 0 keeps the lane; toward the target's lane 1 is 1 from lane 0 and 2
        // from lane 2; beside, BESIDE and PUSHING turn away (from lane 2: 1).
        int preference;
        bool timer_runs;
        float side_timer; // expected after the frame, -1 not looked at
    } cases[] = {
        {"SIGN follows in the target's lane", AI_STAGE_SIGN, -2, 0, 1, true, -1},
        {"STATUS keeps the lane", AI_STAGE_STATUS, -2, 0, 0, true, -1},
        {"FRONT from behind catches up", AI_STAGE_FRONT, -2, 0, 0, false, -1},
        {"FRONT one chunk ahead counts", AI_STAGE_FRONT, 1, 0, 1, true, -1},
        {"FRONT too far ahead falls back", AI_STAGE_FRONT, 3, 0, 1, false, -1},
        {"BESIDE beside counts", AI_STAGE_BESIDE, 0, 2, 1, true, -1},
        {"BESIDE behind catches up", AI_STAGE_BESIDE, -2, 2, 0, false, -1},
        {"PUSHING beside pushes", AI_STAGE_PUSHING, 0, 2, 1, true, 0.02f},
        {"PUSHING away from it", AI_STAGE_PUSHING, -3, 2, 0, false, 0},
        {"INTO beside moves over", AI_STAGE_INTO, 0, 2, 2, true, -1},
        {"INTO behind catches up", AI_STAGE_INTO, -2, 2, 0, false, -1},
        {"HANDBRAKE too close catches up", AI_STAGE_HANDBRAKE, 1, 1, 0, false, -1},
    };
    int at = 40; // each case on a stretch of its own
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        at += 8;
        const int target = add_car(at, 1, 1, 20);
        const int cop = add_car(rceng_wrap_chunk(at + c.ahead), c.lane, 1, 20);
        t_fsm_row& r = chase(cop, target, c.stage);
        r.m_side_timer = 0;
        ai_cops_run_tactic(6);
        EXPECT_EQ(r.m_state, AI_STATE_PURSUE);
        EXPECT_EQ(r.m_lane_preference, c.preference);
        EXPECT_EQ(r.m_stage_timer > 0, c.timer_runs) << r.m_stage_timer;
        if (c.side_timer >= 0)
        {
            EXPECT_FLOAT_EQ(r.m_side_timer, c.side_timer);
        }
        EXPECT_EQ(r.m_control.m_handbrake, 0);
    }
}

TEST_F(TacticStages, HandbrakeSpinsAcrossTheRoadTwoChunksAheadInTheTargetsLane)
{
    const int target = add_car(40, 1, 1, 20);
    const int cop = add_car(42, 1, 1, 20);
    t_fsm_row& r = chase(cop, target, AI_STAGE_HANDBRAKE);
    ai_cops_run_tactic(6);
    EXPECT_EQ(r.m_control.m_handbrake, 1);
    EXPECT_EQ(r.m_control.m_steering, 100);
    EXPECT_GT(r.m_stage_timer, 0);
    // Once turning it goes on turning, wherever the target is.
    main_objects[target].m_chunk = 30;
    ai_cops_run_tactic(6);
    EXPECT_EQ(r.m_control.m_handbrake, 1);
    EXPECT_NEAR(r.m_stage_timer, 0.04f, 1e-5f);
}

TEST_F(TacticStages, TheMegaphoneCallsThePlayerOverTheRadio)
{
    const int target = add_car(40, 1, 1, 20);
    const int cop = add_car(38, 1, 1, 20);
    chase(cop, target, AI_STAGE_MEGAPHONE);
    ai_cops_run_tactic(6);
    EXPECT_EQ(g_cop_radio.m_pending_event, RADIO_NONE); // a racer is no player
    // The radio is busy with another sequence: the call waits as pending.
    g_cop_radio.m_state = 10;
    g_player_object = target;
    ai_cops_run_tactic(6);
    EXPECT_EQ(g_cop_radio.m_pending_event, RADIO_MEGAPHONE);
}

TEST_F(TacticStages, ARoadblockAgainstARacerPlacesNothingAndMovesOn)
{
    const int target = add_car(40, 1, 1, 20);
    const int cop = add_car(38, 1, 1, 20);
    t_fsm_row& r = chase(cop, target, AI_STAGE_ROAD_BLOCK);
    tactic.m_stages[1] = {AI_STAGE_SIGN, 5};
    ai_cops_run_tactic(6);
    EXPECT_EQ(r.m_tactic_stage, 1);
    EXPECT_EQ(r.m_state, AI_STATE_PURSUE);
    // A roadblock as the last stage ends the pursuit: the car cruises off.
    chase(cop, target, AI_STAGE_ROAD_BLOCK);
    ai_cops_run_tactic(6);
    EXPECT_EQ(r.m_tactic_stage, 1);
    EXPECT_EQ(r.m_state, AI_STATE_CRUISE_OFF);
}

TEST_F(TacticStages, AStageIsLeftOnceItsSecondsHavePassed)
{
    const int target = add_car(40, 1, 1, 20);
    const int cop = add_car(38, 1, 1, 20);
    t_fsm_row& r = chase(cop, target, AI_STAGE_STATUS);
    tactic.m_stages[0].m_duration = 1;
    tactic.m_stages[1] = {AI_STAGE_SIGN, 5};
    r.m_stage_timer = 0.99f;
    r.m_control.m_handbrake = 1;
    ai_cops_run_tactic(6);
    EXPECT_EQ(r.m_tactic_stage, 1);
    EXPECT_EQ(r.m_stage_timer, 0);
    EXPECT_EQ(r.m_control.m_handbrake, 0);
    tactic.m_stages[1] = {12, 5};
    EXPECT_EXIT(ai_cops_run_tactic(6), testing::ExitedWithCode(1), "Unknown tactic stage 12");
    EXPECT_EXIT(ai_cops_run_tactic(30), testing::ExitedWithCode(1),
                "Invalid entry in the FSM table 30");
}

// The last stage ends, and before the tactic-finished transition is tried the
// car counts as stuck (or as too far ahead): it reverses, and coming back to
// the pursuit it stands at the tactic's end mark. The pursuit is over.
TEST_F(TacticStages, ATacticThatEndedWhileTheCarReversedEndsThePursuit)
{
    skelet2d_set_sound(0); // the step updates the car's engine sound
    ai_fsm_fill_police_transitions();
    const int target = add_car(40, 1, 1, 25);
    const int cop = add_car(38, 1, 1, 20);
    t_fsm_row& r = chase(cop, target, AI_STAGE_STATUS);
    tactic.m_stages[0].m_duration = 0;
    r.m_stage_timer = 0.5f;
    ai_cops_run_tactic(6);
    ASSERT_EQ(r.m_tactic_stage, 1); // the end mark
    r.m_stuck_timer = 2.5f;
    ai_fsm_step(6);
    ASSERT_EQ(r.m_state, AI_STATE_REVERSE);
    r.m_reverse_timer = 3.0f;
    ai_fsm_step(6);
    ASSERT_EQ(r.m_state, AI_STATE_PURSUE);
    ai_cops_run_tactic(6);
    EXPECT_EQ(r.m_state, AI_STATE_GIVE_UP);
    ai_fsm_step(6);
    EXPECT_EQ(r.m_state, AI_STATE_CRUISE_OFF);
}

// A racer that has finished stands in the pile behind the line: no police
// car starts a chase of it, and a chase that began before its finish ends
// without taking it out of its finished state.
TEST_F(TacticStages, AFinishedRacerIsNeitherSpottedNorArrested)
{
    g_police = 1;
    g_track_info[g_etappe].m_circuit = 0; // no chase gate
    g_intel_general.m_cops_per_racer = 2;
    g_default_tactics = t_tactic_table{};
    g_default_tactics.m_tactics[0].m_stages[0] = {AI_STAGE_SIGN, 5};
    g_default_tactics.m_count = 1;
    init_active_cops();
    struct Case
    {
        int state;
        bool chased;
        int after_arrest;
    };
    for (const Case c : {Case{AI_STATE_FINISHED, false, AI_STATE_FINISHED},
                         Case{AI_STATE_RACER_DRIVE, true, AI_STATE_ARRESTED}})
    {
        SCOPED_TRACE(c.state);
        for (t_fsm_row& r : g_fsm_table)
            r = t_fsm_row{};
        const int racer = add_car(40, 1, 1, 30);
        const int cop = add_car(42, 1, 1, 0);
        g_fsm_table[0].m_object = racer;
        g_fsm_table[0].m_state = c.state;
        ai_cops_spot_speeders(cop);
        EXPECT_EQ(ai_fsm_find_row(cop) >= 0, c.chased);
        // Caught when it stands still.
        t_fsm_row& r = g_fsm_table[6];
        r.m_object = cop, r.m_target = racer, r.m_state = AI_STATE_ARREST;
        ai_state_arrest(6);
        EXPECT_EQ(g_fsm_table[0].m_state, c.after_arrest);
        EXPECT_EQ(r.m_state, AI_STATE_STOP_AFTER_ARREST);
    }
    g_police = 0;
}

// The roadblock ahead of the player: a one-lane chunk before a two-lane one
// takes a single car on its lane; the car is filed on the driving side, where
// the traffic sees it, and its row keeps nothing of the row's last car.
TEST_F(TacticStages, ARoadblockOnAOneLaneChunkIsOneCarOnTheDrivingSide)
{
    g_cop_radio.m_state = 10; // busy: the roadblock call only waits
    const int player = add_car(30, 1, 1, 20);
    g_player_object = player;
    const int block = rceng_wrap_chunk(30 + 50);
    c_chunk& narrow = g_chunks[g_road.m_chunks[block]];
    const int lanes = narrow.m_right_count;
    ASSERT_GE(chunk(rceng_wrap_chunk(block + 1)).m_right_count, 2);
    narrow.m_right_count = 1;
    park_roadblock_cars();
    // The row the roadblock car takes last held a racer's chase.
    t_fsm_row& stale = g_fsm_table[6];
    stale.m_control.m_vehicle_record = 3;
    stale.m_control.m_throttle = 77;
    stale.m_tracker.m_last_lap_trigger = 15;
    ai_cops_find_roadblock_chunk(main_objects[player].m_chunk);
    narrow.m_right_count = lanes;
    const c_obj_main& first = main_objects[g_roadblock_cars[0]];
    EXPECT_EQ(first.m_active, 1);
    EXPECT_EQ(first.m_chunk, block);
    EXPECT_EQ(first.m_obstacle_waypoint, lane_waypoint(block, 0, 1));
    EXPECT_EQ(first.m_side, 1);
    EXPECT_EQ(main_objects[g_roadblock_cars[1]].m_active, 0);
    const t_fsm_row& r = g_fsm_table[ai_fsm_find_row(g_roadblock_cars[0])];
    EXPECT_EQ(r.m_state, AI_STATE_ROADBLOCK_WAIT);
    EXPECT_EQ(r.m_target, player);
    EXPECT_EQ(r.m_control.m_throttle, 0);
    EXPECT_EQ(r.m_control.m_vehicle_record, 6) << "a police car's record";
    EXPECT_EQ(r.m_tracker.m_last_lap_trigger, 0);
    for (int& car : g_roadblock_cars)
        car = -1;
    g_player_object = -1;
}

// A roadblock needs room behind it for the cars to pass on: a chunk whose
// next chunk has a single lane on the driving side is passed over, and the
// roadblock goes one chunk on, onto that narrow chunk itself.
TEST_F(TacticStages, ARoadblockIsNotPlacedBeforeAChunkOfOneLane)
{
    g_cop_radio.m_state = 10;
    const int player = add_car(30, 1, 1, 20);
    g_player_object = player;
    const int first_choice = rceng_wrap_chunk(30 + 50);
    const int narrow_at = rceng_wrap_chunk(first_choice + 1);
    c_chunk& narrow = g_chunks[g_road.m_chunks[narrow_at]];
    const int lanes = narrow.m_right_count;
    ASSERT_GE(lanes, 2);
    ASSERT_GE(chunk(rceng_wrap_chunk(narrow_at + 1)).m_right_count, 2);
    narrow.m_right_count = 1;
    park_roadblock_cars();
    ai_cops_find_roadblock_chunk(main_objects[player].m_chunk);
    narrow.m_right_count = lanes;
    EXPECT_EQ(main_objects[g_roadblock_cars[0]].m_active, 1);
    EXPECT_EQ(main_objects[g_roadblock_cars[0]].m_chunk, narrow_at);
    for (int& car : g_roadblock_cars)
        car = -1;
    g_player_object = -1;
}
} // namespace
