// The state-machine table: both transition tables row by row from a fixture
// of conditions, the step, the dispatcher and the row record.
#include "game/ai_fsm.h"

#include "engine/tmg_main.h"
#include "game/ai_cond.h"
#include "game/ai_cops.h"
#include "game/ai_cops_chase.h"
#include "game/ai_main.h"
#include "game/car_cops.h"
#include "game/winmain.h"
#include "tests/common/death.h"
#include "tests/game/ai_fixture.h"

#include <functional>
#include <string>

namespace
{
// Fixture for the tests of the transition tables. A computer car and the player's car stand side
// by side on chunk 20, on side 1, both at speed 30. Each test takes a row of g_fsm_table with
// prepare(), changes one or two values and runs a step. The tables and most of the state are
// globals, so SetUp writes them again for each test.
class StateMachine : public AiFixture
{
  protected:
    // Rows hold a pointer to this array, not a copy, so a test that changes an entry here changes
    // the tactic its row is running. Entry 0 is a sign stage and entry 1 the end mark.
    t_tactic_stage m_tactic[3];
    int m_car = -1, m_player = -1;

    void SetUp() override
    {
        AiFixture::SetUp();
        // The length matters to the distance cases: on a loop of 150 chunks a car on chunk 110 is
        // 40 + 20 = 60 chunks behind the player on chunk 20, not 90 ahead.
        road.build(150, 3, 2);
        // This has to come before the first ai_add_to_object, which ends the program if it finds
        // no finish trigger in the map.
        g_chunks[g_road.m_chunks[8]].m_triggers[1] = 14;
        init_ai_states(50);
        init_active_cops();
        // One step lasts 0.02 s, which is where the 1.02 expected of the side timer in
        // ConditionsThatHoldBack comes from.
        g_timer.m_elapsed = 0.02f;
        g_player_chunk = 20;
        m_player = add_car(20, 1, 1, 30);
        g_player_object = m_player;
        ai_add_to_object(m_player, 0, road.wp(20, 1, 1), 1);
        m_car = add_car(20, 0, 1, 30);
        ai_add_to_object(m_car, 10, road.wp(20, 0, 1), 0);
        m_tactic[0] = {AI_STAGE_SIGN, 3};
        m_tactic[1] = {AI_STAGE_END, 0};
        ai_fsm_fill_racer_transitions();
        ai_fsm_fill_police_transitions();
    }
    // Row `row` drives m_car in `state`, freshly reset, target the player.
    t_fsm_row& prepare(int row, int state)
    {
        t_fsm_row& r = g_fsm_table[row];
        r.m_object = m_car;
        // The reset keeps the object but clears the target and the timers, so the values below
        // must be written after it.
        ai_fsm_reset_row(r, state);
        // A reset leaves the timer at -10, the grace time after the start. From 0 a case can set
        // 2.5 and have the car count as stuck.
        r.m_stuck_timer = 0;
        r.m_target = m_player;
        r.m_tactic = m_tactic;
        r.m_tactic_stage = 0;
        g_racers[0].m_position = 2;
        g_player_race_position = 4;
        return r;
    }
};

// One expected table entry. The same data serves twice: to compare the filled table field by
// field, and to drive a row from `from` to `to`.
struct Row
{
    int entry, from, to;
    t_fsm_condition condition;
    // The answer that makes the transition fire, not a plain yes or no. Racer entries 2, 4, 6 and
    // 8 all ask ai_cond_attack_player and differ by wanting 1, 2, 3 or 4, while a 0 means leaving
    // once the condition no longer holds.
    int expected;
    // The text also names the case in a failure message. A null pointer makes the police test pass
    // over the row.
    const char* setup; // how the fixture makes the condition give `expected`
};

// The racer table: entry, from, to, condition, expected.
const Row k_racer_rows[] = {
    {0, 0, 10, ai_cond_stuck, 1, "stuck 2.5 s"},
    {1, 10, 0, ai_cond_reverse_done, 1, "reversed 3 s"},
    {2, 0, 20, ai_cond_attack_player, 1, "irritating, player 2 chunks behind"},
    {3, 20, 0, ai_cond_keep_attacking, 0, "irritating, player 8 chunks off"},
    {4, 0, 21, ai_cond_attack_player, 2, "aggressive, player ahead in the chunk"},
    {5, 21, 0, ai_cond_keep_attacking, 0, "aggressive, player not one back"},
    {6, 0, 22, ai_cond_attack_player, 3, "pushing, player beside on the left"},
    {7, 22, 0, ai_cond_keep_attacking, 0, "pushing, player slow"},
    {8, 0, 23, ai_cond_attack_player, 4, "pushing, player beside on the right"},
    {9, 23, 0, ai_cond_keep_attacking, 0, "pushing, player far"},
    {10, 7, 0, ai_cond_siren_off_after_4s, 1, "side timer 4 s"},
    {11, 20, 10, ai_cond_stuck, 1, "following, still behind the player, stuck 2.5 s"},
    {12, 21, 10, ai_cond_stuck, 1, "blocking, the player one back, stuck 2.5 s"},
    {13, 22, 10, ai_cond_stuck, 1, "pushing, the player beside, stuck 2.5 s"},
    {14, 23, 10, ai_cond_stuck, 1, "pushing, the player beside, stuck 2.5 s"},
};

// Five entries leave state 24: 0, 2, 4, 6 and 10. The lowest one that matches wins, so the set-up
// of a later one must keep the earlier ones from matching.
const Row k_police_rows[] = {
    {0, 24, 10, ai_cond_stuck_target_fast, 1, "stuck 2.5 s, target at 25"},
    {1, 10, 24, ai_cond_reverse_done, 1, "reversed 3 s"},
    {2, 24, 18, ai_cond_overshot_target, 1, "5 chunks ahead of the target"},
    {3, 18, 24, ai_cond_overshot_target, 0, "behind the target"},
    {4, 24, 15, ai_cond_tactic_finished, 1, "at the tactic's end mark"},
    {5, 25, 8, ai_cond_far_from_player, 1, "40 chunks from the player"},
    {6, 24, 5, ai_cond_arrest, 1, nullptr},
    {7, 5, 6, ai_cond_always, 1, "always"},
    {8, 6, 25, ai_cond_siren_off_after_4s, 1, "side timer 4 s"},
    {9, 26, 5, ai_cond_arrest, 1, nullptr},
    {10, 24, 15, ai_cond_target_lost, 1, "60 chunks behind the target"},
    {11, 15, 25, ai_cond_always, 1, "always"},
};

TEST_F(StateMachine, TablesHoldTheirRowsAndNothingElse)
{
    auto check = [](const t_fsm_transition* table, const Row* rows, int count)
    {
        for (int i = 0; i < FSM_TRANSITIONS; ++i)
        {
            SCOPED_TRACE(testing::Message() << "entry " << i);
            const t_fsm_transition& t = table[i];
            // Entries past the last row must be free, marked by a from-state of -1. An extra entry
            // added by the fill functions is therefore caught as well.
            if (i >= count)
            {
                EXPECT_EQ(t.m_from, -1);
                continue;
            }
            EXPECT_EQ(t.m_from, rows[i].from);
            EXPECT_EQ(t.m_to, rows[i].to);
            EXPECT_EQ(t.m_expected, rows[i].expected);
            EXPECT_EQ(t.m_condition, rows[i].condition);
        }
    };
    // The counts are given by hand and must grow with the arrays, or the new entries are checked
    // as free ones and fail.
    check(g_racer_transitions, k_racer_rows, 15);
    check(g_police_transitions, k_police_rows, 12);
}

TEST_F(StateMachine, EachRacerRowFiresFromItsCondition)
{
    for (const Row& row : k_racer_rows)
    {
        SCOPED_TRACE(row.setup);
        // Row 0 belongs to the racers, so the step reads the racer table. The police test uses row
        // 6 for the same reason.
        t_fsm_row& r = prepare(0, row.from);
        c_obj_main& player = main_objects[m_player];
        switch (row.entry)
        {
        case 0:
            r.m_stuck_timer = 2.5f;
            break;
        case 1:
            r.m_reverse_timer = 3.0f;
            break;
        case 2:
        case 3:
            r.m_type_flags = AI_TYPE_IRRITATING;
            // The car stands on chunk 20. Chunk 18 puts the player 2 behind, which starts the
            // attack of entry 2, and chunk 28 puts him 8 ahead, which ends it for entry 3.
            move_car(m_player, row.entry == 2 ? 18 : 28, 1, 1);
            break;
        case 4:
        case 5:
            r.m_type_flags = AI_TYPE_AGGRESSIVE;
            move_car(m_player, 20, 0, 1);
            _d3d_objects[player.m_object3d].m_position.z += 20; // ahead in the chunk
            break;
        case 6:
        case 8:
            r.m_type_flags = AI_TYPE_PUSHING | AI_TYPE_IRRITATING * 0;
            // The car is in lane 0 of side 1. Its left neighbour is lane 0 across the middle of
            // the road on side 0, its right neighbour is lane 1 on its own side.
            move_car(m_player, 20, row.entry == 6 ? 0 : 1, row.entry == 6 ? 0 : 1);
            // Both cars get the same z so that they are level, since being in the same chunk could
            // still leave one ahead of the other.
            _d3d_objects[player.m_object3d].m_position.z =
                _d3d_objects[main_objects[m_car].m_object3d].m_position.z;
            player.m_velocity[2] = 40;
            break;
        case 7:
            // The player keeps his place in the next lane and just his speed drops, so it is the
            // 10 that ends the push.
            r.m_type_flags = AI_TYPE_PUSHING, player.m_velocity[2] = 10;
            break;
        case 9:
            r.m_type_flags = AI_TYPE_PUSHING, move_car(m_player, 30, 1, 1);
            break;
        case 10:
            r.m_side_timer = 4.0f;
            break;
        // The attack still holds: only the stuck timer takes the row out.
        case 11:
            r.m_type_flags = AI_TYPE_IRRITATING, r.m_stuck_timer = 2.5f;
            move_car(m_player, 18, 1, 1);
            break;
        case 12:
            r.m_type_flags = AI_TYPE_AGGRESSIVE, r.m_stuck_timer = 2.5f;
            move_car(m_player, 19, 1, 1); // one back on side A
            break;
        case 13:
        case 14:
            r.m_type_flags = AI_TYPE_PUSHING, r.m_stuck_timer = 2.5f;
            move_car(m_player, 20, row.entry == 13 ? 0 : 1, row.entry == 13 ? 0 : 1);
            _d3d_objects[player.m_object3d].m_position.z =
                _d3d_objects[main_objects[m_car].m_object3d].m_position.z;
            player.m_velocity[2] = 40;
            break;
        }
        // Entries 3, 5, 7 and 9 leave the same states for 0 and come earlier in the table. If the
        // attack no longer held, the step would take them and never ask the stuck condition, so
        // this confirms first that it holds.
        if (row.entry >= 11)
        {
            ASSERT_EQ(ai_cond_keep_attacking(0), 1);
        }
        ai_fsm_step(0);
        EXPECT_EQ(r.m_state, row.to);
        // Leaving the reverse state must also put the car on full throttle, not just change the
        // state number.
        if (row.entry == 1)
        {
            EXPECT_EQ(r.m_control.m_throttle, 100);
        }
        if (row.entry >= 2 && row.entry <= 8 && row.to != 0)
        {
            EXPECT_EQ(r.m_target, m_player);
        }
        // The cars are shared by all turns of the loop and prepare() renews just the row, so the
        // player's place and speed are put back here.
        move_car(m_player, 20, 1, 1);
        player.m_velocity[2] = 30;
    }
}

TEST_F(StateMachine, EachPoliceRowFiresFromItsCondition)
{
    for (const Row& row : k_police_rows)
    {
        if (!row.setup) continue; // the arrest condition is the pursuit's own
        SCOPED_TRACE(row.setup);
        t_fsm_row& r = prepare(6, row.from);
        c_obj_main& player = main_objects[m_player];
        switch (row.entry)
        {
        case 0:
            // The target's speed is part of the condition. At 10 in place of 25 the row stays in
            // state 24, as ConditionsThatHoldBack shows.
            r.m_stuck_timer = 2.5f, player.m_velocity[2] = 25;
            break;
        case 1:
            r.m_reverse_timer = 3.0f;
            break;
        case 2:
            move_car(m_car, 25, 0, 1);
            break;
        case 3:
            move_car(m_car, 19, 0, 1);
            break;
        case 4:
            // Stage 1 is the end mark in m_tactic. One chunk behind the target the car has not
            // overshot it, so entry 2 does not match and the step gets as far as entry 4.
            r.m_tactic_stage = 1, move_car(m_car, 19, 0, 1);
            break;
        case 5:
            move_car(m_car, 60, 0, 1);
            break;
        case 8:
            r.m_side_timer = 4.0f;
            break;
        case 10:
            // Going on from 110 the road closes at 150, so the player on chunk 20 is 60 chunks
            // ahead. That is less than half the loop, and the car counts as behind and not as
            // having overshot.
            move_car(m_car, 110, 0, 1);
            break;
        // Entries 7 and 11 land here: their condition always gives 1, so they need no set-up.
        default:
            break;
        }
        ai_fsm_step(6);
        EXPECT_EQ(r.m_state, row.to);
        move_car(m_car, 20, 0, 1);
        player.m_velocity[2] = 30;
    }
}

TEST_F(StateMachine, ConditionsThatHoldBack)
{
    t_fsm_row& r = prepare(0, 0);
    r.m_stuck_timer = -10; // right after the start
    ai_fsm_step(0);
    EXPECT_EQ(r.m_state, 0);
    // Police: stuck with a slow target resets the stuck timer instead.
    t_fsm_row& p = prepare(6, 24);
    p.m_stuck_timer = 2.5f;
    main_objects[m_player].m_velocity[2] = 10;
    ai_fsm_step(6);
    EXPECT_EQ(p.m_state, 24);
    EXPECT_EQ(p.m_stuck_timer, 0);
    // The siren condition counts the side timer up until 4 s.
    p.m_side_timer = 1.0f;
    // Asking the condition is what advances the timer, by one frame of 0.02 s, so it must be asked
    // once a frame.
    EXPECT_EQ(ai_cond_siren_off_after_4s(6), 0);
    EXPECT_FLOAT_EQ(p.m_side_timer, 1.02f);
    // A roadblock stage is no overshooting.
    move_car(m_car, 25, 0, 1);
    // The distance of 5 chunks is the one that fires police entry 2 during a sign stage. Only the
    // type of the current stage, entry 0, differs here.
    m_tactic[0].m_type = AI_STAGE_ROAD_BLOCK;
    EXPECT_EQ(ai_cond_overshot_target(6), 0);
}

TEST_F(StateMachine, TheFirstMatchWinsAndMismatchesGoOn)
{
    // Static, because the function below may capture nothing if it is to serve as a plain
    // condition, and it still has to count its calls.
    static int calls;
    calls = 0;
    for (t_fsm_transition& t : g_racer_transitions)
        t = t_fsm_transition{};
    auto two = [](int) { return ++calls, 2; };
    // The condition gives 2 each time. Entry 0 wants 1 and is passed over after the first call,
    // entry 1 is skipped for its from-state, entry 2 matches on the second call and leads to state
    // 7, and entry 3 is not reached.
    ai_fsm_set_racer_transition(0, 0, 5, 1, two);
    ai_fsm_set_racer_transition(1, 3, 6, 2, two); // another from-state: not asked
    ai_fsm_set_racer_transition(2, 0, 7, 2, two);
    ai_fsm_set_racer_transition(3, 0, 8, 2, two);
    // Valid entries run from 0 to 24. An index of 25 is refused with 0 in both tables, while 24 is
    // taken, even with no condition.
    EXPECT_EQ(ai_fsm_set_racer_transition(25, 0, 9, 2, two), 0);
    EXPECT_EQ(ai_fsm_set_police_transition(25, 0, 9, 2, two), 0);
    EXPECT_EQ(ai_fsm_set_racer_transition(24, -1, -1, 0, nullptr), 1);
    t_fsm_row& r = prepare(0, 0);
    ai_fsm_step(0);
    EXPECT_EQ(r.m_state, 7);
    EXPECT_EQ(calls, 2);

    // A pushing racer beside nobody asks the attack condition four times.
    ai_fsm_fill_racer_transitions();
    // The row is still in state 7 from the step above, and no entry that is tried for state 0
    // would be looked at from there.
    r.m_state = 0;
    r.m_type_flags = AI_TYPE_PUSHING;
    r.m_side_timer = 3;
    move_car(m_player, 20, 0, 1);
    main_objects[m_player].m_velocity[2] = 40;
    _d3d_objects[main_objects[m_player].m_object3d].m_position.z += 30; // ahead
    ai_fsm_step(0);
    EXPECT_EQ(r.m_state, 0);
    EXPECT_FLOAT_EQ(r.m_side_timer, 3); // no attack started
}

TEST_F(StateMachine, ResetAndFindRows)
{
    t_fsm_row& r = g_fsm_table[3];
    r.m_object = m_car;
    r.m_control.m_vehicle_record = 3;
    r.m_tactic = m_tactic;
    r.m_laps = 2;
    r.m_boosts[1] = {50, 3};
    // The reset clears the run but keeps what ties the row to its car: the object, the vehicle
    // record and the tactic.
    ai_fsm_reset_row(r, 9);
    EXPECT_EQ(r.m_state, 9);
    EXPECT_EQ(r.m_object, m_car);
    EXPECT_EQ(r.m_control.m_vehicle_record, 3);
    EXPECT_EQ(r.m_tactic, m_tactic);
    EXPECT_EQ(r.m_target, -1);
    EXPECT_EQ(r.m_laps, 0);
    EXPECT_EQ(r.m_stuck_timer, -10);
    EXPECT_EQ(r.m_path, -1);
    EXPECT_EQ(r.m_tracker.m_previous_chunk, -1);
    EXPECT_EQ(r.m_active_boost, -1);
    EXPECT_EQ(r.m_boosts[1].m_progress, -1);
    EXPECT_EQ(r.m_chase_timer, 1.0f);
    EXPECT_EQ(ai_fsm_find_row(m_car), 3);
    EXPECT_EQ(ai_racer_index(m_car), 3);
    g_fsm_table[3].m_object = -1;
    // Moving the car to row 12 tells the two look-ups apart: ai_fsm_find_row still finds it, while
    // ai_racer_index knows just the racers' rows and gives -1.
    g_fsm_table[12].m_object = m_car;
    EXPECT_EQ(ai_fsm_find_row(m_car), 12);
    EXPECT_EQ(ai_racer_index(m_car), -1);
    EXPECT_EQ(ai_fsm_find_row(-1), -1); // a free row is nobody's
    EXPECT_EQ(ai_row_object(3), -1);
}

TEST_F(StateMachine, DispatcherIdlesAndRefusesIllegalStates)
{
    t_fsm_row& r = prepare(0, 2); // a state without an action
    // The car really stands on chunk 20. The wrong 5 serves as a marker: it turns into 20 as soon
    // as the dispatcher updates the tracker.
    r.m_tracker.m_current_chunk = 5;
    g_player_input_on = 0;
    g_game_running = 1;
    HandleAIObject(0);
    EXPECT_EQ(r.m_tracker.m_current_chunk, 5); // idle during the count-down
    g_player_input_on = 1;
    HandleAIObject(0);
    EXPECT_EQ(r.m_tracker.m_current_chunk, 20);
    EXPECT_EQ(r.m_stuck_timer, 0);

    t_fsm_row& p = prepare(6, AI_STATE_RELEASE);
    p.m_tracker.m_current_chunk = 5;
    HandleAIObject(6);
    EXPECT_EQ(p.m_tracker.m_current_chunk, 5); // state 8 returns at once

    EXPECT_FATAL(HandleAIObject(-1), "Illegal entry in FSM Table");
    for (int state : {12, 13, 27, -1})
    {
        prepare(0, state);
        EXPECT_FATAL(HandleAIObject(0), "Illegal state. Function: HandleAIObject");
    }
    // These globals outlive the test, so they are put back for the ones that follow.
    g_player_input_on = 0;
    g_game_running = 0;
}
} // namespace
