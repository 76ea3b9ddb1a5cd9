#include "engine/tmg_main.h"
#include "platform/core/clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Frames on the virtual clock: each entry is one frame's length in ms,
// followed by UpdateTimes.
float run_frames(c_timer& t, const std::vector<double>& frames_ms)
{
    for (double ms : frames_ms)
    {
        plat::clock_advance(ms);
        t.UpdateTimes();
    }
    return t.m_elapsed;
}

class TimerTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        plat::clock_set_virtual(true);
        timer.init();
    }
    c_timer timer;
};
} // namespace

TEST_F(TimerTest, SmoothsTheLastFourFrames)
{
    struct Case
    {
        const char* what;
        std::vector<double> frames_ms;
        float smoothed;
        float handed_out;
    };
    const Case cases[] = {
        {"four equal frames give that frame", {20, 20, 20, 20}, 0.02f, 0.02f},
        {"a 0.5 s frame after steady 0.02 s", {20, 20, 20, 500}, 0.26f, 0.1f},
        {"weights 1/2, 1/4, 1/8, 1/8", {40, 30, 20, 10}, 0.01875f, 0.01875f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        timer.init();
        float smoothed = run_frames(timer, c.frames_ms);
        EXPECT_NEAR(smoothed, c.smoothed, 1e-5);
        EXPECT_NEAR(timer.get_elapsed(), c.handed_out, 1e-5);
        // The developer lines' "Real" rate: the last frame as it was measured.
        EXPECT_NEAR(timer.last_raw_time(), c.frames_ms.back() / 1000.0, 1e-5);
    }
}

TEST_F(TimerTest, ResetStartsANewTimeBase)
{
    run_frames(timer, {20, 20, 20, 20});
    plat::clock_advance(5000); // the pause
    timer.reset();
    EXPECT_EQ(timer.m_elapsed, 0.0f);
    EXPECT_FLOAT_EQ(timer.get_elapsed(), 0.1f);
    // Three history entries of 0.1 weigh 1/4 + 1/8 + 1/8: 0.05 on top of e/2.
    EXPECT_NEAR(run_frames(timer, {20}), 0.5f * 0.02f + 0.05f, 1e-5);
}

// The reading that init takes times the start-up, and reset fills the
// history with 0.1 s: four frames replace it.
TEST_F(TimerTest, MeasuredOnceFourFramesHaveReplacedTheStartingHistory)
{
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round == 0 ? "after init" : "after reset");
        EXPECT_FALSE(timer.measured());
        run_frames(timer, {20, 20, 20});
        EXPECT_FALSE(timer.measured());
        run_frames(timer, {20});
        EXPECT_TRUE(timer.measured());
        EXPECT_NEAR(timer.get_elapsed(), 0.02f, 1e-5);
        timer.reset();
    }
}

TEST_F(TimerTest, InitChoosesThePerformanceCounter)
{
    EXPECT_EQ(timer.m_high_resolution, 1);
    EXPECT_EQ(timer.m_frequency, static_cast<float>(plat::perf_frequency()));
}

TEST(TimerValue, HandsOutTheSmoothedTimeWithinItsLimits)
{
    struct Case
    {
        float smoothed;
        float handed_out;
    };
    const Case cases[] = {
        {0.0f, 0.1f},      // a stalled frame
        {0.1f, 0.1f},      // the limit itself
        {0.1001f, 0.1f},   // above the limit
        {0.05f, 0.05f},    // an ordinary frame
        {-0.001f, -0.001f} // float rounding of the time base: unchanged
    };
    for (const Case& c : cases)
    {
        c_timer t;
        t.m_elapsed = c.smoothed;
        EXPECT_EQ(t.get_elapsed(), c.handed_out) << c.smoothed;
    }
}
