#include "game/gm_timer.h"
#include "platform/core/app.h"
#include "platform/core/clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace
{
class GameTimers : public ::testing::Test
{
  protected:
    // The timers are the program's: each test starts with none set up, and
    // the next test gets back the ones an earlier test had.
    void SetUp() override
    {
        std::copy(std::begin(g_game_timers), std::end(g_game_timers), m_saved);
        std::fill(std::begin(g_game_timers), std::end(g_game_timers), t_game_timer{});
        // A virtual clock of its own from zero: earlier tests' key polls leave
        // it between two milliseconds, and a reading 2000 ms on could then
        // round to the next tick.
        plat::clock_set_virtual(false);
        plat::clock_set_virtual(true);
        plat::clock_set_tick(100000);
    }
    void TearDown() override { std::copy(std::begin(m_saved), std::end(m_saved), g_game_timers); }
    t_game_timer m_saved[GM_TIMER_COUNT] = {};
    static void pass(double ms) { plat::clock_advance(ms); }
};

TEST_F(GameTimers, CountDownReadsFullDurationUntilStartedThenZeroWhenRunOut)
{
    gm_init_timer(0, 5000, 1);
    EXPECT_EQ(gm_get_timer(0), 5000);
    EXPECT_EQ(gm_timer_expired(0), 0);
    gm_start_timer(0);
    pass(2000);
    EXPECT_EQ(gm_get_timer(0), 3000);
    pass(4000);
    EXPECT_EQ(gm_get_timer(0), 0);
    EXPECT_EQ(gm_timer_expired(0), 1);
}

TEST_F(GameTimers, CountUpStopsAtItsDuration)
{
    gm_init_timer(1, 1000, 0);
    EXPECT_EQ(gm_get_timer(1), 0);
    gm_start_timer(1);
    pass(400);
    EXPECT_EQ(gm_get_timer(1), 400);
    pass(5000);
    EXPECT_EQ(gm_get_timer(1), 1000);
    EXPECT_EQ(gm_timer_expired(1), 1);
}

TEST_F(GameTimers, PauseShiftsTheReadingAndASecondPauseKeepsTheFirstTick)
{
    gm_init_timer(2, 100000, 0);
    gm_start_timer(2);
    pass(1000);
    gm_pause_timer(2);
    pass(2000);
    gm_pause_timer(2); // must not move the pause tick
    pass(1000);
    EXPECT_EQ(gm_get_timer(2), 1000);
    gm_resume_timer(2);
    pass(500);
    EXPECT_EQ(gm_get_timer(2), 1500);
}

TEST_F(GameTimers, SetTimerRestartsAStartedTimerOnlyChangesAnIdleOne)
{
    gm_init_timer(3, 10000, 1);
    gm_set_timer(3, 8000);
    EXPECT_EQ(gm_get_timer(3), 8000);
    EXPECT_EQ(gm_timer_expired(3), 0);

    gm_start_timer(3);
    pass(3000);
    gm_set_timer(3, 4000);
    EXPECT_EQ(gm_get_timer(3), 4000);
    pass(1000);
    EXPECT_EQ(gm_get_timer(3), 3000);
}

TEST_F(GameTimers, SetTimerOnAPausedTimerRestartsCleanly)
{
    gm_init_timer(4, 10000, 0);
    gm_start_timer(4);
    pass(500);
    gm_pause_timer(4);
    pass(3000);
    gm_set_timer(4, 10000);
    EXPECT_EQ(gm_get_timer(4), 0); // not negative, not past its duration
    EXPECT_EQ(gm_timer_expired(4), 0);
    gm_resume_timer(4);
    pass(250);
    EXPECT_EQ(gm_get_timer(4), 250);
}

TEST_F(GameTimers, TickCountWrapAcrossTwoToThe32ChangesNothing)
{
    plat::clock_set_tick(0xFFFFFE00u);
    gm_init_timer(5, 60000, 0);
    gm_start_timer(5);
    pass(1500); // the tick count wraps after 512 ms
    EXPECT_LT(plat::tick_count(), 0x1000u);
    EXPECT_EQ(gm_get_timer(5), 1500);
    gm_pause_timer(5);
    pass(700);
    gm_resume_timer(5);
    EXPECT_EQ(gm_get_timer(5), 1500);
}

using GameTimerDeath = GameTimers;

TEST_F(GameTimerDeath, BadUseIsFatal)
{
    struct Case
    {
        void (*call)();
        const char* text;
    };
    const Case cases[] = {
        {[] { gm_init_timer(15, 10, 0); }, "Incorrect timer index: 15"},
        {[] { gm_get_timer(-1); }, "Incorrect timer index: -1"},
        {[] { gm_init_timer(6, -5, 0); }, "Illegal value for timer:-5 msecs!"},
        {[]
         {
             gm_init_timer(6, 5, 0);
             gm_set_timer(6, -1);
         },
         "Illegal value for timer:-1 msecs!"},
        {[] { gm_start_timer(2 + 5); }, "Timer not initted! index=7"},
    };
    for (const Case& c : cases)
        EXPECT_EXIT(c.call(), ::testing::ExitedWithCode(1), c.text) << c.text;
}
} // namespace
