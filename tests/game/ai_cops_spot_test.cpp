// Police cars that notice speeders: who is spotted (only the chunk two
// behind the police car, racers from their section's limit on, the player
// above the sign in force at the police car), the assignment of a pursuit
// with its refusals and limits, the arrest while the race is not running and
// the release of the row after an arrest.
#include "engine/tmg_main.h"
#include "game/ai_cond.h"
#include "game/ai_cops.h"
#include "game/ai_cops_chase.h"
#include "game/ai_main.h"
#include "game/ai_radio.h"
#include "game/car_cops.h"
#include "game/car_phys.h"
#include "game/winmain.h"
#include "tests/common/death.h"
#include "tests/game/ai_fixture.h"

#include <string>

namespace
{
class CopSpotting : public AiFixture
{
  protected:
    static constexpr int k_chunks = 100;
    int m_cop = -1, m_player = -1, m_racer = -1;
    int m_police = 0, m_league = 0, m_difficulty = 0, m_circuit = 0, m_game_state = 0;
    t_intel_general m_intel;
    t_violation_limits m_limits;

    void SetUp() override
    {
        AiFixture::SetUp();
        m_police = g_police, m_league = g_league, m_difficulty = g_difficulty;
        m_circuit = g_track_info[g_etappe].m_circuit, m_game_state = g_game_state;
        m_intel = g_intel_general, m_limits = g_violation_limits;
        road.build(k_chunks, 2, 2);
        init_ai_states(50);
        init_active_cops();
        g_timer.m_elapsed = 0.02f;
        g_police = 1;
        g_league = 1;
        g_difficulty = 0;
        g_track_info[g_etappe].m_circuit = 0; // no chase gate unless a test asks for it
        g_intel_general.m_cops_per_player_easy = 2;
        g_intel_general.m_cops_per_player_hard = 3;
        g_intel_general.m_cops_per_racer = 1;
        g_violation_limits = {16.0f, 22.0f, 33.0f, 55.0f};
        g_default_tactics = t_tactic_table{};
        g_default_tactics.m_tactics[0].m_stages[0] = {AI_STAGE_SIGN, 5};
        g_default_tactics.m_count = 1;
        // No cop type has tactics of its own: every pursuit takes the default.
        for (t_tactic_table& t : g_cop_type_tactics)
            t = t_tactic_table{};
        for (int& t : g_cop_types)
            t = -1;
        g_cop_radio = c_cop_radio();
        g_cop_radio.m_state = 10; // busy: events wait as pending, no sound is touched
        g_player_chase_timer = 0;
        m_player = add_car(20, 0, 1, 0);
        g_player_object = m_player;
        g_player_chunk = 20;
        m_cop = add_cop(22);
        m_racer = add_car(40, 0, 1, 0);
        g_fsm_table[0].m_object = m_racer;
        g_fsm_table[0].m_tracker.m_speed_limit = 30.0f;
    }
    void TearDown() override
    {
        g_police = m_police, g_league = m_league, g_difficulty = m_difficulty;
        g_track_info[g_etappe].m_circuit = m_circuit;
        g_game_state = m_game_state;
        g_intel_general = m_intel, g_violation_limits = m_limits;
        g_default_tactics = t_tactic_table{};
        for (t_tactic_table& t : g_cop_type_tactics)
            t = t_tactic_table{};
        g_cop_radio = c_cop_radio();
        g_player_object = -1;
        g_player_input_on = 0;
        g_game_running = 0;
        for (t_fsm_row& r : g_fsm_table)
            r = t_fsm_row{};
    }
    // A police car's body shows a mesh: -1 none of the cop types'.
    static void body(int car, int mesh)
    {
        c_3dobject& d = _d3d_objects[main_objects[car].m_object3d];
        d.m_type = OBJ3D_MESH;
        d.m_mesh = mesh;
    }
    int add_cop(int chunk, int mesh = -1)
    {
        const int car = add_car(chunk, 1, 1, 0);
        body(car, mesh);
        return car;
    }
    // The speed sign `id` in chunk k (0 clears it).
    static void sign(int k, int id) { g_chunks[g_road.m_chunks[k]].m_triggers[0] = id; }
    static void free_police_rows()
    {
        for (int r = FSM_FIRST_POLICE_ROW; r < FSM_ROWS; ++r)
            g_fsm_table[r] = t_fsm_row{};
        init_active_cops();
    }
    // The row the car drives, -1 none.
    static int row_of(int car) { return ai_fsm_find_row(car); }
    // A police row of `car` against `target` in `state`.
    static t_fsm_row& police_row(int r, int car, int target, int state)
    {
        t_fsm_row& row = g_fsm_table[r];
        ai_fsm_reset_row(row, state);
        row.m_object = car;
        row.m_target = target;
        return row;
    }
};

TEST_F(CopSpotting, OnlyASpeederTwoChunksBehindIsChased)
{
    const struct Case
    {
        const char* what;
        int cop_chunk, player_chunk;
        float player_speed;
        int sign; // in force at the police car (chunk 10), 0 none
        float racer_speed;
        int racer_chunk;
        int chased; // 0 nobody, 1 the player, 2 the racer
    } cases[] = {
        {"the player two behind above the 80 sign", 22, 20, 23, 5, 0, 40, 1},
        {"the player exactly at the limit", 22, 20, 22, 5, 0, 40, 0},
        {"the same speed under the 120 sign", 22, 20, 23, 6, 0, 40, 0},
        {"under the 60 sign a slower car", 22, 20, 17, 4, 0, 40, 1},
        {"no sign behind: the open road's limit", 22, 20, 54, 0, 0, 40, 0},
        {"no sign, faster than the open road's limit", 22, 20, 56, 0, 0, 40, 1},
        {"in the police car's own chunk", 20, 20, 40, 5, 0, 40, 0},
        {"one chunk behind", 21, 20, 40, 5, 0, 40, 0},
        {"three chunks behind", 23, 20, 40, 5, 0, 40, 0},
        {"ahead of the police car", 18, 20, 40, 5, 0, 40, 0},
        {"two behind across the start", 1, k_chunks - 1, 60, 5, 0, 40, 1},
        {"a racer exactly at its section's limit", 22, 30, 0, 5, 30, 20, 2},
        {"a racer below it", 22, 30, 0, 5, 29.9f, 20, 0},
        {"a racer one behind", 22, 30, 0, 5, 40, 21, 0},
        {"racer and player both speeding: the racer", 22, 20, 40, 5, 40, 20, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        free_police_rows();
        sign(10, c.sign);
        move_car(m_cop, c.cop_chunk, 1, 1);
        move_car(m_player, c.player_chunk, 0, 1);
        g_player_chunk = c.player_chunk;
        main_objects[m_player].m_velocity[2] = c.player_speed;
        move_car(m_racer, c.racer_chunk, 1, 1);
        main_objects[m_racer].m_velocity[2] = c.racer_speed;
        g_cop_radio.m_pending_event = RADIO_NONE;
        ai_cops_spot_speeders(m_cop);
        const int r = row_of(m_cop);
        const int want = c.chased == 1 ? m_player : c.chased == 2 ? m_racer : -1;
        EXPECT_EQ(r >= 0 ? g_fsm_table[r].m_target : -1, want);
        // The radio announces a chase of the player only.
        EXPECT_EQ(g_cop_radio.m_pending_event, c.chased == 1 ? RADIO_PURSUIT_START : RADIO_NONE);
    }
    // A police car that already has a job spots nobody else.
    free_police_rows();
    sign(10, 5);
    move_car(m_cop, 22, 1, 1);
    move_car(m_player, 20, 0, 1);
    g_player_chunk = 20;
    main_objects[m_player].m_velocity[2] = 40;
    police_row(6, m_cop, m_racer, AI_STATE_PURSUE);
    ai_cops_spot_speeders(m_cop);
    EXPECT_EQ(g_fsm_table[6].m_target, m_racer);
    EXPECT_EQ(row_of(m_cop), 6);
}

TEST_F(CopSpotting, AnAssignedCarPursuesWithItsTacticSirenAndHandlers)
{
    const int traffic_cop = add_cop(24, 70);
    make_traffic(traffic_cop);
    main_objects[traffic_cop].m_on_track = 1; // traffic follows its lane's corners
    g_cop_types[1] = 70;
    main_objects[m_player].m_side = 0;
    g_player_chase_timer = 7.5f;
    const int sirens = g_siren_count;
    ASSERT_EQ(ai_cops_assign(traffic_cop, m_player), 1);
    const int r = row_of(traffic_cop);
    ASSERT_GE(r, FSM_FIRST_POLICE_ROW);
    const t_fsm_row& row = g_fsm_table[r];
    EXPECT_EQ(row.m_state, AI_STATE_PURSUE);
    EXPECT_EQ(row.m_target, m_player);
    EXPECT_EQ(row.m_tactic, g_default_tactics.m_tactics[0].m_stages);
    EXPECT_EQ(row.m_tactic_stage, 0);
    EXPECT_EQ(row.m_control.m_corner_divisor, 19.0f);
    EXPECT_EQ(row.m_control.m_vehicle_record, 1 + 6);
    EXPECT_EQ(row.m_stuck_timer, -3.0f);
    EXPECT_EQ(g_player_chase_timer, 1.0f);
    EXPECT_EQ(g_cop_radio.m_pending_event, RADIO_PURSUIT_START);
    EXPECT_EQ(g_cop_radio.m_event_object, m_player);
    const c_obj_main& m = main_objects[traffic_cop];
    EXPECT_EQ(m.m_flags & 3, 3);
    EXPECT_EQ(m.m_side, 0) << "the player's side";
    EXPECT_EQ(m.m_on_track, 0);
    EXPECT_EQ(m.m_object_handler, ai_cop_handler);
    EXPECT_EQ(m.m_alignment_handler, car_phys_corner_alignment);
    EXPECT_EQ(g_siren_count, sirens + 1);
    EXPECT_GE(car_cops_find_active(traffic_cop), 0);
    const int entry = ai_nwtrf_traffic_index(traffic_cop);
    ASSERT_GE(entry, 0);
    EXPECT_NE(g_traffic_table[entry].m_flags & TRF_POLICE_CAR, 0) << "the recycling leaves it";
    // A racer's chase timer starts again too.
    g_fsm_table[0].m_chase_timer = 9.0f;
    ASSERT_EQ(ai_cops_assign(m_cop, m_racer), 1);
    EXPECT_EQ(g_fsm_table[0].m_chase_timer, 1.0f);
}

TEST_F(CopSpotting, PursuitsAreRefusedByTheOptionTheLeagueAndTheLimits)
{
    const int cops[] = {m_cop, add_cop(30), add_cop(32), add_cop(34)};
    const struct Case
    {
        const char* what;
        int police, difficulty, league, cop_type;
        int target;  // 0 the player, 1 the racer
        int chasing; // police cars already chasing the target
        int cruising;
        int assigned;
    } cases[] = {
        {"police option off", 0, 0, 1, -1, 0, 0, 0, 0},
        {"a first car", 1, 0, 1, -1, 0, 0, 0, 1},
        {"a second car on easy", 1, 0, 1, -1, 0, 1, 0, 1},
        {"a third car on easy", 1, 0, 1, -1, 0, 2, 0, 0},
        {"a third car on hard", 1, 1, 1, -1, 0, 2, 0, 1},
        {"a fourth car on hard", 1, 1, 1, -1, 0, 3, 0, 0},
        {"cars cruising off count for nothing", 1, 0, 1, -1, 0, 0, 2, 1},
        {"a racer's one car", 1, 0, 1, -1, 1, 0, 0, 1},
        {"a racer's second car", 1, 0, 1, -1, 1, 1, 0, 0},
        {"a type-2 car outside league 2", 1, 0, 1, 2, 0, 0, 0, 0},
        {"a type-2 car in league 2", 1, 0, 2, 2, 0, 0, 0, 1},
        {"a type-1 car in any league", 1, 0, 1, 1, 0, 0, 0, 1},
    };
    g_cop_types[1] = 71, g_cop_types[2] = 72;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        free_police_rows();
        g_police = c.police, g_difficulty = c.difficulty, g_league = c.league;
        const int target = c.target == 0 ? m_player : m_racer;
        int r = FSM_FIRST_POLICE_ROW;
        for (int i = 0; i < c.chasing; ++i, ++r)
            police_row(r, cops[1 + i], target, AI_STATE_PURSUE);
        for (int i = 0; i < c.cruising; ++i, ++r)
            police_row(r, cops[1 + i], target, AI_STATE_CRUISE_OFF);
        body(m_cop, c.cop_type < 0 ? -1 : 70 + c.cop_type);
        EXPECT_EQ(ai_cops_assign(m_cop, target), c.assigned);
        EXPECT_EQ(row_of(m_cop) >= 0, c.assigned == 1);
    }
    // Every police row busy: refused.
    free_police_rows();
    g_police = 1, g_league = 1;
    for (int r = FSM_FIRST_POLICE_ROW; r < FSM_ROWS; ++r)
        police_row(r, cops[1], m_racer, AI_STATE_RELEASE);
    EXPECT_EQ(ai_cops_assign(m_cop, m_player), 0);
}

TEST_F(CopSpotting, OnACircuitAJustChasedTargetIsMostlyLeftAlone)
{
    g_track_info[g_etappe].m_circuit = 1;
    // How many of 200 tries start a chase with the target's timer at t.
    auto starts = [&](float t)
    {
        int n = 0;
        for (int i = 0; i < 200; ++i)
        {
            free_police_rows();
            g_player_chase_timer = t;
            n += ai_cops_assign(m_cop, m_player);
        }
        return n;
    };
    EXPECT_EQ(starts(0.5f), 200) << "below a second the gate never refuses";
    EXPECT_EQ(starts(1.9f), 200);
    EXPECT_LT(starts(1000.0f), 10);
    g_track_info[g_etappe].m_circuit = 0;
    EXPECT_EQ(starts(1000.0f), 200) << "point-to-point: no gate";
}

TEST_F(CopSpotting, AnArrestAfterTheFinishChangesNoStateButStopsEveryChaser)
{
    const int second = add_cop(26), other = add_cop(30);
    init_active_cops();
    for (int car : {m_cop, second, other})
        car_cops_set_siren(car, 1);
    police_row(6, m_cop, m_player, AI_STATE_ARREST);
    police_row(7, second, m_player, AI_STATE_PURSUE);
    police_row(8, other, m_racer, AI_STATE_PURSUE);
    g_cop_radio.m_state = 0;
    g_cop_radio.m_pending_event = RADIO_NONE;
    for (int state : {GS_FINISH, GS_GAME_OVER, GS_ARRESTED})
    {
        SCOPED_TRACE(state);
        g_game_state = state;
        g_fsm_table[6].m_state = AI_STATE_ARREST;
        g_fsm_table[7].m_state = AI_STATE_PURSUE;
        ai_state_arrest(6);
        EXPECT_EQ(g_game_state, state);
        EXPECT_EQ(g_cop_radio.m_pending_event, RADIO_NONE) << "no arrest report";
        EXPECT_EQ(g_fsm_table[6].m_state, AI_STATE_STOP_AFTER_ARREST);
        EXPECT_EQ(g_fsm_table[7].m_state, AI_STATE_STOP_AFTER_ARREST);
        EXPECT_EQ(g_fsm_table[8].m_state, AI_STATE_PURSUE) << "another target's chase goes on";
    }
    // A target that is neither the player nor a racer.
    police_row(6, m_cop, other, AI_STATE_ARREST);
    EXPECT_FATAL(ai_state_arrest(6), "An illegal racer was arrested in");
}

// From the arrest of a racer to the free row: the police car brakes, after
// 4 s switches its siren off and cruises, more than 30 chunks from the
// player it is switched off and its row given back; the racer stands for
// 4 s and races on.
TEST_F(CopSpotting, AfterAnArrestTheCarCruisesOffAndGivesItsRowBack)
{
    ai_fsm_fill_racer_transitions();
    ai_fsm_fill_police_transitions();
    g_player_input_on = 1;
    g_game_running = 1;
    move_car(m_racer, 22, 0, 1);
    t_fsm_row& racer = g_fsm_table[0];
    ai_fsm_reset_row(racer, AI_STATE_RACER_DRIVE);
    racer.m_chase_timer = 5.0f;
    car_cops_set_siren(m_cop, 1);
    const int sirens = g_siren_count;
    t_fsm_row& row = police_row(6, m_cop, m_racer, AI_STATE_ARREST);
    row.m_control.m_vehicle_record = 6;
    main_objects[m_cop].m_velocity[2] = 10;
    HandleAIObject(6);
    EXPECT_EQ(racer.m_state, AI_STATE_ARRESTED);
    EXPECT_EQ(row.m_state, AI_STATE_STOP_AFTER_ARREST);
    int frames = 0;
    for (; row.m_state == AI_STATE_STOP_AFTER_ARREST && frames < 400; ++frames)
    {
        ai_fsm_step(0);
        ai_fsm_step(6);
        if (row.m_state == AI_STATE_STOP_AFTER_ARREST) HandleAIObject(6);
    }
    EXPECT_NEAR(frames, 4.0f / 0.02f, 2);
    EXPECT_EQ(row.m_state, AI_STATE_CRUISE_OFF);
    EXPECT_EQ(racer.m_state, AI_STATE_RACER_DRIVE) << "4 s arrested, then racing again";
    EXPECT_LT(main_objects[m_cop].m_velocity[2], 0.1f) << "braked to rest";
    EXPECT_EQ(g_siren_count, sirens - 1);
    // Still near the player it keeps the row (the state's own driving needs
    // a car with roof lights: only its transition runs here).
    for (int i = 0; i < 10; ++i)
        ai_fsm_step(6);
    EXPECT_EQ(row.m_state, AI_STATE_CRUISE_OFF);
    move_car(m_cop, 20 + 31, 1, 1); // 31 chunks on a ring of 100
    ai_fsm_step(6);
    EXPECT_EQ(row.m_state, AI_STATE_RELEASE);
    HandleAIObject(6);
    EXPECT_EQ(row.m_object, -1);
    EXPECT_EQ(row.m_state, -1);
    EXPECT_EQ(row.m_target, -1);
    EXPECT_EQ(main_objects[m_cop].m_active, 0);
    EXPECT_EQ(car_cops_find_active(m_cop), -1);
    EXPECT_EQ(racer.m_chase_timer, 1.0f);
    // The row is free for the next pursuit.
    move_car(m_cop, 22, 1, 1);
    main_objects[m_cop].m_active = 1;
    EXPECT_EQ(ai_cops_assign(m_cop, m_player), 1);
    EXPECT_EQ(row_of(m_cop), 6);
}

TEST_F(CopSpotting, TheReleaseRestartsThePlayersChaseTimerAndRefusesRacerRows)
{
    g_player_chase_timer = 12.0f;
    police_row(9, m_cop, m_player, AI_STATE_RELEASE);
    ai_state_release(9);
    EXPECT_EQ(g_player_chase_timer, 1.0f);
    EXPECT_EQ(g_fsm_table[9].m_object, -1);
    const int other = add_car(30, 1, 1);
    police_row(9, m_cop, other, AI_STATE_RELEASE);
    EXPECT_FATAL(ai_state_release(9), "Target object is not a racer");
    EXPECT_FATAL(ai_cops_release_row(5), "Illegal cop, this is a racer:");
}
} // namespace
