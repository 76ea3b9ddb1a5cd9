// The damage a car brought from earlier races: the mesh-damage levels saved
// in game.ini are put on the car at the start, and its dented body shows in a
// screenshot where everything else is as without them. Cars that run into
// each other take their damage and race on.
#include "tests/e2e/e2e_util.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

namespace
{
// The copy of the demo with the player alone on the road and `mesh` as the
// saved mesh-damage levels.
std::string copy_with_damage(const std::string& mesh)
{
    const std::string dir = e2e::fresh_demo_copy();
    std::string ini = e2e::read_file(dir + "/game.ini");
    for (const char* key : {"opponents", "traffic", "Police"})
        ini = std::regex_replace(ini, std::regex("\n" + std::string(key) + "=[0-9]+\n"),
                                 "\n" + std::string(key) + "=0\n");
    ini = std::regex_replace(ini, std::regex("\nDAMAGE_MESH=[-0-9,]+\n"),
                             "\nDAMAGE_MESH=" + mesh + "\n");
    std::ofstream(dir + "/game.ini", std::ios::binary) << ini;
    return dir;
}

// A screenshot on the grid, the car seen from behind.
std::string grid_screenshot(const std::string& mesh)
{
    const e2e::Run r = e2e::run_rara(copy_with_damage(mesh), "--frames 150",
                                     "2000 down CONTROL\n2010 down F10\n2040 up F10\n"
                                     "2050 up CONTROL\n");
    EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
    return e2e::read_file(r.dir + "/lvl00_00.bmp");
}

TEST(SavedDamage, TheDentedBodyShowsFromTheStart)
{
    const std::string clean = grid_screenshot("-1,-1,-1,-1,-1,-1,-1,-1");
    const std::string dented = grid_screenshot("2,2,2,2,2,2,2,2");
    ASSERT_EQ(clean.size(), 54u + 640u * 480u * 3u);
    ASSERT_EQ(dented.size(), clean.size());
    // Rows from the top: the car stands in the lower middle (rows 210..370,
    // columns 200..440); the sky, the road ahead and the gauges are the same.
    long car = 0, elsewhere = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
        {
            const size_t at = 54 + ((479 - y) * 640 + x) * 3;
            const bool differs = clean.compare(at, 3, dented, at, 3) != 0;
            const bool in_car = y >= 210 && y < 370 && x >= 200 && x < 440;
            (in_car ? car : elsewhere) += differs;
        }
    EXPECT_GT(car, 3000) << "the dents change the body";
    EXPECT_EQ(elsewhere, 0);
}

// The other driving direction and left-hand traffic, with the traffic on:
// cars that run into each other may meet inside the middle of a box, which
// is a hit like any other and does not end the race.
TEST(CarOnCar, CarsRunningIntoEachOtherInTheOtherDirectionsRaceOn)
{
    struct Case
    {
        int direction, british, seed;
    } const cases[] = {{1, 0, 1}, {1, 0, 3}, {0, 1, 1}, {0, 1, 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "DIRECTION=" << c.direction << " british=" << c.british
                                        << " seed " << c.seed);
        const std::string dir = e2e::fresh_demo_copy_as(
            std::to_string(c.direction) + std::to_string(c.british) + std::to_string(c.seed));
        e2e::replace_in_file(dir + "/game.ini", "\nDIRECTION=0\n",
                             "\nDIRECTION=" + std::to_string(c.direction) + "\n");
        e2e::replace_in_file(dir + "/game.ini", "\nbritish=0\n",
                             "\nbritish=" + std::to_string(c.british) + "\n");
        const e2e::Run r = e2e::run_rara(
            dir, "--skip-unseen --frames 1200 --seed " + std::to_string(c.seed), "500 down UP\n");
        EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
        EXPECT_EQ(r.stderr_text.find("Impossible collision"), std::string::npos);
    }
}
} // namespace
