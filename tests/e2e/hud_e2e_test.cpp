// The head-up display as a player sees it: the panels of the demo's HUD
// archive and the fonts drawn over the race, in a Ctrl+F10 screenshot.
#include "tests/e2e/e2e_util.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace
{
// Pixels of [x, x + w) x [y, y + h) that differ between two 24-bit bottom-up
// screenshots of `width` x `height`.
int differing_pixels(const std::string& a, const std::string& b, int width, int height, int x,
                     int y, int w, int h)
{
    int n = 0;
    for (int row = y; row < y + h; ++row)
        for (int col = x; col < x + w; ++col)
        {
            const std::size_t at =
                54 + static_cast<std::size_t>(height - 1 - row) * width * 3 + col * 3;
            n += a.compare(at, 3, b, at, 3) != 0;
        }
    return n;
}

// Two screenshots of the same race, with the overlay detail at 0 and at 3.
void shots_with_and_without_panels(const char* resolution, std::string shots[2])
{
    const std::string keys = e2e::ctrl_f10_keys(300);
    for (int detail = 0; detail < 2; ++detail)
    {
        const std::string dir = e2e::fresh_demo_copy();
        if (detail == 0)
            e2e::replace_in_file(dir + "/game.ini", "overlay_detail=3", "overlay_detail=0");
        e2e::replace_in_file(dir + "/varno.ini", "RESOLUTION=2",
                             std::string("RESOLUTION=") + resolution);
        const e2e::Run r = e2e::run_rara(dir, "--frames 60", keys);
        ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
        shots[detail] = e2e::read_file(r.dir + "/lvl00_00.bmp");
    }
}

// A screenshot of the start of the demo race with one setting of game.ini
// changed (none when `from` is empty).
std::string start_shot(const std::string& tag, const std::string& from, const std::string& to,
                       e2e::Run* run = nullptr)
{
    const std::string dir = e2e::fresh_demo_copy_as(tag);
    if (!from.empty()) e2e::replace_in_file(dir + "/game.ini", from, to);
    const e2e::Run r = e2e::run_rara(dir, "--frames 60", e2e::ctrl_f10_keys(300));
    EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
    if (run) *run = r;
    return e2e::read_file(dir + "/lvl00_00.bmp");
}

// Each item of the layout covers its place: there the picture is the head-up
// display's, not the race's (the same race without the display differs in
// nearly every pixel of the place). And the lap counter counts the race's
// laps: with five instead of three only the counter's last figure changes.
TEST(Hud, ScreenshotShowsThePanelsWhereTheLayoutPutsThem)
{
    e2e::Run r;
    const std::string hud = start_shot("", "", "", &r);
    EXPECT_NE(r.log.find("\tLoading anims for 16 bit mode\n"), std::string::npos);
    EXPECT_NE(r.log.find("Load_new_ascii_set(olfnt09.fnt)"), std::string::npos);
    EXPECT_NE(r.log.find("draw_dashboard()\n"), std::string::npos);
    EXPECT_NE(r.log.find("Freeing anims for 16 bit mode\n"), std::string::npos);
    const std::string bare = start_shot("_bare", "overlay_detail=3", "overlay_detail=0");
    const std::string five_laps = start_shot("_laps", "NRLAPS=3", "NRLAPS=5");
    for (const std::string* shot : {&hud, &bare, &five_laps})
        ASSERT_EQ(shot->size(), 921654u);

    struct Area
    {
        const char* what;
        int x, y, w, h;
    };
    const Area items[] = {
        {"time panel (item 51)", 474, 15, 12, 12},
        {"damage gauge (item 3)", 541, 349, 12, 12},
        {"race position text (item 48)", 571, 159, 30, 20},
        {"race clock (item 39)", 502, 24, 60, 16},
        {"lap counter (item 50)", 571, 209, 30, 16},
        {"speed panel (item 52)", 484, 340, 12, 12},
        {"speed number (item 56)", 505, 428, 60, 24},
        {"turbo gauge (item 54)", 540, 388, 90, 12},
    };
    for (const Area& a : items)
        EXPECT_GE(differing_pixels(hud, bare, 640, 480, a.x, a.y, a.w, a.h), a.w * a.h * 9 / 10)
            << a.what;

    // The counter's line: from its place (571, 209) to the screen's edge.
    const int in_counter = differing_pixels(hud, five_laps, 640, 480, 571, 209, 69, 20);
    EXPECT_GT(in_counter, 10) << "the number of laps";
    EXPECT_EQ(differing_pixels(hud, five_laps, 640, 480, 0, 0, 640, 480), in_counter)
        << "nothing else changes";
}

// The same race with the overlay detail at 0: the screenshots differ only
// where the panels are.
TEST(Hud, OverlayDetailZeroLeavesTheRaceWithoutPanels)
{
    std::string shots[2];
    shots_with_and_without_panels("2", shots);
    ASSERT_EQ(shots[0].size(), 921654u);
    ASSERT_EQ(shots[1].size(), 921654u);
    auto differing = [&](int x, int y, int w, int h)
    { return differing_pixels(shots[0], shots[1], 640, 480, x, y, w, h); };
    // The radar belongs to the overlay too: bottom left, 80 x 80.
    EXPECT_EQ(differing(0, 0, 470, 480) - differing(30, 370, 80, 80), 0) << "the race itself";
    EXPECT_GT(differing(30, 370, 80, 80), 100) << "radar";
    EXPECT_GT(differing(474, 15, 166, 210), 1000) << "time panel";
    EXPECT_GT(differing(484, 340, 156, 140), 1000) << "speed panel";
}

// The 320 x 200 screen of 16 bits shows the small panels at their 320 x 200
// places, as the 8-bit one does.
TEST(Hud, TheSmallScreenOfSixteenBitsShowsTheSmallPanels)
{
    std::string shots[2];
    shots_with_and_without_panels("5", shots);
    ASSERT_EQ(shots[0].size(), 192054u);
    ASSERT_EQ(shots[1].size(), 192054u);
    auto differing = [&](int x, int y, int w, int h)
    { return differing_pixels(shots[0], shots[1], 320, 200, x, y, w, h); };
    EXPECT_EQ(differing(0, 30, 230, 170) - differing(15, 145, 40, 40), 0) << "the race itself";
    EXPECT_GT(differing(15, 145, 40, 40), 20) << "radar";
    EXPECT_GT(differing(235, 5, 85, 105), 500) << "time panel";
    EXPECT_GT(differing(236, 140, 84, 60), 500) << "speed panel";
}

TEST(Hud, LoadingShowsTheWaitScreenAtEveryStepAndACalculationRunCalibrates)
{
    const std::string dir = e2e::fresh_demo_copy();
    const e2e::Run normal = e2e::run_rara(dir, "--frames 5");
    ASSERT_EQ(normal.exit_code, 0) << normal.stderr_text;
    const int steps = e2e::count(normal.log, "Loading wait screen for 16-bit mode\n");
    EXPECT_GE(steps, 5);

    std::string ini = e2e::read_file(dir + "/varno.ini");
    const size_t at = ini.find("CALCULATE=0");
    ASSERT_NE(at, std::string::npos);
    ini.replace(at, 11, "CALCULATE=1");
    std::ofstream(dir + "/varno.ini", std::ios::binary) << ini;
    std::filesystem::remove(dir + "/debug.txt"); // the log grows over runs
    const e2e::Run calc = e2e::run_rara(dir, "--frames 5");
    ASSERT_EQ(calc.exit_code, 0) << calc.stderr_text;
    EXPECT_EQ(e2e::count(calc.log, "Loading wait screen"), 0); // a calculation run only times
    const std::string after = e2e::read_file(dir + "/varno.ini");
    EXPECT_NE(after.find("CALCULATE=1"), std::string::npos);
    EXPECT_NE(after.find("COUNT=" + std::to_string(steps) + "\n"), std::string::npos);
    EXPECT_NE(after.find("percent" + std::to_string(steps - 1) + "=100\n"), std::string::npos);
}
} // namespace
