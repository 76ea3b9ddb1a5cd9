// A short race in every screen mode the game accepts, and with the frame
// drawn on the buffer screen (render focus 2): the player sees a screen of the
// mode's size with the sky on top (with the hardware renderer a dome of sky
// with clouds all along the top of the view), the view moving as the car
// drives away, the speed changing on the head-up display, and the quit
// question ends the race.
#include "tests/e2e/e2e_util.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace
{
struct Mode
{
    const char* name;
    const char* resolution; // varno.ini [PROGRAM] RESOLUTION
    const char* focus;      // varno.ini [PROGRAM] FOCUS: 1 draws on the buffer screen
    int width, height;
    const char* display; // the display mode the log names
    bool dome;           // the hardware renderer: the sky is the textured dome
};

const Mode k_modes[] = {
    {"320x200 8-bit software", "0", "0", 320, 200, "set display mode 320x200x8\n", false},
    {"640x480 8-bit software", "1", "0", 640, 480, "set display mode 640x480x8\n", false},
    {"640x480 16-bit hardware", "2", "0", 640, 480, "set display mode 640x480x16\n", true},
    {"640x480 16-bit on the 3D board's driver", "3", "0", 640, 480, "set display mode 640x480x16\n",
     true},
    {"320x200 16-bit software", "5", "0", 320, 200, "set display mode 320x200x16\n", false},
    {"640x480 16-bit hardware, buffer screen", "2", "1", 640, 480, "set display mode 640x480x16\n",
     true},
};

// The dome's sky at the start: its clouds spread along the top of the view,
// a fleck in every square of 32 pixels, without cloudless stripes between.
int cloudless_squares_at_the_top(const e2e::Screenshot& s)
{
    int cloudless = 0;
    for (int left = 0; left + 32 <= s.width * 2 / 3; left += 32)
    {
        bool cloud = false;
        for (int y = 0; y < 32; ++y)
            for (int x = left; x < left + 32; ++x)
            {
                int r, g, b;
                s.rgb(x, y, r, g, b);
                cloud = cloud || r > 60; // lighter than the plain sky's blue
            }
        cloudless += !cloud;
    }
    return cloudless;
}
constexpr int k_plain_hardware = 2; // the row the buffer-screen row must look like

// The throttle held from before the start; a screenshot just before the
// lights go green and one after driving for a second and a half; then Escape
// and Y.
std::string race_script()
{
    return "1000 down UP\n" + e2e::ctrl_f10_keys(2200) + e2e::ctrl_f10_keys(3800) +
           "4100 down ESCAPE\n4200 up ESCAPE\n4300 down Y\n4400 up Y\n";
}

TEST(Modes, AShortRaceInEveryScreenModeShowsWhatThePlayerSees)
{
    constexpr int n = sizeof k_modes / sizeof k_modes[0];
    std::vector<std::string> dirs;
    for (const Mode& m : k_modes)
    {
        dirs.push_back(e2e::fresh_demo_copy_as(std::string("_") + m.resolution + "_" + m.focus));
        e2e::replace_in_file(dirs.back() + "/varno.ini", "RESOLUTION=2",
                             std::string("RESOLUTION=") + m.resolution);
        e2e::replace_in_file(dirs.back() + "/varno.ini", "FOCUS=0",
                             std::string("FOCUS=") + m.focus);
    }
    ASSERT_FALSE(testing::Test::HasFailure());
    // The runs are independent: side by side they take the time of the slowest.
    std::vector<e2e::Run> runs(n);
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i)
        threads.emplace_back([&, i]
                             { runs[i] = e2e::run_rara(dirs[i], "--frames 400", race_script()); });
    for (std::thread& t : threads)
        t.join();

    e2e::Screenshot shots[n][2];
    for (int i = 0; i < n; ++i)
    {
        const Mode& m = k_modes[i];
        const e2e::Run& r = runs[i];
        SCOPED_TRACE(m.name);
        ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
        EXPECT_NE(r.log.find(m.display), std::string::npos);
        // Ended by the quit question, long before the frame limit.
        EXPECT_LT(e2e::count(r.log, "end of handle_game()\n"), 300);
        EXPECT_NE(r.log.find("Ready\n"), std::string::npos);
        // One or two pictures a press: the first and the last are the two moments.
        const std::vector<e2e::Screenshot> taken = e2e::read_screenshots(r.dir);
        ASSERT_GE(taken.size(), 2u);
        shots[i][0] = taken.front();
        shots[i][1] = taken.back();
        for (const e2e::Screenshot& s : shots[i])
        {
            ASSERT_TRUE(s.loaded());
            EXPECT_EQ(s.width, m.width);
            EXPECT_EQ(s.height, m.height);
            EXPECT_GT(s.blue_share(0, 0, m.width * 2 / 3, m.height / 8), 0.6) << "the sky";
        }
        const e2e::Screenshot& start = shots[i][0];
        const e2e::Screenshot& driving = shots[i][1];
        if (m.dome) EXPECT_EQ(cloudless_squares_at_the_top(start), 0) << "stripes in the sky";
        const int w = m.width, h = m.height;
        // A second and a half after the lights the player's car has only
        // begun to roll; the field ahead of it has driven off.
        EXPECT_GT(start.differing(driving, 0, h / 4, w * 2 / 3, h / 4), w * h / 30)
            << "the view moves as the cars drive";
        EXPECT_GT(start.differing(driving, w * 3 / 4, h * 7 / 8, w / 4, h / 8), 20)
            << "the speed on the head-up display";
    }
    // Drawn on the buffer screen and copied to the back screen, the race looks
    // as it does drawn on the back screen, to the pixel: each frame clears its
    // surface, so the gap at the horizon that the scene leaves uncovered keeps
    // nothing of earlier frames (the last one on the buffer screen, the one
    // before on a flipped back screen).
    const Mode& buffered = k_modes[n - 1];
    for (int s = 0; s < 2; ++s)
    {
        const int differing = shots[n - 1][s].differing(shots[k_plain_hardware][s], 0, 0,
                                                        buffered.width, buffered.height);
        EXPECT_EQ(differing, 0) << "screenshot " << s;
    }
}
} // namespace
