// The tuning screens in the real game: in tweak mode Ctrl+Space+C and
// Ctrl+Space+R open them while the player's car drives; the saving items
// write the league's tables, the others leave them as they were.
#include "tests/e2e/e2e_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Each tap is held 40 ms, one every 100 ms from `start` (well after the
// count-down, when the player's car drives); "A+B" holds both.
std::string taps(double start, std::initializer_list<const char*> keys)
{
    std::ostringstream s;
    double t = start;
    for (const char* tap : keys)
    {
        std::vector<std::string> held;
        std::stringstream parts(tap);
        for (std::string k; std::getline(parts, k, '+');)
            held.push_back(k);
        for (const std::string& k : held)
            s << static_cast<long>(t) << " down " << k << "\n";
        for (const std::string& k : held)
            s << static_cast<long>(t + 40) << " up " << k << "\n";
        t += 100;
    }
    return s.str();
}

float field(const std::string& table, int record_size, int record, int f)
{
    float v = 0;
    std::memcpy(&v, table.data() + record * record_size + f * 4, 4);
    return v;
}

std::string tweak_mode_copy()
{
    const std::string dir = e2e::fresh_demo_copy();
    std::string varno = e2e::read_file(dir + "/varno.ini");
    varno.replace(varno.find("tweak_mode=0"), 12, "tweak_mode=1");
    std::ofstream(dir + "/varno.ini", std::ios::binary) << varno;
    // A racer type of SLOW_START lowers that racer's top-gear speed in the
    // drive table, which the screen saves as it is: no racer has it here.
    std::string intel = e2e::read_file(dir + "/ETAPPE0.INI");
    intel.replace(intel.find(",SLOW_START"), 11, "");
    std::ofstream(dir + "/ETAPPE0.INI", std::ios::binary) << intel;
    return dir;
}

TEST(TuningScreens, BothScreensOpenByTheirKeysAndSaveTheirTables)
{
    const std::string dir = tweak_mode_copy();
    // The demo's player drives car 6 in league 0. The car weight up by 50,
    // saved; then racer 1's steer speed up by 0.5, saved.
    const std::string script =
        taps(8000, {"CONTROL+SPACE+C", "DOWN", "DOWN", "DOWN", "SPACE", "SPACE", "ADD", "ESCAPE",
                    "ESCAPE", "SPACE", "CONTROL+SPACE+R", "DOWN", "SPACE", "ADD", "ESCAPE", "UP",
                    "SPACE"});
    const e2e::Run r = e2e::run_rara(dir, "--frames 600", script);
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    const std::string old_phys = e2e::read_file(std::string(RARA_DEMO_DIR) + "/PHYS0.DAT");
    const std::string new_phys = e2e::read_file(dir + "/PHYS0.DAT");
    ASSERT_EQ(new_phys.size(), 20u * 172u);
    EXPECT_FLOAT_EQ(field(new_phys, 172, 6, 0), field(old_phys, 172, 6, 0) + 50);
    EXPECT_EQ(new_phys.substr(0, 6 * 172), old_phys.substr(0, 6 * 172));
    EXPECT_EQ(new_phys.substr(6 * 172 + 4), old_phys.substr(6 * 172 + 4));
    const std::string old_cars = e2e::read_file(std::string(RARA_DEMO_DIR) + "/CARS0.DAT");
    const std::string new_cars = e2e::read_file(dir + "/CARS0.DAT");
    ASSERT_EQ(new_cars.size(), 20u * 124u);
    EXPECT_FLOAT_EQ(field(new_cars, 124, 0, 30), field(old_cars, 124, 0, 30) + 0.5f);
    EXPECT_EQ(new_cars.substr(0, 30 * 4), old_cars.substr(0, 30 * 4));
    EXPECT_EQ(new_cars.substr(31 * 4), old_cars.substr(31 * 4));
    // The race went on after the screens and ended normally.
    e2e::expect_in_order(r.log, {"Entering main loop", "Entry write_player_info"});
}

// Had a screen not opened, its Escape taps would have raised the quit
// question, and the run would have stopped at its time limit.
TEST(TuningScreens, JustLeaveAndResumeGameWriteNothing)
{
    const std::string dir = tweak_mode_copy();
    const std::string script =
        taps(8000, {"CONTROL+SPACE+C", "DOWN", "DOWN", "DOWN", "SPACE", "SPACE", "ADD", "ESCAPE",
                    "ESCAPE", "DOWN", "SPACE", "CONTROL+SPACE+R", "DOWN", "SPACE", "ADD", "ESCAPE",
                    "UP", "UP", "SPACE"});
    const e2e::Run r = e2e::run_rara(dir, "--frames 600", script);
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    for (const char* table : {"/PHYS0.DAT", "/CARS0.DAT"})
        EXPECT_EQ(e2e::read_file(dir + table), e2e::read_file(std::string(RARA_DEMO_DIR) + table))
            << table;
}
// Opens editor item `item` of a field screen (its cursor starts on item
// 0), sets the value to 0 with R and goes back.
void zero_item(std::vector<const char*>& keys, int item)
{
    for (int i = 0; i < item; ++i)
        keys.push_back("DOWN");
    for (const char* k : {"SPACE", "R", "ESCAPE"})
        keys.push_back(k);
}

// Every field the screens edit set to 0 with R, and both tables saved: the
// next race starts with them. The one divisor (the wheel radius) is refused
// on the screen and keeps its value.
TEST(TuningScreens, TablesSavedAfterREveryFieldStartTheNextRace)
{
    const std::string dir = tweak_mode_copy();
    std::vector<const char*> keys = {"CONTROL+SPACE+C", "DOWN", "DOWN", "DOWN", "SPACE"};
    for (int item = 0; item < 9; ++item) // the car screen
        zero_item(keys, item);
    keys.insert(keys.end(), {"ESCAPE", "DOWN", "DOWN", "DOWN", "DOWN", "SPACE"});
    for (int item : {0, 1, 2, 4}) // the engine screen
        zero_item(keys, item);
    keys.insert(keys.end(), {"DOWN", "DOWN", "DOWN", "SPACE", "R"}); // the gearbox
    for (int gear = 1; gear < 6; ++gear)
        keys.insert(keys.end(), {"DOWN", "R"});
    keys.insert(keys.end(), {"ESCAPE", "ESCAPE"});
    for (int screen : {5, 6}) // the front and rear tyre screens
    {
        for (int i = 0; i < screen; ++i)
            keys.push_back("DOWN");
        keys.push_back("SPACE");
        for (int item = 0; item < 4; ++item)
            zero_item(keys, item);
        keys.push_back("ESCAPE");
    }
    keys.insert(keys.end(), {"SPACE", "CONTROL+SPACE+R"}); // saved; the racer screen
    for (int item = 1; item <= 5; ++item)
        zero_item(keys, item);
    keys.insert(keys.end(), {"UP", "SPACE"}); // saved
    std::string script;
    double at = 8000;
    for (const char* k : keys)
    {
        script += taps(at, {k});
        at += 100;
    }
    const e2e::Run tuned = e2e::run_rara(dir, "--frames 600 --time-limit 120", script);
    ASSERT_EQ(tuned.exit_code, 0) << tuned.stderr_text;
    EXPECT_NE(tuned.log.find("Not allowed: 0 (allowed 0.01 to 1e+06)"), std::string::npos);
    const std::string old_phys = e2e::read_file(std::string(RARA_DEMO_DIR) + "/PHYS0.DAT");
    const std::string phys = e2e::read_file(dir + "/PHYS0.DAT");
    ASSERT_EQ(phys.size(), 20u * 172u);
    for (int f : {0, 1, 2, 4, 5, 6, 7, 8, 9, 11, 13, 15, 20, 27, 29, 31, 33, 35, 37, 39, 41})
        EXPECT_EQ(field(phys, 172, 6, f), 0.0f) << "field " << f;
    EXPECT_EQ(field(phys, 172, 6, 3), field(old_phys, 172, 6, 3)) << "the wheel radius";
    const std::string cars = e2e::read_file(dir + "/CARS0.DAT");
    ASSERT_EQ(cars.size(), 20u * 124u);
    for (int f : {24, 25, 27, 28, 30})
        EXPECT_EQ(field(cars, 124, 0, f), 0.0f) << "field " << f;

    const e2e::Run next = e2e::run_rara(dir, "--frames 300");
    ASSERT_EQ(next.exit_code, 0) << next.stderr_text;
    e2e::expect_in_order(next.log, {"Entering main loop", "Entry write_player_info"});
}
} // namespace
