// The damage a car brought from earlier races: the mesh-damage levels saved
// in game.ini are put on the car at the start, and its dented body shows in a
// screenshot where everything else is as without them. Cars that run into
// each other take their damage and race on. The repair place takes the
// damage away again.
#include "tests/e2e/e2e_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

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

// --- the repair place ---------------------------------------------------------
//
// The demo car alone on the road with the damage of an earlier race (60),
// starting on the outer lane of the driving side at the start of the third
// straight, six chunks before the repair place. Throttle from the start;
// Control (the turbo key) held for a while once the race runs, so that the
// turbo is down when the car gets there; Ctrl+F10 every 150 ms from 3 s to
// 7 s (the message line blinks in slices of 100 ms).
constexpr int k_repair_chunk = 78;

struct RepairRun
{
    e2e::Run run;
    std::vector<e2e::Screenshot> shots; // the first one on the grid
    int waypoint = -1; // the waypoint the car stood on as it entered the repair chunk
};

RepairRun drive_past_the_repair_place(const std::string& tag, const std::string& steering)
{
    const std::string dir = e2e::fresh_demo_copy_as(tag);
    std::string ini = e2e::read_file(dir + "/game.ini");
    for (const char* key : {"opponents", "traffic", "Police"})
        ini = std::regex_replace(ini, std::regex("\n" + std::string(key) + "=[0-9]+\n"),
                                 "\n" + std::string(key) + "=0\n");
    ini = std::regex_replace(ini, std::regex("\nDAMAGE=[0-9]+\n"), "\nDAMAGE=60\n");
    ini = std::regex_replace(ini, std::regex("\nSTARTCHUNK=[0-9]+\n"), "\nSTARTCHUNK=72\n");
    std::ofstream(dir + "/game.ini", std::ios::binary) << ini;
    std::string keys = "1000 down UP\n" + e2e::ctrl_f10_keys(2000) + steering +
                       "3500 down CONTROL\n4300 up CONTROL\n";
    for (int at = 4400; at < 7000; at += 150)
        keys += e2e::ctrl_f10_keys(at);
    RepairRun out;
    out.run = e2e::run_rara(dir, "--frames 480 --skip-unseen --audio-out out.wav", keys);
    out.shots = e2e::read_screenshots(dir);
    // The engine logs each search for the waypoint nearest to a car; the
    // player's car searches both sides of the road.
    const std::string entered = "Side = -1.\nChunk = " + std::to_string(k_repair_chunk) + ",";
    const size_t at = out.run.log.find(entered);
    const std::string found = "Return WP index ";
    const size_t w = at == std::string::npos ? at : out.run.log.find(found, at);
    if (w != std::string::npos) out.waypoint = std::atoi(out.run.log.c_str() + w + found.size());
    return out;
}

// The best normalised correlation of the 22050 Hz mono sample `wav` with the
// sound written by --audio-out (44100 Hz stereo, taken as its mono mix):
// near 1 where the sample plays loud over the race's other sounds.
double sample_heard(const std::string& out, const std::string& wav)
{
    auto pcm = [](const std::string& file, size_t step, size_t channels)
    {
        std::vector<double> v;
        for (size_t i = 44; i + 2 * channels <= file.size(); i += 2 * channels * step)
        {
            double sum = 0;
            for (size_t c = 0; c < channels; ++c)
            {
                std::int16_t s;
                std::memcpy(&s, file.data() + i + 2 * c, 2);
                sum += s;
            }
            v.push_back(sum / channels);
        }
        return v;
    };
    const std::vector<double> o = pcm(out, 2, 2), r = pcm(wav, 1, 1);
    if (r.empty() || o.size() < r.size()) return 0;
    double rr = 0;
    for (double x : r)
        rr += x * x;
    // Coarse lags first (every 8th sample), then the best one refined.
    auto at = [&](size_t lag)
    {
        double orr = 0, oo = 0;
        for (size_t i = 0; i < r.size(); i += 2)
            orr += o[lag + i] * r[i], oo += o[lag + i] * o[lag + i];
        return oo > 0 ? orr / std::sqrt(oo * rr / 2) : 0;
    };
    size_t best = 0;
    double top = -1;
    for (size_t lag = 0; lag + r.size() <= o.size(); lag += 8)
        if (const double c = at(lag); c > top) top = c, best = lag;
    for (size_t lag = best >= 8 ? best - 8 : 0; lag <= best + 8 && lag + r.size() <= o.size();
         ++lag)
        top = std::max(top, at(lag));
    return top;
}

// Pixels of the message line's place (the middle of the screen's top) as
// light as the line's letters.
int message_pixels(const e2e::Screenshot& s)
{
    int n = 0;
    for (int y = 68; y < 90; ++y)
        for (int x = 240; x < 400; ++x)
        {
            int r, g, b;
            s.rgb(x, y, r, g, b);
            n += r > 170 && g > 170 && b > 170;
        }
    return n;
}

// The dashboard's damage figure and gauge, and its turbo gauge (640 x 480).
int damage_shown_differs(const e2e::Screenshot& a, const e2e::Screenshot& b)
{
    return a.differing(b, 541, 340, 90, 20);
}
int turbo_shown_differs(const e2e::Screenshot& a, const e2e::Screenshot& b)
{
    return a.differing(b, 540, 388, 90, 12);
}

// Driven on the outer lane into the repair place, the car is repaired: the
// dashboard goes from 60 % damage to what a car without damage shows, the
// turbo the car had used is full again (the car has the turbo upgrade), the
// message line says so and the repair sample is heard. Steered onto another
// lane before it, the same car passes the place with its damage.
TEST(RepairPlace, TheOuterLaneRepairsTheCarTheOthersPassItBy)
{
    const RepairRun repaired = drive_past_the_repair_place("_outer", "");
    const RepairRun passed = drive_past_the_repair_place(
        "_inner", "3500 down LEFT\n4200 up LEFT\n4200 down RIGHT\n4700 up RIGHT\n");
    // What the dashboard shows without damage and with the turbo full.
    const std::string dir = e2e::fresh_demo_copy_as("_clean");
    e2e::replace_in_file(dir + "/game.ini", "\nSTARTCHUNK=0\n", "\nSTARTCHUNK=72\n");
    const e2e::Run clean_run = e2e::run_rara(dir, "--frames 150", e2e::ctrl_f10_keys(2000));
    ASSERT_EQ(clean_run.exit_code, 0) << clean_run.stderr_text;
    const e2e::Screenshot clean = e2e::read_screenshot(dir + "/lvl00_00.bmp");
    ASSERT_TRUE(clean.loaded());

    for (const RepairRun* r : {&repaired, &passed})
    {
        ASSERT_EQ(r->run.exit_code, 0) << r->run.stderr_text;
        ASSERT_EQ(r->shots.size(), 19u);
        ASSERT_GE(r->waypoint, 0) << "the car never reached the repair place";
    }
    EXPECT_NE(repaired.waypoint, passed.waypoint) << "steered onto another lane";
    const std::string sample = e2e::read_file(repaired.run.dir + "/repair.wav");
    const double heard = sample_heard(e2e::read_file(repaired.run.dir + "/out.wav"), sample);
    const double not_heard = sample_heard(e2e::read_file(passed.run.dir + "/out.wav"), sample);
    std::printf("repair sample correlation: %.3f repaired, %.3f passed by\n", heard, not_heard);
    EXPECT_GT(heard, 0.5);
    EXPECT_LT(not_heard, 0.3);
    EXPECT_EQ(e2e::count(repaired.run.log, "playing repair.wav"), 1);
    EXPECT_EQ(e2e::count(passed.run.log, "playing repair.wav"), 0);

    // The shots on the way: the damage shown as on the grid until the
    // repair, then as on a clean car's grid; the turbo down before the
    // place (Control is the turbo key) and full after it.
    const e2e::Screenshot& grid = repaired.shots.front();
    ASSERT_GT(damage_shown_differs(grid, clean), 20) << "60 % is not 0 %";
    size_t first_repaired = 0;
    for (size_t i = 1; i < repaired.shots.size() && first_repaired == 0; ++i)
        if (damage_shown_differs(repaired.shots[i], grid) > 0) first_repaired = i;
    ASSERT_GT(first_repaired, 1u) << "repaired before the place";
    int message_shots = 0;
    for (size_t i = 1; i < repaired.shots.size(); ++i)
    {
        SCOPED_TRACE(testing::Message() << "shot " << i);
        const e2e::Screenshot& s = repaired.shots[i];
        if (i < first_repaired)
        {
            EXPECT_EQ(message_pixels(s), 0);
            continue;
        }
        EXPECT_EQ(damage_shown_differs(s, clean), 0);
        message_shots += message_pixels(s) > 150;
    }
    EXPECT_GT(turbo_shown_differs(repaired.shots[first_repaired - 1], grid), 20)
        << "the turbo used";
    EXPECT_EQ(turbo_shown_differs(repaired.shots[first_repaired], grid), 0) << "the turbo full";
    EXPECT_GE(message_shots, 3) << "the message line blinks for two seconds";
    for (size_t i = 1; i < passed.shots.size(); ++i)
    {
        SCOPED_TRACE(testing::Message() << "passed by, shot " << i);
        EXPECT_EQ(damage_shown_differs(passed.shots[i], grid), 0);
        EXPECT_EQ(message_pixels(passed.shots[i]), 0);
    }
}
} // namespace
