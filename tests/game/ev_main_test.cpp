/*
 * Checks the game actions: numbered slots, each given a start, a poll and an end function, of
 * which start and end may be null. The callbacks append short tags to one shared trace string, so
 * a test can read off which functions ran and in what order. The fixture initialises the slots and
 * empties the trace before each of its tests, while the death cases set up their own state. A poll
 * returning 0 keeps its slot busy; 1 finishes the action.
 */
#include "game/ev_main.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::string g_trace;

void start_a()
{
    g_trace += "sa ";
}
int poll_done()
{
    g_trace += "p ";
    return 1;
}
int poll_busy()
{
    g_trace += "b ";
    return 0;
}
void end_a()
{
    g_trace += "ea ";
}

// A poll in slot 3 that starts slots 1 (lower) and 7 (higher) during the pass.
int poll_starts_others()
{
    g_trace += "p3 ";
    start_game_action(
        1, nullptr,
        []
        {
            g_trace += "p1 ";
            return 1;
        },
        nullptr);
    start_game_action(
        7, nullptr,
        []
        {
            g_trace += "p7 ";
            return 1;
        },
        nullptr);
    // Finishing here frees slot 3, so the next pass has only slot 1 left to poll.
    return 1;
}

// An end function that tries to restart its own action.
void end_restarts_itself()
{
    // Uses the busy poll on purpose: had the restart been accepted, slot 5 would still be busy
    // after the pass.
    start_game_action(5, start_a, poll_busy, nullptr);
}

class GameActions : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        init_game_actions();
        g_trace.clear();
    }
};

TEST_F(GameActions, StartRunsTheStartFunctionAtOnceAndASecondStartIsIgnored)
{
    start_game_action(4, start_a, poll_busy, end_a);
    EXPECT_EQ(g_trace, "sa ");
    EXPECT_EQ(game_action_busy(4), 1);
    // Had this start replaced the first, the trace would show "second " or "p " instead of "b ".
    start_game_action(
        4, [] { g_trace += "second "; }, poll_done, nullptr);
    handle_game_actions();
    EXPECT_EQ(g_trace, "sa b ");
}

TEST_F(GameActions, FinishedPollRunsTheEndFunctionAndFreesTheSlot)
{
    start_game_action(0, nullptr, poll_done, end_a);
    handle_game_actions();
    EXPECT_EQ(g_trace, "p ea ");
    EXPECT_EQ(game_action_busy(0), 0);
}

TEST_F(GameActions, ActionsStartedDuringThePassArePolledByTheirSlotOrder)
{
    start_game_action(3, nullptr, poll_starts_others, nullptr);
    handle_game_actions();
    EXPECT_EQ(g_trace, "p3 p7 "); // 7 in this pass, 1 only in the next
    g_trace.clear();
    handle_game_actions();
    EXPECT_EQ(g_trace, "p1 ");
}

TEST_F(GameActions, AnEndFunctionCannotRestartItsOwnAction)
{
    start_game_action(5, nullptr, poll_done, end_restarts_itself);
    handle_game_actions();
    EXPECT_EQ(game_action_busy(5), 0);
}

TEST_F(GameActions, ExitEndsEveryBusySlotInIndexOrder)
{
    // Slot 9 is started before slot 2, so the expected "e2 e9 " can only come from index order,
    // not from the order of starting.
    start_game_action(9, nullptr, poll_busy, [] { g_trace += "e9 "; });
    start_game_action(2, nullptr, poll_busy, [] { g_trace += "e2 "; });
    exit_game_actions();
    EXPECT_EQ(g_trace, "e2 e9 ");
}

TEST(GameActionDeath, MisuseIsFatal)
{
    struct Case
    {
        void (*call)();
        const char* text;
    };
    // Lambdas without captures convert to the plain function pointer in Case. EXPECT_EXIT runs
    // each in a child process, so a table shut down by one case does not reach the next.
    const Case cases[] = {
        {[]
         {
             init_game_actions();
             exit_game_actions();
             start_game_action(1, nullptr, poll_done, nullptr);
         },
         "Game Actions not initted!"},
        {[]
         {
             init_game_actions();
             exit_game_actions();
             handle_game_actions();
         },
         "Game actions not initted!"},
        {[]
         {
             init_game_actions();
             start_game_action(13, nullptr, poll_done, nullptr);
         },
         "Illegal game action index:13!"},
        {[]
         {
             init_game_actions();
             start_game_action(6, nullptr, nullptr, nullptr);
             handle_game_actions();
         },
         "NULL pointer for command function. Index=6"},
        {[]
         {
             init_game_actions();
             end_game_action(8);
         },
         "Trying to delete a free game action slot! Index=8"},
    };
    for (const Case& c : cases)
        EXPECT_EXIT(c.call(), ::testing::ExitedWithCode(1), c.text) << c.text;
}
} // namespace
