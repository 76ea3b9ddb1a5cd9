// The program's spine as a player meets it: start, race frames, quitting.
#include "tests/e2e/e2e_util.h"

#include <gtest/gtest.h>

namespace
{
TEST(Spine, RunsRaceFramesAndShutsDownInOrder)
{
    const e2e::Run r = e2e::run_rara(e2e::fresh_demo_copy(), "--frames 600");
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    // --frames counts flips, and the start-up flips the screen too (once per
    // loading step of the progress bar).
    const int frames = e2e::count(r.log, "Calling 'handle_game'\n");
    EXPECT_GE(frames, 575);
    EXPECT_LE(frames, 600);
    EXPECT_EQ(e2e::count(r.log, "calling -> update_game_screen()\n"), frames);
    e2e::expect_in_order(r.log,
                         {"Initing 2d skelet\n", "Initing game\n", "Initing game timer.\n",
                          "'init_main' completed.\n", "Entering main loop\n",
                          "Calling 'handle_game'\n", "Exiting main loop", "Exiting game\n",
                          "release_anim_config\n", "Exiting race engine lib\n", "Exiting objects\n",
                          "Exiting 3d lib\n", "Exiting 2d skelet\n", "Ready\n"});
    EXPECT_NE(r.log.find("(" + std::to_string(frames) + ") frames ("), std::string::npos);
}

TEST(Spine, TheDemoStageLoadsDuringStartUp)
{
    const e2e::Run r = e2e::run_rara(e2e::fresh_demo_copy(), "--frames 5");
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    e2e::expect_in_order(r.log, {"rceng_load_etappe ( )\n", " loading etappe: DEMORING\n",
                                 "m_chunks alloc 150\n", "init_game_cameras ( )\n",
                                 "Entering main loop\n"});
}

// Escape asks whether to quit: Y ends the race (and the program, normally,
// about a second into the race); N goes on racing to the frame limit.
TEST(Spine, EscapeAsksAndTheAnswerEndsOrGoesOn)
{
    struct Case
    {
        const char* answer;
        int fewest_frames, most_frames;
    };
    for (const Case c : {Case{"Y", 35, 100}, Case{"N", 120, 150}})
    {
        SCOPED_TRACE(c.answer);
        const std::string keys = std::string("1000 down ESCAPE\n1100 up ESCAPE\n1200 down ") +
                                 c.answer + "\n1300 up " + c.answer + "\n";
        const e2e::Run r = e2e::run_rara(e2e::fresh_demo_copy_as(c.answer), "--frames 150", keys);
        ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
        const int frames = e2e::count(r.log, "end of handle_game()\n");
        EXPECT_GE(frames, c.fewest_frames);
        EXPECT_LE(frames, c.most_frames);
        EXPECT_NE(r.log.find("Ready\n"), std::string::npos);
    }
}

TEST(Spine, CtrlQIsTheEmergencyExit)
{
    const std::string keys = "500 down CONTROL\n520 down Q\n";
    const e2e::Run r = e2e::run_rara(e2e::fresh_demo_copy(), "--frames 600", keys);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.log.find(" : (winmain) - Emergency exit, CTRL-Q pressed.\n"), std::string::npos);
    EXPECT_EQ(r.log.find("Ready\n"), std::string::npos); // nothing shut down, nothing saved
    EXPECT_NE(r.stderr_text.find("Fout: "), std::string::npos);
}

TEST(Spine, AKeyThatNeverComesFailsByTheTimeLimitInsteadOfHanging)
{
    // P pauses and waits for any key; none comes.
    const std::string keys = "500 down P\n600 up P\n";
    const e2e::Run r = e2e::run_rara(e2e::fresh_demo_copy(), "--frames 60 --time-limit 5", keys);
    EXPECT_EQ(r.exit_code, 124);
    EXPECT_NE(r.stderr_text.find("time limit"), std::string::npos);
}
} // namespace
