/*
 * Checks the game's state machine and the player rules that depend on it. set_game_state switches
 * the flags for overlay, input, car and running and may start an action; the checks for damage,
 * drawing range and keys then read the state to decide whether to act. State, flags and actions
 * are program-wide, so the fixture resets them before a test. The last two tests do without the
 * fixture and set the globals they need by hand.
 */
#include "tests/common/own_process.h"
#include "engine/tmg_main.h"
#include "engine/cam_main.h"
#include "game/cm_main.h"
#include "game/ev_main.h"
#include "game/gm_settings.h"
#include "game/gm_timer.h"
#include "game/input.h"
#include "game/plr_car.h"
#include "game/plr_state.h"
#include "game/skelet2d.h"
#include "game/winmain.h"
#include "libraries/dx3d/d3dlib.h"
#include "libraries/dxdraw/initlib.h"
#include "platform/core/app.h"
#include "platform/core/clock.h"
#include "platform/core/keys.h"

#include <gtest/gtest.h>

namespace
{
// Pairs init_game_actions with exit_game_actions around a test. A test that ends the actions
// midway initialises them again, because TearDown will end them once more.
class GameState : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        plat::start_headless();
        plat::release_all_keys(); // a key an earlier test held would answer the questions
        // The actions start samples; without a sound engine here they stay silent.
        skelet2d_set_sound(0);
        init_game_actions();
        init_game_cameras();
        g_game_running = 1;
        g_event_overlay = 0;
        g_player_input_on = 0;
        g_player_car_free = 0;
        g_game_over_reason = 0; // the game over needs its reason (the wreck)
        // No player's car: the sequences' cameras look at the road's start.
        g_player_object = -1;
        g_player_chunk = 0;
    }
    void TearDown() override { exit_game_actions(); }
};

TEST_F(GameState, EachStateSetsItsFlagsAndStartsItsAction)
{
    struct Row
    {
        int state, overlay, input_on, car_free, running, action;
    };
    // -1: no action; flags the state does not touch keep their start value
    // (overlay 0, input 0, car 0, running 1).
    const Row rows[] = {
        {0, 0, 1, 1, 1, -1},           {1, 0, 0, 0, 1, GA_RACE_START},
        {2, 0, 0, 0, 1, -1},           {3, 1, 0, 0, 1, GA_FINISH},
        {4, 0, 0, 0, 0, -1},           {5, 0, 0, 0, 1, -1},
        {6, 1, 0, 0, 1, GA_GAME_OVER}, {7, 0, 0, 0, 1, -1},
        {8, 1, 0, 0, 1, GA_ARREST},    {9, 0, 0, 0, 1, -1},
    };
    for (const Row& r : rows)
    {
        // Called by hand to bring the flags back to their start values; otherwise a state that
        // leaves a flag alone would show what the row before had set, such as the running flag
        // cleared by state 4.
        SetUp();
        set_game_state(r.state);
        EXPECT_EQ(g_game_state, r.state);
        EXPECT_EQ(g_event_overlay, r.overlay) << r.state;
        EXPECT_EQ(g_player_input_on, r.input_on) << r.state;
        EXPECT_EQ(g_player_car_free, r.car_free) << r.state;
        EXPECT_EQ(g_game_running, r.running) << r.state;
        for (int id = 0; id < GAME_ACTION_COUNT; ++id)
        {
            if (id != GA_COUNT_DOWN)
            {
                // No id equals -1, so a row without an action requires the compared ones to be
                // idle.
                EXPECT_EQ(game_action_busy(id), id == r.action ? 1 : 0) << r.state << " " << id;
            }
        }
        exit_game_actions();
    }
    init_game_actions();
}

TEST_F(GameState, CountDownWithoutStartLightsReachesRacingOnTheFirstFrame)
{
    race_run::in_own_process(
        [&]
        {
            // A frame reads the system mouse and shows the screen.
            set_xvga_variable(XVGA_VAR_SCREEN_MODE, 9, 0);
            ASSERT_EQ(init_xvga_lib(nullptr, 1, "test", "test"), 1);
            d3dlib_init(FOCUS_BACK_SCREEN, 10, 10, 4096); // as init_main does first
            get_mouse_input()->init(nullptr, 0);
            start_game();
            EXPECT_EQ(g_game_state, 1);
            EXPECT_EQ(g_player_input_on, 0);
            // With no start lights to wait for, a single round of the actions must lead from state
            // 1 to racing and hand the car to the player.
            handle_game_actions(); // the frame's step 10
            EXPECT_EQ(g_game_state, 0);
            EXPECT_EQ(g_player_input_on, 1);
            EXPECT_EQ(g_player_car_free, 1);
        });
}

TEST_F(GameState, WreckEndsTheRaceOnlyWhileRacing)
{
    set_game_state(GS_FINISH);
    set_damage(100);
    check_player_damage();
    EXPECT_EQ(g_game_state, GS_FINISH);

    // Entering GS_FINISH started its action, which must not run on into the racing half.
    exit_game_actions();
    init_game_actions();
    set_game_state(GS_RACING);
    // 99 is enough: the race ends one point short of the 100 that damage can reach.
    set_damage(99);
    check_player_damage();
    EXPECT_EQ(g_game_state, GS_GAME_OVER);
    EXPECT_EQ(g_game_over_reason, 0);
}

TEST_F(GameState, SlowFramesLowerTheRangeDownToTheFloorOnlyWhileRacing)
{
    g_hardware_3d = 0;
    // Two above the software floor of 15, so five slow frames are enough to reach it and to show a
    // range that went on falling.
    g_visible_chunks = 17;
    g_timer.m_elapsed = 0.5f; // capped to 0.1 s: ten frames a second
    set_game_state(GS_RACE_START);
    adapt_visible_chunks();
    EXPECT_EQ(g_visible_chunks, 17);
    set_game_state(GS_RACING);
    for (int i = 0; i < 5; ++i)
        adapt_visible_chunks();
    EXPECT_EQ(g_visible_chunks, 15);
    g_timer.m_elapsed = 0.02f;
    g_visible_chunks = 30;
    adapt_visible_chunks();
    EXPECT_EQ(g_visible_chunks, 30);
}

// The hardware renderer keeps a longer range: its floor is 25, the software one's 15.
TEST_F(GameState, SlowFramesStopAtTheFloorOfEachRenderer)
{
    struct Case
    {
        int hardware, floor;
    };
    for (const Case c : {Case{0, 15}, Case{1, 25}})
    {
        g_hardware_3d = c.hardware;
        g_visible_chunks = 40;
        g_timer.m_elapsed = 0.5f;
        set_game_state(GS_RACING);
        for (int i = 0; i < 40; ++i)
            adapt_visible_chunks();
        EXPECT_EQ(g_visible_chunks, c.floor) << "hardware " << c.hardware;
    }
    g_hardware_3d = 0;
}

TEST_F(GameState, QuitQuestionAnsweredYesEndsTheRaceAndKeepsFinishedRacersPaused)
{
    plat::clock_set_virtual(false); // the script's times count from a virtual clock at 0
    // Y goes down at 1000 ms, so the menu first has to wait with the question open; the call below
    // returns once it is answered.
    plat::start_headless("1000 down Y\n1100 up Y\n");
    g_opponents = 1;
    for (int t : {0, 3, 11, 8, 9, 10, 12, 13, 14})
    {
        gm_init_timer(t, 100000, 0);
        gm_start_timer(t);
    }
    // Paused before the menu opens. If the menu resumed it along with the others, the finished
    // racer's time would run on.
    gm_pause_timer(8); // racer 0 has finished
    set_game_state(GS_RACING);
    g_pause_request = 2;
    handle_pause_menu();
    EXPECT_EQ(g_game_state, GS_RACE_OVER);
    EXPECT_EQ(g_game_running, 0);
    EXPECT_EQ(gm_timer_paused(8), 1);
    EXPECT_EQ(gm_timer_paused(9), 0);
    EXPECT_EQ(gm_timer_paused(3), 0);
    g_opponents = 0;
}

TEST_F(GameState, EscapeAndPMakeNoRequestDuringFinishOrGameOver)
{
    // Both keys are down from the start and stay down, so the same input is tried in three states.
    plat::start_headless("0 down ESCAPE\n0 down P\n");
    for (int s : {GS_FINISH, GS_GAME_OVER})
    {
        exit_game_actions();
        init_game_actions();
        g_pause_request = 0;
        set_game_state(s);
        check_game_keys();
        EXPECT_EQ(g_pause_request, 0) << s;
    }
    exit_game_actions();
    init_game_actions();
    // The same keys do make a request while racing, which shows that the zeros above came from the
    // state and not from the script.
    set_game_state(GS_RACING);
    check_game_keys();
    EXPECT_EQ(g_pause_request, 1); // P is tested after Escape
}

TEST(PrizeMoney, ByPositionLastTrackAndEasyLastPlace)
{
    g_track_count = 3;
    struct Row
    {
        int etappe, position, difficulty, prize;
    };
    // With three tracks, etappe 2 is the last: second place earns 35000 on track 0 and four times
    // that, 140000, there. The 5000 for position 6 at difficulty 0 is not multiplied.
    const Row rows[] = {{0, 0, 1, 55000}, {0, 1, 1, 35000}, {2, 1, 1, 140000},
                        {2, 3, 1, 0},     {0, 6, 0, 5000},  {2, 6, 0, 5000}};
    for (const Row& r : rows)
    {
        g_etappe = r.etappe;
        g_player_race_position = r.position;
        g_difficulty = r.difficulty;
        EXPECT_EQ(get_prize_money(), r.prize) << r.etappe << " " << r.position;
    }
    g_player_race_position = 7;
    // EXPECT_EXIT runs the call in a child process, so its exit with code 1 does not end the
    // tests.
    EXPECT_EXIT(get_prize_money(), ::testing::ExitedWithCode(1),
                "Illegal index player position! \n Index was: 7");
    g_etappe = 0;
    g_player_race_position = 0;
}

TEST(PlayerState, SettersClampAndDamageCountsOnlyWhileRacingAndVulnerable)
{
    set_money(1500000);
    EXPECT_EQ(get_money(), 999999);
    set_turbo(-4);
    EXPECT_EQ(get_turbo(), 0);
    set_radar_bonus(31);
    EXPECT_EQ(get_radar_bonus(), 30);
    set_damage(10);
    // Assigned directly: set_game_state would also start the state's action, and this test
    // initialises no actions.
    g_game_state = GS_RACE_START;
    add_damage(20);
    EXPECT_EQ(get_damage(), 10);
    g_game_state = GS_RACING;
    add_damage(95);
    EXPECT_EQ(get_damage(), 100);
    g_invulnerable = 1;
    // set_damage works regardless of g_invulnerable; add_damage respects it, so 5 stays 5.
    set_damage(5);
    add_damage(20);
    EXPECT_EQ(get_damage(), 5);
    g_invulnerable = 0;
}
} // namespace
